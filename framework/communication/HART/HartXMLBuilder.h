// CHartXMLBuilder: writes the FDT HART request documents a DTM sends its
// parent channel (connect, disconnect, data exchange).
//
// Each build starts from its fixed template, fills in the values through the
// DOM (so any text is escaped by the serialiser) and returns the serialised
// document; nothing of an earlier build remains. The FDT version decides
// whether a connect request may name the frame's system tag (1.2.1.0 and
// later). Byte arrays are hexadecimal text and pass unchanged. Builders catch
// nothing: a template that does not load raises CBaseException 526, a failing
// DOM call its COM error. One object serves one thread at a time.
//
//   CHartXMLBuilder builder;
//   _bstr_t connect = builder.BuildConnectRequest(u"TT-101", 0, u"");
//   _bstr_t exchange = builder.BuildDataExchangeRequest(13, reference, u"");
#pragma once

#include "framework/foundation/SchemaVersion.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

class CHartXMLBuilder
{
public:
    CHartXMLBuilder() = default;
    virtual ~CHartXMLBuilder() = default;

    /// The FDT version connect requests are written for; 0.0.0.0 at first.
    void SetFdtVersion(const SchemaVersion& version);

    /// A connect request for the device `tag` at `shortAddress`; it names
    /// `systemTag` only when the version is 1.2.1.0 or later and the text is not empty.
    _bstr_t BuildConnectRequest(const _bstr_t& tag, BYTE shortAddress, const _bstr_t& systemTag);
    /// A disconnect request for the connection `communicationReference`.
    _bstr_t BuildDisconnectRequest(const _bstr_t& communicationReference);
    /// A request for HART command `commandNumber` on the connection
    /// `communicationReference`; non-empty `requestData` goes into its one
    /// fdt:CommunicationData element.
    _bstr_t BuildDataExchangeRequest(BYTE commandNumber, const _bstr_t& communicationReference,
                                     const _bstr_t& requestData);

private:
    SchemaVersion m_fdtVersion;
};
