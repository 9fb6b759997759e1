// The DTM parameter document: its accessors and the fill from the DTM.
#include "framework/dtmbase/DTMParameterDocumentImpl.h"

#include "framework/communication/BusInformation.h"
#include "framework/dtmbase/DTMBase.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/Conversions.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/FdtEnums.h"
#include "framework/foundation/Logger.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/StandardCatchSet.h"
#include "framework/foundation/StringUtilities.h"
#include "framework/foundation/Translator.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoader.h"
#include "framework/foundation/XMLUtilities.h"

#include "platform/com/Variant.h"
#include "platform/fdt/FdtChannelInterfaces.h"

namespace {

// The nodes that kTag, kDataSetState and FillStorageState address by XPath are already present
// here. fdt:modifiedInDevice is not; SetModifiedInDevice writes it by element and attribute name.
constexpr const OLECHAR* kTemplate = u"<?xml version='1.0' ?>\n"
                                     u"<FDT xmlns='x-schema:DTMParameterSchema.xml' "
                                     u"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'\n"
                                     u" fdt:storageState='persistent' fdt:dataSetState='default' >\n"
                                     u"<fdt:DtmDeviceType>\n"
                                     u"</fdt:DtmDeviceType>\n"
                                     u"<DtmDevice fdt:tag=''>\n"
                                     u"</DtmDevice>\n"
                                     u"</FDT>\n";

constexpr const OLECHAR* kDataSetState = u"//FDT/@fdt:dataSetState";
constexpr const OLECHAR* kTag = u"//FDT/DtmDevice/@fdt:tag";

/// A new element of `document` by its qualified name, without a namespace of its own.
IXMLDOMNodePtr NewElement(IXMLDOMDocument2* document, const OLECHAR* name)
{
    return XMLDomCalls::CreateElementNode(document, name, _bstr_t(u""));
}

} // namespace

CDTMParameterDocumentImpl::CDTMParameterDocumentImpl() = default;

CDTMParameterDocumentImpl::~CDTMParameterDocumentImpl() = default;

const OLECHAR* CDTMParameterDocumentImpl::DefaultTemplate()
{
    return kTemplate;
}

// May be called again: the owner is overwritten and LoadTemplate puts a new document in place of
// the old one.
void CDTMParameterDocumentImpl::Initialize(CDTMBase* owner, const _bstr_t& xml)
{
    m_owner = owner;
    if (!xml.view().empty())
    {
        LoadTemplate(xml);
        return;
    }
    LoadTemplate(_bstr_t(kTemplate));
    // Only the framework's own template carries "{key}" values to translate.
    Translate();
}

// Refills the document on every call, so the text shows the DTM as it is now. Without an owner the
// fill does nothing and the loaded text comes back as the DOM writes it.
_bstr_t CDTMParameterDocumentImpl::GetParameters()
{
    return StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMParameterDocumentImpl::GetParameters"), [&] {
        // The fill changes m_document itself, so a later GetXML or GetTag sees the values of this
        // request too.
        FillTemplate();
        return GetXML();
    });
}

void CDTMParameterDocumentImpl::SetDataSetState(FdtDataSetState state)
{
    CXMLUtilities::SetNodeValue(m_document, kDataSetState, FdtEnums::DataSetStateToString(state));
}

FdtDataSetState CDTMParameterDocumentImpl::GetDataSetState()
{
    // Starts at the enumeration's zero value, which is what the caller gets if the conversion
    // doesn't set it; the conversion's outcome isn't looked at.
    FdtDataSetState state{};
    FdtEnums::DataSetStateFromString(CXMLUtilities::GetNodeValue(m_document, kDataSetState, false), state);
    return state;
}

_bstr_t CDTMParameterDocumentImpl::GetTag()
{
    return CXMLUtilities::GetNodeValue(m_document, kTag, false);
}

void CDTMParameterDocumentImpl::SetTag(const _bstr_t& tag)
{
    CXMLUtilities::SetNodeValue(m_document, kTag, tag);
}

// Without a document the answer is an empty text and not an error. That is the case before
// Initialize and after a failed load.
_bstr_t CDTMParameterDocumentImpl::GetXML()
{
    return m_document ? XMLDomCalls::NodeXml(m_document) : _bstr_t(u"");
}

