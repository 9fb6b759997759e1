// CHartAccessSynchron: a device part's synchronous road to its HART device
// through the parent channel; ToVariantBool and FromVariantBool.
//
// Connect, DataExchange and Disconnect each build their FDT HART request
// (CHartXMLBuilder), hand it to the communication provider under a new invoke
// id, block the calling thread until the answer or the operation's time-out,
// check the answer and, for an exchange, read the HART status and response
// data (CHartXMLExtractor). Request and response data are hexadecimal text,
// two digits per byte, passed unchanged. Every failure leaves as a
// CBaseException: 528 without provider, 568 without an answer (details: the
// wait result "0" time-out, "1" stopped, "2" another thread waits on the
// provider, "3" cancelled), 563 for an answer reporting a communication error
// (details: the answer), 578 when a connect ends without a connection, 526,
// 545 or 549 for an answer that cannot be read, and the provider's own errors.
//
// A time-out never set (or set to INFINITE, the same bits) is waited as 50000 ms
// for a connect and 20000 ms for an exchange or a disconnect, so that a parent
// that never answers cannot hold the thread for good. A wait on an apartment
// thread keeps dispatching its messages. The object keeps no connection state:
// that is the provider's, which several objects may share; a provider serves
// one waiting thread at a time. One object serves one thread at a time.
//
//   CHartAccessSynchron access;
//   access.SetProvider(&provider);
//   access.SetTimeouts(50000, 20000, 20000);
//   if (!access.IsConnected()) access.Connect(tag, shortAddress, u"");
//   HartStatus status;
//   _bstr_t data;
//   access.DataExchange(data, 0, status, u"");   // command 0; data "FE..." or ""
#pragma once

#include "framework/communication/HART/HartStatus.h"
#include "framework/communication/HART/HartXMLBuilder.h"
#include "framework/communication/HART/HartXMLExtractor.h"

#include "framework/foundation/IdGenerator.h"
#include "framework/foundation/SchemaVersion.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

class CCommunicationProvider;

/// VARIANT_TRUE (-1) for true, VARIANT_FALSE (0) for false.
VARIANT_BOOL ToVariantBool(bool value);
/// True only for VARIANT_TRUE (-1); every other value, 1 included, is false.
bool FromVariantBool(VARIANT_BOOL value);

class CHartAccessSynchron
{
public:
    /// The waits of a time-out never set.
    static constexpr DWORD kDefaultConnectTimeout = 50000;
    static constexpr DWORD kDefaultTransactionTimeout = 20000;
    static constexpr DWORD kDefaultDisconnectTimeout = 20000;

    /// No provider; the three time-outs not set (-1).
    CHartAccessSynchron();
    /// Neither disconnects nor touches the provider.
    virtual ~CHartAccessSynchron();
    CHartAccessSynchron(const CHartAccessSynchron&) = delete;
    CHartAccessSynchron& operator=(const CHartAccessSynchron&) = delete;

    /// The provider the operations use (not owned; it outlives this object).
    void SetProvider(CCommunicationProvider* provider);
    /// The three waits, in milliseconds.
    void SetTimeouts(LONG connect, LONG transaction, LONG disconnect);

    /// The provider is active and the DTM Online. 528 without provider.
    bool IsConnected();
    /// Connect without a required FDT version.
    void Connect(const _bstr_t& tag, BYTE shortAddress, const _bstr_t& systemTag);
    /// Connects to the device `tag` at `shortAddress`. The connect request names
    /// `systemTag` only when both the installed schema and `requiredVersion` are
    /// FDT 1.2.1 or later.
    void Connect(const _bstr_t& tag, BYTE shortAddress, const _bstr_t& systemTag, const SchemaVersion& requiredVersion);
    /// Disconnects the provider's connection.
    void Disconnect();
    /// Runs HART command `command` with `requestData` and answers its response data
    /// ("" when there is none), which it also leaves in `data` ("" after a failure).
    /// `status` is written only once all of it was read.
    _bstr_t DataExchange(_bstr_t& data, BYTE command, HartStatus& status, const _bstr_t& requestData);

private:
    /// Waits for the answer of `invokeId` at most `milliseconds` and makes it the
    /// extractor's document; 568 from `function` unless answered, not cancelled.
    void WaitForAnswer(const OLECHAR* function, const _bstr_t& invokeId, DWORD milliseconds);
    /// 563 for an answer reporting a communication error, else LoadXML.
    void ValidateResponseXML(const _bstr_t& response);
    /// The "schemaVersion" the installed FDT HART schema gives a connect request;
    /// 0.0.0.0 when it cannot be read. Never throws.
    SchemaVersion CheckSchemaVersion();
    /// 528 from `function` without provider.
    CCommunicationProvider& Provider(const OLECHAR* function);

    CCommunicationProvider* m_provider = nullptr; // not owned
    _bstr_t m_tag;
    BYTE m_shortAddress = 0;
    _bstr_t m_systemTag;
    SchemaVersion m_requiredFdtVersion;
    LONG m_transactionTimeout = -1;
    LONG m_connectTimeout = -1;
    LONG m_disconnectTimeout = -1;
    CHartXMLExtractor m_extractor;
    CHartXMLBuilder m_builder;
    CIdGenerator m_idGenerator; // invoke ids come from CreateGuidString
};
