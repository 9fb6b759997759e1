// The DTM proxy: obtaining and giving back another DTM, reading and writing
// its parameter document and bus information.
#include "framework/communication/DTMProxy.h"

#include "framework/communication/BusInformation.h"
#include "framework/dtmbase/IContainerServices.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/StandardCatchSet.h"

#include "platform/fdt/FdtDtmInterfaces.h"

namespace {

// Reaches another DTM through the container services and works on its parameter document. Reads
// and writes go through ParameterInterface, which calls LoadDTM, so the DTM is fetched on first
// use and the same pointer serves later calls until ReleaseDTM. SetBusInformation chains these
// steps: read, change, write, read again, compare.
constexpr const OLECHAR* kParameterPath = u"FDT";

} // namespace

CDTMProxy::CDTMProxy(IContainerServices* services, const _bstr_t& systemTag, ParameterDocumentFactory newDocument)
    : m_systemTag(systemTag), m_services(services), m_newDocument(std::move(newDocument))
{}

CDTMProxy::~CDTMProxy()
{
    // The DTM goes back to the frame also while an exception unwinds.
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CDTMProxy::~CDTMProxy"), _bstr_t(), [&] { ReleaseDTM(); });
}

void CDTMProxy::ReleaseDTM()
{
    if (!m_dtm)
        return;
    // Cleared before the frame is told, so the proxy's own reference is gone by then and a second
    // call, or the destructor after an exception, finds nothing to give back. A held DTM also
    // implies that m_services is not null.
    m_dtm = nullptr;
    static_cast<void>(m_services->ReleaseDTMForSystemTag(m_systemTag));
}

IUnknownPtr CDTMProxy::LoadDTM()
{
    // Null services end in the same error as a tag the frame does not know.
    if (!m_dtm && m_services)
        m_dtm = m_services->GetDTMForSystemTag(m_systemTag);
    if (!m_dtm)
        throw CBaseException(DTM_LOCATION(u"CDTMProxy::LoadDTM"), ERR_DTM_NOT_IN_TOPOLOGY, _bstr_t());
    return m_dtm;
}

IDtmParameterPtr CDTMProxy::ParameterInterface(const OLECHAR* location, int line)
{
    const IUnknownPtr dtm = LoadDTM();
    IDtmParameterPtr parameter;
    // The caller's location and line go into the error, so it names the public operation and not
    // this helper.
    if (FAILED(dtm.QueryInterface(IID_IDtmParameter, &parameter)) || !parameter)
        throw CBaseException(FormatLocation(location, __FILE__, line), ERR_INTERFACE_NOT_SUPPORTED, u"IDtmParameter");
    return parameter;
}

void CDTMProxy::GetBusInformation(CDTMParameterDocument& document)
{
    const IDtmParameterPtr parameter = ParameterInterface(u"CDTMProxy::GetBusInformation", __LINE__);
    _bstr_t text;
    static_cast<void>(parameter->GetParameters(_bstr_t(kParameterPath).GetBSTR(), text.GetAddress()));
    document.LoadTemplate(text);
}

void CDTMProxy::SetParameterDocument(CDTMParameterDocument& document)
{
    const IDtmParameterPtr parameter = ParameterInterface(u"CDTMProxy::SetParameterDocument", __LINE__);
    const _bstr_t text = document.GetXML();
    VARIANT_BOOL accepted = VARIANT_FALSE;
    const HRESULT hr = parameter->SetParameters(_bstr_t(kParameterPath).GetBSTR(), text.GetBSTR(), &accepted);
    // A call can succeed and still be refused: S_OK with VARIANT_FALSE throws just as a failed
    // HRESULT does. The flag starts as VARIANT_FALSE, so a DTM that leaves it untouched counts as
    // refusing.
    if (FAILED(hr) || accepted != VARIANT_TRUE)
        throw CBaseException(DTM_LOCATION(u"CDTMProxy::SetParameterDocument"), ERR_PARAMETER_DOCUMENT_NOT_ACCEPTED,
                             _bstr_t());
}

void CDTMProxy::SetBusInformation(CBusInformation* busInformation)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMProxy::SetBusInformation"), [&] {
        if (!m_newDocument || !busInformation)
            throw CBaseException(DTM_LOCATION(u"CDTMProxy::SetBusInformation"),
                                 busInformation ? ERR_CLASS_NOT_INITIALIZED : ERR_INVALID_ARGUMENT, _bstr_t());
        const std::unique_ptr<CDTMParameterDocument> document = m_newDocument();
        GetBusInformation(*document);
        document->SetBusInformation(busInformation);
        SetParameterDocument(*document);
        // Overwrites the document just sent, so the comparison below sees the DTM's own answer and
        // not the text written here.
        GetBusInformation(*document);
        // The clone receives the values read back, which leaves the caller's object unchanged as
        // the expected side.
        const std::unique_ptr<CBusInformation> answered = busInformation->Clone();
        document->GetBusInformation(answered.get());
        if (!answered->IsEqual(*busInformation))
            throw CBaseException(DTM_LOCATION(u"CDTMProxy::SetBusInformation"), ERR_PARAMETER_DOCUMENT_NOT_ACCEPTED,
                                 _bstr_t());
    });
}