void CDTMParameterDocumentImpl::SetBusInformation(CBusInformation* busInformation)
{
    // Fetched before the old element goes, so an exception here leaves the document unchanged.
    const IXMLDOMNodePtr element = busInformation->GetNode();
    // Removing the old element first keeps repeated calls from piling up BusInformation elements.
    if (const IXMLDOMNodePtr old = XMLDomCalls::SelectFirst(m_document, u"//BusInformation"))
        CXMLUtilities::RemoveXMLElement(old);
    // The list names the sibling in front of which the element belongs, so that BusInformation
    // precedes the channel references under DtmDevice.
    CXMLUtilities::InsertChildBefore(XMLDomCalls::SelectFirst(m_document, u"//DtmDevice"), element,
                                     {_bstr_t(u"fdt:ChannelReferences")});
}

void CDTMParameterDocumentImpl::GetBusInformation(CBusInformation* busInformation)
{
    // Passes the whole document as text, so the object parses its own copy and shares no nodes
    // with m_document.
    busInformation->Parse(GetXML());
}

void CDTMParameterDocumentImpl::LoadTemplate(const _bstr_t& xml)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMParameterDocumentImpl::LoadTemplate"), [&] {
        // The old document is dropped before loading and the new one is stored only once it has
        // loaded. A failed load therefore leaves no document instead of a stale one; with an
        // owner, the next GetParameters then fails with ERR_CLASS_NOT_INITIALIZED.
        m_document = nullptr;
        IXMLDOMDocument2Ptr document;
        GetXMLLoader()->LoadFromString(document, xml, false, GetNullNamespaceManager());
        m_document = document;
    });
}

void CDTMParameterDocumentImpl::LoadTemplateFromFile(const _bstr_t& filePath)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMParameterDocumentImpl::LoadTemplateFromFile"), [&] {
        // Same order as in LoadTemplate: after a failed load there is no document, and the earlier
        // one is gone.
        m_document = nullptr;
        IXMLDOMDocument2Ptr document;
        GetXMLLoader()->LoadFromFile(document, filePath, false, GetNullNamespaceManager());
        m_document = document;
    });
}

void CDTMParameterDocumentImpl::Translate()
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMParameterDocumentImpl::Translate"),
                              [&] { CTranslator().TranslateAttributeValues(m_document); });
}

IXMLDOMDocument2Ptr CDTMParameterDocumentImpl::GetDocument()
{
    // Hands out the live document, not a copy: changes made through it show up in the next GetXML.
    return m_document;
}

bool CDTMParameterDocumentImpl::HasExportedVariables()
{
    // A missing document is reported as an E_POINTER failure, which keeps it apart from a document
    // that simply has no exported variables.
    const IXMLDOMDocument2Ptr document = GetDocument();
    if (!document)
        XMLDomCalls::Check(E_POINTER);
    return XMLDomCalls::SelectFirst(document, u"/FDT/DtmDevice/ExportedVariables") != nullptr;
}

void CDTMParameterDocumentImpl::SetModifiedInDevice(bool modified)
{
    CXMLUtilities::SetAttributeValue(m_document, u"//FDT", u"fdt:modifiedInDevice", modified ? u"1" : u"0");
}

bool CDTMParameterDocumentImpl::GetModifiedInDevice()
{
    return CConversions::to_bool(CXMLUtilities::GetNodeValue(m_document, u"//FDT/@fdt:modifiedInDevice", false));
}

// ---------------------------------------------------------------------------
// The fill

void CDTMParameterDocumentImpl::FillTemplate()
{
    // Tested before the document, so an ownerless object without a document isn't an error here;
    // GetParameters then returns an empty text.
    if (!m_owner)
        return;
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMParameterDocumentImpl::FillTemplate"), [&] {
        GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, _bstr_t(u""),
                         DTM_LOCATION(u"CDTMParameterDocumentImpl::FillTemplate"), _bstr_t(), _bstr_t());
        if (!m_document)
            throw CBaseException(DTM_LOCATION(u"CDTMParameterDocumentImpl::FillTemplate"), ERR_CLASS_NOT_INITIALIZED,
                                 u"");
        FillTag();
        FillStorageState();
        FillDataSetState();
        // From here on whole elements are replaced, not just values: device type and channel
        // references are removed and built anew. DOM nodes that a caller kept from an earlier fill
        // are then no longer part of the document.
        FillDeviceType();
        FillChannels();
        FillModifiedInDevice();
        // The owner comes last, so it finds the standard parts filled in and can change them
        // without being overwritten within the same fill.
        m_owner->FillParameterDocument(this);
    });
}

