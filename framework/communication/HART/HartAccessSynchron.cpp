// CHartAccessSynchron: connect, exchange and disconnect as blocking calls.
#include "framework/communication/HART/HartAccessSynchron.h"

#include "framework/communication/CommunicationProvider.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/Conversions.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/ProcessServices.h"
#include "framework/foundation/StandardCatchSet.h"
#include "framework/foundation/XMLLoader.h"
#include "framework/foundation/XMLUtilities.h"

namespace {

// Turns the provider's asynchronous requests into blocking calls. Connect, DataExchange and
// Disconnect each build a document, draw a fresh GUID as invoke id, send the request through the
// provider and block in WaitForAnswer until that id is answered or the wait ends. The answer is
// parsed into m_extractor, from which DataExchange then reads its results. SetProvider must come
// first, then Connect, which settles the FDT version given to m_builder and obtains the
// communication reference the other two requests carry.
constexpr const OLECHAR* kConnect = u"CHartAccessSynchron::Connect";
constexpr const OLECHAR* kDisconnect = u"CHartAccessSynchron::Disconnect";
constexpr const OLECHAR* kDataExchange = u"CHartAccessSynchron::DataExchange";

/// The wait of a stored time-out: -1 (never set, or INFINITE) is the kind's default.
DWORD WaitOf(LONG timeout, DWORD fallback)
{
    // Cast directly, -1 would become 0xFFFFFFFF, the endless wait of Win32. A stored 0 is passed
    // on as 0 and does not select the default.
    return timeout == -1 ? fallback : static_cast<DWORD>(timeout);
}

} // namespace

VARIANT_BOOL ToVariantBool(bool value)
{
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

bool FromVariantBool(VARIANT_BOOL value)
{
    // VARIANT_TRUE is -1, so a plain 1 reads as false.
    return value == VARIANT_TRUE;
}

CHartAccessSynchron::CHartAccessSynchron() = default;

CHartAccessSynchron::~CHartAccessSynchron() = default;

void CHartAccessSynchron::SetProvider(CCommunicationProvider* provider)
{
    m_provider = provider;
}

void CHartAccessSynchron::SetTimeouts(LONG connect, LONG transaction, LONG disconnect)
{
    m_connectTimeout = connect;
    m_transactionTimeout = transaction;
    m_disconnectTimeout = disconnect;
}

CCommunicationProvider& CHartAccessSynchron::Provider(const OLECHAR* function)
{
    // The error carries the name of the calling operation, not of this helper.
    if (!m_provider)
        throw CBaseException(DTM_LOCATION(function), ERR_CLASS_NOT_INITIALIZED, g_emptyText);
    return *m_provider;
}

bool CHartAccessSynchron::IsConnected()
{
    return Provider(u"CHartAccessSynchron::IsConnected").IsConnected();
}

void CHartAccessSynchron::Connect(const _bstr_t& tag, BYTE shortAddress, const _bstr_t& systemTag)
{
    Connect(tag, shortAddress, systemTag, SchemaVersion());
}

void CHartAccessSynchron::Connect(const _bstr_t& tag, BYTE shortAddress, const _bstr_t& systemTag,
                                  const SchemaVersion& requiredVersion)
{
    m_tag = tag;
    m_shortAddress = shortAddress;
    m_systemTag = systemTag;
    m_requiredFdtVersion = requiredVersion;
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(kConnect), [&] {
        CCommunicationProvider& provider = Provider(kConnect);
        // Leaves an outstanding connect or disconnect of another object alone.
        provider.ResetPending();
        const SchemaVersion installed = CheckSchemaVersion();
        if (installed.Compare(m_requiredFdtVersion) < 0)
            m_requiredFdtVersion = installed;
        m_builder.SetFdtVersion(m_requiredFdtVersion);

        const _bstr_t request = m_builder.BuildConnectRequest(m_tag, m_shortAddress, m_systemTag);
        const _bstr_t invokeId = CreateGuidString();
        provider.ConnectRequest(invokeId, kHartProtocolId, request);
        // The answer may already have arrived on the events thread; the response queue holds it
        // under its invoke id until this wait collects it.
        WaitForAnswer(kConnect, invokeId, WaitOf(m_connectTimeout, kDefaultConnectTimeout));

        // An answer without a communication error does not yet prove a connection: the provider
        // goes to Disconnected when the response has no usable reference, and an abort may have
        // come in since.
        if (provider.GetCurrentReference().length() == 0 || provider.GetConnectionState() != ConnectionState::Connected)
            throw CBaseException(DTM_LOCATION(kConnect), ERR_NO_CONNECTION, g_emptyText);
        const SchemaVersion parent = provider.GetParentFdtVersion();
        if (parent.Compare(m_requiredFdtVersion) < 0)
        {
            m_requiredFdtVersion = parent;
            m_builder.SetFdtVersion(m_requiredFdtVersion);
        }
    });
}