void CDTMParameterDocumentImpl::FillTag()
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMParameterDocumentImpl::FillTag"),
                              [&] { CXMLUtilities::SetNodeValue(m_document, kTag, m_owner->GetTag()); });
}

void CDTMParameterDocumentImpl::FillStorageState()
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMParameterDocumentImpl::FillStorageState"), [&] {
        // Unsaved changes make the storage state "transient"; without them it is "persistent".
        const bool dirty = m_owner->GetPersistenceManager()->IsDirty();
        CXMLUtilities::SetNodeValue(m_document, u"//FDT/@fdt:storageState", dirty ? u"transient" : u"persistent");
    });
}

void CDTMParameterDocumentImpl::FillDataSetState()
{
    SetDataSetState(static_cast<FdtDataSetState>(m_owner->GetDataSetState()));
}

void CDTMParameterDocumentImpl::FillDeviceType()
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMParameterDocumentImpl::FillDeviceType"), [&] {
        // The old element has to go first, be it the template's empty one or that of the last
        // fill; otherwise each request would add another device type.
        if (const IXMLDOMNodePtr old = XMLDomCalls::SelectFirst(m_document, u"//fdt:DtmDeviceType"))
            CXMLUtilities::RemoveXMLElement(old);
        IXMLDOMNodePtr copy;
        // A DOM node has one parent, so appending the device type's own node would take it out of
        // its tree. VARIANT_TRUE asks for a deep copy with all children.
        XMLDomCalls::Check(m_owner->GetDeviceType()->GetNode()->cloneNode(VARIANT_TRUE, &copy));
        CXMLUtilities::AppendChildAt(m_document, u"//FDT", copy, false, true);
    });
}

void CDTMParameterDocumentImpl::FillChannels()
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMParameterDocumentImpl::FillChannels"), [&] {
        // Removed even when no channel follows, so that a DTM that has lost its last channel
        // doesn't keep listing the old ones.
        if (const IXMLDOMNodePtr old = XMLDomCalls::SelectFirst(m_document, u"//DtmDevice/fdt:ChannelReferences"))
            CXMLUtilities::RemoveXMLElement(old);
        const IChannelDictionaryPtr dictionary = m_owner->GetChannelDictionary();
        LONG count = 0;
        // No dictionary, a failing count and a count of zero are treated alike: the document stays
        // without channel references, and no error is raised.
        if (!dictionary || FAILED(dictionary->Count(&count)) || count <= 0)
            return;
        const IXMLDOMNodePtr internalTopology = XMLDomCalls::SelectFirst(m_document, u"//InternalTopology");
        IXMLDOMNodePtr references;
        // The dictionary is read by position starting at 1: with a count of 3 the keys are 1, 2
        // and 3.
        for (LONG position = 1; position <= count; ++position)
        {
            VARIANT key;
            VariantInit(&key);
            key.vt = VT_I4;
            key.lVal = position;
            IFdtChannel* raw = nullptr;
            // The HRESULT is ignored on purpose of the test below: a null pointer alone decides
            // that the position is skipped. The `false` then takes over the reference that Item
            // handed out, without a further AddRef.
            static_cast<void>(dictionary->Item(key, &raw));
            const IFdtChannelPtr channel(raw, false);
            if (!channel)
                continue;
            // A text handed out with a failure is freed all the same, and not used.
            BSTR rawPath = nullptr;
            const HRESULT pathResult = channel->GetChannelPath(&rawPath);
            const _bstr_t answeredPath(rawPath, false);
            const _bstr_t path = SUCCEEDED(pathResult) ? answeredPath : _bstr_t(u"");
            // The identifier is the last part of the path: "Device/Slot/Ch1" gives "Ch1". A
            // channel whose path can't be read goes on with an empty path and is not dropped.
            const _bstr_t id = CStringUtilities::SubstringAfterLast(path, u"/");
            // The search covers the whole document, and the old list under DtmDevice is already
            // gone. A match is therefore a reference elsewhere, such as in the topology, or one
            // appended earlier in this loop. Without an InternalTopology element no such test is
            // made, and equal identifiers are listed twice.
            if (internalTopology &&
                XMLDomCalls::SelectFirst(m_document, u"//fdt:ChannelReference[@idref='" + id + u"']"))
                continue;
            // Created with the first channel that is really listed, so if all are skipped no empty
            // element is left behind.
            if (!references)
            {
                references = NewElement(m_document, u"fdt:ChannelReferences");
                CXMLUtilities::AppendChildAt(m_document, u"//DtmDevice", references, false, true);
            }
            const IXMLDOMNodePtr reference = NewElement(m_document, u"fdt:ChannelReference");
            CXMLUtilities::SetAttributeValue(reference, u"", u"idref", id);
            FillChannelInformation(channel, reference);
            CXMLUtilities::AppendChild(references, reference, false, false);
        }
    });
}

void CDTMParameterDocumentImpl::FillChannelInformation(IFdtChannel* channel, IXMLDOMNode* reference)
{
    IChannelConfiguration* raw = nullptr;
    const HRESULT query = channel->QueryInterface(uuidof<IChannelConfiguration>(), reinterpret_cast<void**>(&raw));
    // The interface is optional: a channel without it keeps a bare reference with its idref. Other
    // failures of the query are raised as errors and end the fill.
    if (query == E_NOINTERFACE)
        return;
    XMLDomCalls::Check(query);
    // QueryInterface has already counted this reference; `false` adopts it, and the pointer
    // releases it on every way out.
    const IChannelConfigurationPtr configuration(raw, false);
    LONG flags = 0;
    // A failing call counts as "no modes", whatever it may have written to `flags`.
    if (FAILED(configuration->GetChannelModes(&flags)))
        flags = 0;
    BSTR rawProtocols = nullptr;
    const HRESULT protocolsResult = configuration->GetSupportedProtocolsXML(&rawProtocols);
    const _bstr_t answeredProtocols(rawProtocols, false);
    const _bstr_t protocols = SUCCEEDED(protocolsResult) ? answeredProtocols : _bstr_t(u"");
    // Without protocols the reference gets no ChannelInformation at all, so the modes read above
    // go unused.
    if (protocols.view().empty())
        return;
    const IXMLDOMNodePtr information = NewElement(m_document, u"fdt:ChannelInformation");
    CXMLUtilities::AppendChild(reference, information, false, true);
    IXMLDOMDocument2Ptr protocolsDocument;
    // The protocols are parsed into a document of their own. The categories found there are
    // rebuilt below as new elements of m_document, and just their busCategory value is carried
    // over.
    GetXMLLoader()->LoadFromString(protocolsDocument, protocols, true, GetNullNamespaceManager());
    const std::vector<IXMLDOMNodePtr> categories = XMLDomCalls::SelectAll(protocolsDocument, u"//fdt:BusCategory");
    // The list element is made only if there is something to put in it; ChannelModes further down
    // is added even when it stays empty.
    if (!categories.empty())
    {
        const IXMLDOMNodePtr list = NewElement(m_document, u"fdt:BusCategories");
        CXMLUtilities::AppendChild(information, list, false, true);
        for (const IXMLDOMNodePtr& category : categories)
        {
            const IXMLDOMNodePtr entry = NewElement(m_document, u"fdt:BusCategory");
            CXMLUtilities::SetAttributeValue(entry, u"", u"busCategory",
                                             CXMLUtilities::GetAttributeValue(category, u"", u"busCategory", false));
            CXMLUtilities::AppendChild(list, entry, false, false);
        }
    }
    const IXMLDOMNodePtr modes = NewElement(m_document, u"fdt:ChannelModes");
    constexpr std::pair<LONG, const OLECHAR*> kModes[] = {
        {1, u"communication"}, {2, u"moduleSlot"}, {4, u"processValue"}};
    // One element per bit that is set: flags of 5 (1 + 4) give "communication" and "processValue",
    // flags of 2 give "moduleSlot". Bits outside the table are ignored.
    for (const auto& [bit, name] : kModes)
        if (flags & bit)
        {
            const IXMLDOMNodePtr mode = NewElement(m_document, u"fdt:ChannelMode");
            CXMLUtilities::SetAttributeValue(mode, u"", u"channelMode", name);
            CXMLUtilities::AppendChild(modes, mode, false, false);
        }
    CXMLUtilities::AppendChild(information, modes, false, false);
}

void CDTMParameterDocumentImpl::FillModifiedInDevice()
{
    // Below version 1 the attribute isn't touched, so a document from the default template then
    // goes out without it.
    if (m_owner->GetFdtVersion() >= 1)
        SetModifiedInDevice(m_owner->GetIsModifiedInDevice());
}