void CHartAccessSynchron::Disconnect()
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(kDisconnect), [&] {
        CCommunicationProvider& provider = Provider(kDisconnect);
        // No test for an empty reference here, because DisconnectRequest refuses with 546 when
        // none is held.
        const _bstr_t request = m_builder.BuildDisconnectRequest(provider.GetCurrentReference());
        const _bstr_t invokeId = CreateGuidString();
        provider.DisconnectRequest(invokeId, request);
        WaitForAnswer(kDisconnect, invokeId, WaitOf(m_disconnectTimeout, kDefaultDisconnectTimeout));
    });
}

_bstr_t CHartAccessSynchron::DataExchange(_bstr_t& data, BYTE command, HartStatus& status, const _bstr_t& requestData)
{
    // Emptied before anything can throw, so a failed exchange does not leave the previous answer's
    // data with the caller.
    data = _bstr_t(u"");
    return StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(kDataExchange), [&] {
        CCommunicationProvider& provider = Provider(kDataExchange);
        const _bstr_t request =
            m_builder.BuildDataExchangeRequest(command, provider.GetCurrentReference(), requestData);
        const _bstr_t invokeId = CreateGuidString();
        // With false the record leaves the pending map together with its one answer.
        provider.TransactionRequest(invokeId, request, false);
        WaitForAnswer(kDataExchange, invokeId, WaitOf(m_transactionTimeout, kDefaultTransactionTimeout));

        // Both values are read before either output is assigned; if a read throws, status keeps
        // its old value and data stays empty.
        const HartStatus read = m_extractor.GetStatus();
        const _bstr_t response = m_extractor.GetResponseData();
        status = read;
        data = response;
        return response;
    });
}

void CHartAccessSynchron::WaitForAnswer(const OLECHAR* function, const _bstr_t& invokeId, DWORD milliseconds)
{
    CCommunicationTransaction record;
    // The pointer is used unchecked because the callers have already passed through Provider.
    // After a time-out the provider withdraws the request and drops a late answer, so it cannot
    // reach a later call, which waits under its own id.
    const WaitResult result = m_provider->WaitForResponse(invokeId, record, milliseconds);
    if (result != WaitResult::Response || record.IsFailed())
    {
        // A cancelled answer reads as "3", the number of Response.
        throw CBaseException(DTM_LOCATION(function), ERR_NO_RESPONSE,
                             CConversions::int_to_string(static_cast<int>(result)));
    }
    ValidateResponseXML(record.GetResponse());
}

void CHartAccessSynchron::ValidateResponseXML(const _bstr_t& response)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CHartAccessSynchron::ValidateResponseXML"), [&] {
        // One parse serves the check and the queries that follow.
        m_extractor.LoadXML(response);
        // The whole response travels as the error's details, so the parent's error report is not
        // lost.
        if (m_extractor.HasCommunicationError())
            throw CBaseException(DTM_LOCATION(u"CHartAccessSynchron::ValidateResponseXML"), ERR_FDT_COMMUNICATION_ERROR,
                                 response);
    });
}

SchemaVersion CHartAccessSynchron::CheckSchemaVersion()
{
    SchemaVersion version;
    try
    {
        // Validation against the installed schema fills in its default schemaVersion.
        const _bstr_t sample = m_builder.BuildConnectRequest(u"tag", 1, u"systag");
        IXMLDOMDocument2Ptr document;
        GetXMLLoader()->LoadFromString(document, sample, true, GetNullNamespaceManager());
        version.Parse(CXMLUtilities::GetAttributeValue(document, u"//FDT", u"schemaVersion", true));
    }
    catch (...)
    {
        // No schema, no such attribute: the version reached so far stands.
    }
    return version;
}
