// The channel's construction, configuration, parameter and protocols
// documents, its properties, and the FDT operations of its parameters, child
// validation and connect requests.
#include "framework/communication/Channel.h"

#include "framework/communication/DTMProxy.h"
#include "framework/communication/DtmDeviceList.h"
#include "framework/dtmbase/IContainerServices.h"
#include "framework/dtmbase/IDTMNotification.h"
#include "framework/dtmbase/IDTMStatus.h"
#include "framework/dtmbase/PersistenceManager.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/Conversions.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/FdtEnums.h"
#include "framework/foundation/Logger.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/PathUtilities.h"
#include "framework/foundation/Repository.h"
#include "framework/foundation/StandardCatchSet.h"
#include "framework/foundation/StringUtilities.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoader.h"
#include "framework/foundation/XMLUtilities.h"

#include "platform/com/ComObject.h"
#include "platform/com/Variant.h"
#include "platform/fdt/FdtInterfaceIds.h"

#include <stdexcept>

namespace {

// Starting document of a channel that has no parameters yet. CHANNEL_TAG and CHANNEL_ID are
// ordinary attribute values that are overwritten through kTagQuery and kIdQuery, so both
// attributes must stay on the element below FDT for those queries to select them.
constexpr const OLECHAR* kParameterTemplate =
    u"<?xml version='1.0'?>"
    u"<FDT xmlns='x-schema:FDTBasicChannelParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
    u"\t<FDTChannelType>\t\t<fdt:VersionInformation name=''/>\t</FDTChannelType>"
    u"\t<FDTBasicChannel fdt:tag='CHANNEL_TAG' fdt:id='CHANNEL_ID'/></FDT>";
// Holds an empty category list. AddSupportedProtocol appends to fdt:BusCategories, and
// ReadSupportedProtocols treats the document as unset until the first fdt:BusCategory is in it.
constexpr const OLECHAR* kProtocolsTemplate =
    u"<?xml version='1.0'?><FDT xmlns='x-schema:DTMProtocolsSchema.xml' "
    u"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:BusCategories></fdt:BusCategories></FDT>";
// New elements must be created in this namespace, the one the templates bind to the fdt prefix;
// otherwise the queries for fdt:BusCategory would not select them.
constexpr const OLECHAR* kFdtNamespace = u"x-schema:FDTDataTypesSchema.xml";
constexpr const OLECHAR* kFailSafeDocument = u"<?xml version='1.0'?><FDT xmlns='x-schema:FDTFailSafeDataSchema.xml' "
                                             u"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'/>";

// The star matches any child element of FDT. In the parameter template only FDTBasicChannel
// carries fdt:id and fdt:tag, so the element's own name does not matter to the query.
constexpr const OLECHAR* kIdQuery = u"/FDT/*/@fdt:id";
constexpr const OLECHAR* kTagQuery = u"/FDT/*/@fdt:tag";
constexpr const OLECHAR* kProtectionQuery = u"/FDT/*/@protectedByChannelAssignment";
// Searches the whole document, unlike the other three queries, which look only at the direct
// children of FDT.
constexpr const OLECHAR* kFrameTagQuery = u"//@frameApplicationTag";

// These names form the last part of the repository keys made by BuildPropertyKey, so changing one
// would make values stored earlier unreachable.
constexpr const OLECHAR* kTagProperty = u"tag";
constexpr const OLECHAR* kProtectionProperty = u"protectedByChannelAssignment";
constexpr const OLECHAR* kFrameTagProperty = u"frameApplicationTag";

/// The refusals of the configuration interface: 0x80040000 + the framework's code.
constexpr HRESULT Refusal(WORD code)
{
    // A WORD adds at most 0xFFFF, so the sum stays within 0x80040000 to 0x8004FFFF and the failure
    // bit and facility are never disturbed. Code 0x0201, for example, gives 0x80040201.
    return static_cast<HRESULT>(0x80040000u + code);
}

// Schema validation is left out here. The protocols document is validated later, when
// ReadSupportedProtocols is about to hand it out.
IXMLDOMDocument2Ptr LoadUnvalidated(const _bstr_t& text)
{
    IXMLDOMDocument2Ptr document;
    GetXMLLoader()->LoadFromString(document, text, false, GetNullNamespaceManager());
    return document;
}

/// The answer text for an out parameter: a new BSTR, never null.
BSTR Copy(const _bstr_t& text)
{
    // A null and an empty _bstr_t both have length 0 and both become an allocated empty string.
    // The caller owns the result and frees it with SysFreeString.
    return text.length() ? text.copy() : SysAllocString(u"");
}

} // namespace

CChannel::CChannel() = default;

CChannel::~CChannel() = default;

// Prepares both documents before the channel gets an owner, modes or id. A failure is turned into
// a COM error here, because there is no owner yet through which it could be logged or signalled.
HRESULT CChannel::FinalConstruct()
{
    try
    {
        m_parameters = CreateParameterDocument();
        m_protocols = LoadUnvalidated(kProtocolsTemplate);
        return S_OK;
    }
    catch (const CBaseException& e)
    {
        return e.ReportErrorInfo(GUID_NULL, IID_IChannelConfiguration);
    }
}

// Builds the object, takes the first reference, asks for IFdtChannel and only then hands over the
// owner and the handlers. Null comes back when the instance cannot be created or does not offer
// IFdtChannel; another query failure is thrown as a COM error.
IFdtChannelPtr CChannel::Create(LONG modes, ChannelOwner owner, IChannelCommunicationHandler* communication,
                                IChannelSubTopologyHandler* subTopology, LONG cookie)
{
    CComObject<CChannel>* created = nullptr;
    if (FAILED(CComObject<CChannel>::CreateInstance(&created)) || !created)
        return nullptr;
    // The first reference; the channel goes when the caller lets the result go.
    IUnknownPtr identity(created->GetUnknown());
    // A missing interface leaves this pointer null and is no error. The raw pointer stays usable
    // for Init in that case too, because identity holds its reference until the function returns.
    IFdtChannelPtr channel;
    const HRESULT hr = identity.QueryInterface(IID_IFdtChannel, &channel);
    if (FAILED(hr) && hr != E_NOINTERFACE)
        _com_issue_error(hr);
    created->Init(modes, std::move(owner), communication, subTopology, cookie);
    return channel;
}

// Must run before the FDT operations are used, since Verify throws while the owner has no status.
// The cookie is passed back unchanged as the last argument of each call to the communication
// handler, while the sub-topology handler is given the channel id instead.
void CChannel::Init(LONG modes, ChannelOwner owner, IChannelCommunicationHandler* communication,
                    IChannelSubTopologyHandler* subTopology, LONG cookie)
{
    m_modes = modes;
    m_owner = std::move(owner);
    m_communication = communication;
    m_subTopology = subTopology;
    m_cookie = cookie;
}

// Tolerates a missing status because it is evaluated for each logged block, before Verify has had
// a chance to establish that there is an owner.
_bstr_t CChannel::LogPrefix() const
{
    return m_owner.status ? m_owner.status->GetTag() : _bstr_t();
}

// The gate at the start of an FDT operation. It throws, so it has to be called inside a
// StandardCatchSet block, where the failure is logged and the operation's work is skipped.
void CChannel::Verify(IncomingCondition condition) const
{
    if (!m_owner.status)
        throw CBaseException(DTM_LOCATION(u"CChannel::Verify"), ERR_CLASS_NOT_INITIALIZED, _bstr_t());
    m_owner.status->VerifyCondition(condition);
}

// --- documents and properties -------------------------------------------------

_bstr_t CChannel::GetIdFromDocument(IXMLDOMDocument2* document)
{
    return CXMLUtilities::GetNodeValue(document, kIdQuery, false);
}
_bstr_t CChannel::GetTagFromDocument(IXMLDOMDocument2* document)
{
    return CXMLUtilities::GetNodeValue(document, kTagQuery, false);
}
_bstr_t CChannel::GetProtectionFromDocument(IXMLDOMDocument2* document)
{
    return CXMLUtilities::GetNodeValue(document, kProtectionQuery, false);
}
_bstr_t CChannel::GetFrameApplicationTagFromDocument(IXMLDOMDocument2* document)
{
    return CXMLUtilities::GetNodeValue(document, kFrameTagQuery, false);
}
void CChannel::SetIdInDocument(IXMLDOMDocument2* document, const _bstr_t& id)
{
    CXMLUtilities::SetNodeValue(document, kIdQuery, id);
}
void CChannel::SetTagInDocument(IXMLDOMDocument2* document, const _bstr_t& tag)
{
    CXMLUtilities::SetNodeValue(document, kTagQuery, tag);
}
void CChannel::SetProtectionInDocument(IXMLDOMDocument2* document, const _bstr_t& protection)
{
    CXMLUtilities::SetNodeValue(document, kProtectionQuery, protection);
}
void CChannel::SetFrameApplicationTagInDocument(IXMLDOMDocument2* document, const _bstr_t& tag)
{
    CXMLUtilities::SetNodeValue(document, kFrameTagQuery, tag);
}

// Each call returns a fresh copy of the template, so a caller can fill it without touching
// m_parameters.
IXMLDOMDocument2Ptr CChannel::CreateParameterDocument()
{
    return LoadUnvalidated(kParameterTemplate);
}

// Keys a property by channel id, so that channels sharing one repository keep separate values.
// With id CH1 the tag is kept under ChannelProperty::CH1::tag. The id must therefore be in place
// before a property is stored, and a value stored under another id is not found.
_bstr_t CChannel::BuildPropertyKey(const _bstr_t& name) const
{
    std::u16string key = u"ChannelProperty::";
    key += m_id.view();
    key += u"::";
    key += name.view();
    return _bstr_t(std::u16string_view(key));
}

// Asks the owner's callback on each use instead of keeping the manager, so the answer may differ
// between calls. Both a missing callback and a null answer throw; the caller always gets a usable
// reference.
CPersistenceManager& CChannel::Persistence(const OLECHAR* location) const
{
    CPersistenceManager* manager = m_owner.persistence ? m_owner.persistence() : nullptr;
    if (!manager)
        throw CBaseException(FormatLocation(location, __FILE__, __LINE__), ERR_CLASS_NOT_INITIALIZED, _bstr_t());
    return *manager;
}

_bstr_t CChannel::GetProperty(const OLECHAR* name) const
{
    return _bstr_t(Persistence(u"CChannel::GetProperty").GetRepository().GetItem(BuildPropertyKey(name)));
}

void CChannel::SetProperty(const OLECHAR* name, const _bstr_t& value)
{
    Persistence(u"CChannel::SetProperty").GetRepository().SetItem(BuildPropertyKey(name), _variant_t(value));
}

// Collects the values without storing anything, which lets a caller finish reading and converting
// before the repository changes. Outside ProcessValue mode only the tag is read and the other two
// stay empty.
CChannel::Properties CChannel::ReadProperties(IXMLDOMDocument2* document) const
{
    Properties properties;
    properties.tag = GetTagFromDocument(document);
    if (HasMode(ChannelMode::ProcessValue))
    {
        const _bstr_t protection = GetProtectionFromDocument(document);
        // An absent attribute stays empty, which WriteProperties takes as "not given". A present
        // one is reduced to 1 or 0, so the repository holds a single spelling whatever form the
        // document used.
        if (protection.length())
            properties.protection = CConversions::to_bool(protection) ? u"1" : u"0";
        properties.frameApplicationTag = GetFrameApplicationTagFromDocument(document);
    }
    return properties;
}

// The tag is written even when it is empty, while the other two are written only when they have a
// value.
void CChannel::WriteProperties(const Properties& properties)
{
    SetProperty(kTagProperty, properties.tag);
    if (!HasMode(ChannelMode::ProcessValue))
        return;
    // A document without this attribute keeps the value stored before. If 1 was stored and the new
    // document says nothing, the channel remains protected; only an explicit false value stores 0.
    // The frame application tag below follows the same rule.
    if (properties.protection.length())
        SetProperty(kProtectionProperty, properties.protection);
    if (properties.frameApplicationTag.length())
        SetProperty(kFrameTagProperty, properties.frameApplicationTag);
}

// Takes over only the properties of the given document and does not keep the document itself.
// m_parameters is tested merely as a sign that the channel was constructed; the values come from
// the argument.
void CChannel::StoreParameterDocument(IXMLDOMDocument2* document)
{
    if (!m_parameters)
        return;
    WriteProperties(ReadProperties(document));
}

// The reverse of WriteProperties: copies the stored values into the given document, which may be
// m_parameters or a fresh template. The id is not set here, so each caller sets it separately.
void CChannel::FillParameterDocument(IXMLDOMDocument2* document)
{
    // Read outside the helper below, so a tag that cannot be read ends the whole fill with an
    // exception and neither of the other values is written.
    SetTagInDocument(document, GetProperty(kTagProperty));
    if (!HasMode(ChannelMode::ProcessValue))
        return;
    // Each of the two is left out when it was never stored.
    const auto fillIfStored = [&](const OLECHAR* property, void (*set)(IXMLDOMDocument2*, const _bstr_t&)) {
        _bstr_t value;
        try
        {
            // Only the read is guarded. An error while writing the value into the document still
            // reaches the caller.
            value = GetProperty(property);
        }
        catch (const std::runtime_error&)
        {
            return;
        }
        set(document, value);
    };
    fillIfStored(kProtectionProperty, &CChannel::SetProtectionInDocument);
    fillIfStored(kFrameTagProperty, &CChannel::SetFrameApplicationTagInDocument);
}

// Brings m_parameters up to date before it is serialised. The repository is the source of the
// property values and m_id that of the id, so whatever the document held for them is overwritten;
// SetChannelTag relies on this, as it changes only the repository.
void CChannel::UpdateParameterDocument()
{
    if (!m_parameters)
        return;
    SetIdInDocument(m_parameters, m_id);
    FillParameterDocument(m_parameters);
}

// Loads the text and checks the tag, and either throws or returns a document that is not null.
// SetParameterXML asks for no schema validation and SetChannelParameters does. The channel id is
// not compared here; SetChannelParameters does that itself.
IXMLDOMDocument2Ptr CChannel::ValidateChannelParameters(const _bstr_t& text, bool validate)
{
    IXMLDOMDocument2Ptr document;
    GetXMLLoader()->LoadFromString(document, text, validate, GetNullNamespaceManager());
    if (!document)
        throw CBaseException(DTM_LOCATION(u"CChannel::ValidateChannelParameters"), ERR_INVALID_XML_FORMAT, text);
    const _bstr_t tag = GetTagFromDocument(document);
    // A tag such as "Pump/1" is refused with the tag itself as the error's detail.
    if (CStringUtilities::Contains(tag, u"/"))
        throw CBaseException(DTM_LOCATION(u"CChannel::ValidateChannelParameters"), ERR_INVALID_TAG_CHARACTER, tag);
    return document;
}

// Returns false and leaves the text alone while no protocol has been added. Otherwise it gives the
// serialised document, which also goes through schema validation, so a validation error surfaces
// here and not in AddSupportedProtocol.
bool CChannel::ReadSupportedProtocols(_bstr_t& text)
{
    if (!XMLDomCalls::SelectFirst(m_protocols, u"//fdt:BusCategory"))
        return false;
    text = XMLDomCalls::NodeXml(m_protocols);
    GetXMLLoader()->Validate(DTM_LOCATION(u"CChannel::GetSupportedProtocolsXML"), text, true);
    return true;
}

// Compares the id with the busCategory attributes of a freshly parsed copy of the protocols
// document. Each call serialises, validates and parses again, which matters in loops such as the
// one in ValidateAddChild. Without any added protocol the answer is false.
bool CChannel::IsProtocolSupported(const _bstr_t& protocolId)
{
    _bstr_t text;
    if (!ReadSupportedProtocols(text))
        return false;
    IXMLDOMDocument2Ptr document;
    GetXMLLoader()->LoadFromString(document, text, true, GetNullNamespaceManager());
    // The attribute name must match in full, so busCategoryName is not selected and a protocol's
    // display name never counts as its id.
    for (const IXMLDOMNodePtr& category : XMLDomCalls::SelectAll(document, u"//@busCategory"))
    {
        _variant_t value;
        XMLDomCalls::Check(category->get_nodeValue(&value));
        if (CStringUtilities::IsEqual(_bstr_t(value), protocolId, true))
            return true;
    }
    return false;
}

// --- IChannelConfiguration ----------------------------------------------------

HRESULT CChannel::SetParameterXML(BSTR parameterDocument)
{
    // Without an id the properties would be stored under a key that belongs to no channel, so the
    // document is refused first.
    if (!m_id.length())
        return Refusal(ERR_CLASS_NOT_INITIALIZED);
    VARIANT_BOOL isProtected = VARIANT_FALSE;
    // The result code can be dropped: it reports failure only for a null pointer. A protection
    // value that cannot be read comes back as not protected, and the document is then accepted.
    static_cast<void>(IsChannelProtected(&isProtected));
    if (isProtected == VARIANT_TRUE)
        return Refusal(ERR_CHANNEL_PROTECTED);
    // Every property value is taken from the new document before anything is
    // kept, so a failure leaves the old document and properties in place.
    const bool stored = StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CChannel::SetParameterXML"), LogPrefix(), [&] {
        const IXMLDOMDocument2Ptr document = ValidateChannelParameters(_bstr_t(parameterDocument), false);
        const Properties properties = ReadProperties(document);
        // Stored under m_id, not under the id inside the new document. A differing id in the
        // document is replaced by m_id at the next UpdateParameterDocument.
        WriteProperties(properties);
        m_parameters = document;
    });
    // Every caught failure gets this one code, including a failed repository write; the log has
    // the actual cause.
    return stored ? S_OK : Refusal(ERR_INVALID_XML_FORMAT);
}

// Refreshes m_parameters from the repository before serialising it. A caught failure still returns
// S_OK, with the output left null, so a caller has to test the pointer as well as the result.
HRESULT CChannel::GetParameterXML(BSTR* parameterDocument)
{
    if (!parameterDocument)
        return E_POINTER;
    *parameterDocument = nullptr;
    if (!m_id.length())
        return Refusal(ERR_CLASS_NOT_INITIALIZED);
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CChannel::GetParameterXML"), LogPrefix(), [&] {
        UpdateParameterDocument();
        if (m_parameters)
            *parameterDocument = XMLDomCalls::NodeXml(m_parameters).copy();
    });
    return S_OK;
}

HRESULT CChannel::IsChannelProtected(VARIANT_BOOL* isProtected)
{
    if (!isProtected)
        return E_POINTER;
    *isProtected = VARIANT_FALSE;
    // Protection exists only in ProcessValue mode; in other modes the repository is not asked at
    // all.
    if (!HasMode(ChannelMode::ProcessValue))
        return S_OK;
    const bool read = StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CChannel::IsChannelProtected"), LogPrefix(), [&] {
        if (CConversions::to_bool(GetProperty(kProtectionProperty)))
            *isProtected = VARIANT_TRUE;
    });
    // A failed read is logged and answered as not protected, with S_OK.
    if (!read)
        *isProtected = VARIANT_FALSE;
    return S_OK;
}

HRESULT CChannel::GetChannelModes(LONG* modes)
{
    if (!modes)
        return E_POINTER;
    *modes = m_modes;
    return S_OK;
}

HRESULT CChannel::GetChannelId(BSTR* id)
{
    if (!id)
        return E_POINTER;
    *id = Copy(m_id);
    return S_OK;
}

// The id can be set once. Giving the same id again does nothing, giving another is logged and
// ignored, and both return S_OK, so a caller can learn the outcome only through GetChannelId.
HRESULT CChannel::SetChannelId(BSTR id)
{
    const _bstr_t given(id);
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CChannel::SetChannelId"), LogPrefix(), [&] {
        // Also covers an empty id given to a channel that has none yet: nothing is stored and the
        // channel stays without an id.
        if (given.view() == m_id.view())
            return;
        if (m_id.length())
        {
            GetLogger()->Log(LOG_LEVEL_WARNING, LogPrefix(), DTM_LOCATION(u"CChannel::SetChannelId"),
                             u"Channel ID ignored. Already set!", given);
            return;
        }
        // The order matters. The id goes into the document and is read back, so m_id is exactly
        // what the document holds, and only then are the properties stored, because their keys
        // contain m_id. While the document is still the template, the id CH1 stores CHANNEL_TAG
        // under ChannelProperty::CH1::tag.
        SetIdInDocument(m_parameters, given);
        m_id = GetIdFromDocument(m_parameters);
        StoreParameterDocument(m_parameters);
    });
    return S_OK;
}

// A tag that cannot be read is logged and answered as an empty string with S_OK.
HRESULT CChannel::GetChannelTag(BSTR* tag)
{
    if (!tag)
        return E_POINTER;
    _bstr_t value;
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CChannel::GetChannelTag"), LogPrefix(),
                          [&] { value = GetProperty(kTagProperty); });
    *tag = Copy(value);
    return S_OK;
}

// Changes only the repository. The document follows when UpdateParameterDocument next runs, for
// instance in GetParameterXML.
HRESULT CChannel::SetChannelTag(BSTR tag)
{
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CChannel::SetChannelTag"), LogPrefix(),
                          [&] { SetProperty(kTagProperty, _bstr_t(tag)); });
    return S_OK;
}

// With no protocol added the caller gets both a refusal code and an empty string, so the output
// can be freed in the same way in either case.
HRESULT CChannel::GetSupportedProtocolsXML(BSTR* protocolsDocument)
{
    if (!protocolsDocument)
        return E_POINTER;
    *protocolsDocument = nullptr;
    _bstr_t text;
    HRESULT hr = S_OK;
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CChannel::GetSupportedProtocolsXML"), LogPrefix(), [&] {
        // The code is carried out through hr because a return inside the lambda leaves only the
        // lambda.
        if (!ReadSupportedProtocols(text))
            hr = Refusal(ERR_CLASS_NOT_INITIALIZED);
    });
    *protocolsDocument = Copy(text);
    return hr;
}

// Builds a complete fdt:BusCategory with its communication type entry and attaches it last, so a
// failure on the way leaves the list as it was. Ids are not checked for duplicates: adding one
// twice gives two elements, and IsProtocolSupported stops at the first match.
HRESULT CChannel::AddSupportedProtocol(BSTR protocolId, BSTR protocolName)
{
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CChannel::AddSupportedProtocol"), LogPrefix(), [&] {
        const IXMLDOMNodePtr category = XMLDomCalls::CreateElementNode(m_protocols, u"fdt:BusCategory", kFdtNamespace);
        if (!category)
            return;
        CXMLUtilities::SetAttributeValue(category, _bstr_t(), u"busCategory", _bstr_t(protocolId));
        CXMLUtilities::SetAttributeValue(category, _bstr_t(), u"busCategoryName", _bstr_t(protocolName));
        const IXMLDOMNodePtr entry =
            XMLDomCalls::CreateElementNode(m_protocols, u"fdt:CommunicationTypeEntry", kFdtNamespace);
        CXMLUtilities::SetAttributeValue(entry, _bstr_t(), u"communicationType",
                                         FdtEnums::CommunicationTypeToString(FdtCommunicationType::Supported));
        CXMLUtilities::AppendChild(category, entry, false, true);
        CXMLUtilities::AppendChildAt(m_protocols, u"//fdt:BusCategories", category, false, false);
    });
    return S_OK;
}

// --- FDT operations of the parameters, child validation and connect -----------

HRESULT CChannel::GetChannelParameters(BSTR /*reserved*/, BSTR protocolId, BSTR* document)
{
    if (!document)
        return E_POINTER;
    *document = nullptr;
    _bstr_t result;
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CChannel::GetChannelParameters"), LogPrefix(), [&] {
        Verify(IncomingCondition::IFdtChannel);
        const _bstr_t protocol(protocolId);
        const _bstr_t text = m_subTopology ? m_subTopology->GetChannelParameters(m_id, protocol) : _bstr_t();
        // The handler uses this word to decline the protocol outright. The answer is then an empty
        // string, whereas an empty text from the handler means that the channel should answer
        // itself.
        if (CStringUtilities::IsEqual(text, u"UNSUPPORTED", true))
            return;
        if (text.length())
        {
            // The handler's text is passed on as it is, without parsing or validation.
            result = text;
            return;
        }
        if (IsProtocolSupported(protocol))
        {
            UpdateParameterDocument();
            if (m_parameters)
                result = XMLDomCalls::NodeXml(m_parameters);
            return;
        }
        // Works on a separate document, so an unsupported protocol leaves m_parameters unchanged.
        // The answer carries the stored properties and the id, but no other content that
        // SetParameterXML may have brought into the channel's document.
        const IXMLDOMDocument2Ptr filled = CreateParameterDocument();
        FillParameterDocument(filled);
        SetIdInDocument(filled, m_id);
        GetLogger()->Log(LOG_LEVEL_WARNING, LogPrefix(), DTM_LOCATION(u"CChannel::GetChannelParameters"),
                         u"Protocol is not supported. Did you forget to call AddSupportedProtocol()?", protocol);
        result = XMLDomCalls::NodeXml(filled);
    });
    *document = Copy(result);
    return S_OK;
}

// Locks the data set, validates the document, its id and the protocol, lets the sub-topology
// handler decide, and stores the properties last. A refusal at any step leaves the flag false with
// S_OK and is also signalled to the owner, if it takes notifications.
HRESULT CChannel::SetChannelParameters(BSTR /*reserved*/, BSTR protocolId, BSTR document, VARIANT_BOOL* accepted)
{
    if (!accepted)
        return E_POINTER;
    *accepted = VARIANT_FALSE;
    CPersistenceManager* locked = nullptr;
    const bool done = StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CChannel::SetChannelParameters"), LogPrefix(), [&] {
        Verify(IncomingCondition::IFdtChannel);
        CPersistenceManager& persistence = Persistence(u"CChannel::SetChannelParameters");
        if (!persistence.LockDataSet())
            throw CBaseException(DTM_LOCATION(u"CChannel::SetChannelParameters"), ERR_DATASET_CANNOT_BE_LOCKED,
                                 _bstr_t());
        // Set only after the lock was obtained. The code after the block uses it to release
        // exactly the lock taken here, whether the work finished or threw, and never one that was
        // refused.
        locked = &persistence;
        const _bstr_t text(document);
        const _bstr_t protocol(protocolId);
        const IXMLDOMDocument2Ptr parameters = ValidateChannelParameters(text, true);
        // The comparison is exact, including case. It keeps the parameters of one channel from
        // being stored under the id of another.
        if (GetIdFromDocument(parameters).view() != m_id.view())
            throw CBaseException(DTM_LOCATION(u"CChannel::ValidateChannelParameters"), ERR_INVALID_XML_FORMAT, text);
        // The protocol is checked before the handler takes the parameters.
        if (!IsProtocolSupported(protocol))
            throw CBaseException(DTM_LOCATION(u"CChannel::SetChannelParameters"), ERR_PROTOCOL_NOT_SUPPORTED, protocol);
        // The handler is asked before anything is stored, so its refusal leaves the properties
        // unchanged. Without a handler the parameters are accepted on the checks above alone.
        if (m_subTopology && !m_subTopology->SetChannelParameters(m_id, protocol, text))
            throw CBaseException(DTM_LOCATION(u"CChannel::SetChannelParameters"), ERR_CHANNEL_PARAMETERS_NOT_ACCEPTED,
                                 m_id);
        StoreParameterDocument(parameters);
        // Storing only changes the repository; the save request then asks the owner to have it
        // saved. Its outcome does not affect acceptance.
        if (m_owner.notification)
            static_cast<void>(m_owner.notification->SignalSaveRequest());
        *accepted = VARIANT_TRUE;
    });
    if (!done)
        *accepted = VARIANT_FALSE;
    if (locked)
        static_cast<void>(locked->UnlockDataSet());
    // The owner gets one general message for every refusal, after the data set has been unlocked.
    // The specific reason is only in the log.
    if (*accepted != VARIANT_TRUE && m_owner.notification)
        m_owner.notification->SignalError(CBaseException(DTM_LOCATION(u"CChannel::SetChannelParameters"),
                                                         ERR_CHANNEL_PARAMETERS_NOT_ACCEPTED, _bstr_t())
                                              .GetErrorText());
    return S_OK;
}

// Allows a child when one of the protocols it needs is supported by this channel and the
// sub-topology handler agrees. Without that handler the answer remains false, even if a protocol
// matches.
HRESULT CChannel::ValidateAddChild(BSTR childSystemTag, VARIANT_BOOL* allowed)
{
    return RunFlagOperation(
        DTM_HANDLER_LOCATION(u"CChannel::ValidateAddChild"), allowed,
        IncomingCondition::IFdtChannelSubTopology_ValidateAddChild, [&] {
            CDTMProxy child(m_owner.services, _bstr_t(childSystemTag));
            static_cast<void>(child.LoadDTM());
            if (!m_owner.newDocument)
                throw CBaseException(DTM_LOCATION(u"CChannel::ValidateAddChild"), ERR_CLASS_NOT_INITIALIZED, _bstr_t());
            const std::unique_ptr<CDTMParameterDocument> parameters = m_owner.newDocument();
            // The child writes its bus categories into the owner's kind of parameter document,
            // which is then searched like any other document. The document is discarded with the
            // lambda.
            child.GetBusInformation(*parameters);
            bool found = false;
            if (const IXMLDOMDocument2Ptr document = parameters->GetDocument())
            {
                const _bstr_t required = FdtEnums::CommunicationTypeToString(FdtCommunicationType::Required);
                for (const IXMLDOMNodePtr& category :
                     XMLDomCalls::SelectAll(document, u"//fdt:DtmDeviceType/fdt:BusCategories/fdt:BusCategory"))
                {
                    const _bstr_t type = CXMLUtilities::GetAttributeValue(category, u"./fdt:CommunicationTypeEntry",
                                                                          u"communicationType", false);
                    // Only protocols the child requires count. An entry without a communication
                    // type is treated as required, while one with another type is skipped. A child
                    // that lists one supported and one required protocol is thus judged by the
                    // required one alone.
                    if (type.length() && type.view() != required.view())
                        continue;
                    if (IsProtocolSupported(
                            CXMLUtilities::GetAttributeValue(category, _bstr_t(), u"busCategory", false)))
                    {
                        found = true;
                        break;
                    }
                }
            }
            if (!found)
                throw CBaseException(DTM_LOCATION(u"CChannel::ValidateAddChild"), ERR_PROTOCOL_NOT_SUPPORTED,
                                     _bstr_t());
            // The last argument tells the handler that the child is to be added;
            // ValidateRemoveChild passes false. The handler is reached only after a protocol has
            // matched.
            if (m_subTopology && m_subTopology->ValidateChild(m_id, child, true))
                *allowed = VARIANT_TRUE;
        });
}

// The handler is looked up first, so a channel without one fails as not initialised even when the
// protocol is unsupported too. The handler writes the flag itself, and RunFlagOperation resets it
// if something throws.
HRESULT CChannel::ConnectRequest(IFdtCommunicationEvents* callback, BSTR invokeId, BSTR protocolId, BSTR document,
                                 VARIANT_BOOL* accepted)
{
    return RunFlagOperation(DTM_HANDLER_LOCATION(u"CChannel::ConnectRequest"), accepted,
                            IncomingCondition::IFdtCommunication_ConnectRequest, [&] {
                                IChannelCommunicationHandler& handler =
                                    CommunicationHandler(DTM_LOCATION(u"CChannel::ConnectRequest"));
                                if (!IsProtocolSupported(_bstr_t(protocolId)))
                                    throw CBaseException(DTM_LOCATION(u"CChannel::ConnectRequest"),
                                                         ERR_PROTOCOL_NOT_SUPPORTED, _bstr_t(protocolId));
                                handler.ConnectRequest(callback, invokeId, protocolId, document, accepted, m_cookie);
                            });
}

// --- the interface gate -------------------------------------------------------

HRESULT CChannel::QueryGatedInterface(void* self, REFIID riid, void** object, DWORD_PTR /*data*/)
{
    *object = nullptr;
    // The void pointer must have been made from a CChannel pointer. With several base interfaces,
    // one made from a base pointer could hold a different address and this cast would not correct
    // it.
    auto* channel = static_cast<CChannel*>(self);
    LONG modes = 0;
    static_cast<void>(static_cast<IChannelConfiguration*>(channel)->GetChannelModes(&modes));
    // Each cast below selects the base subobject of the requested interface. Its address is what
    // the caller will use, so returning the channel's own pointer instead would give a wrong
    // method table.
    IUnknown* granted = nullptr;
    if ((modes & (ChannelMode::Communication | ChannelMode::ModuleSlot)) != 0)
    {
        if (riid == uuidof<IFdtCommunication>())
            granted = static_cast<IFdtCommunication*>(channel);
        else if (riid == uuidof<IFdtFunctionBlockData>())
            granted = static_cast<IFdtFunctionBlockData*>(channel);
    }
    if ((modes & ChannelMode::Communication) != 0)
    {
        if (riid == uuidof<IFdtChannelSubTopology>())
            granted = static_cast<IFdtChannelSubTopology*>(channel);
        else if (riid == uuidof<IFdtChannelSubTopology2>())
            granted = static_cast<IFdtChannelSubTopology2*>(channel);
        else if (riid == uuidof<IFdtChannelScan>())
            granted = static_cast<IFdtChannelScan*>(channel);
    }
    if (!granted)
        return E_NOINTERFACE;
    // By COM's rules the caller owns a reference to the interface it receives and releases it
    // later.
    granted->AddRef();
    *object = granted;
    return S_OK;
}

// --- the common course of the FDT operations ---------------------------------

HRESULT CChannel::RunFlagOperation(const CHandlerLocation& location, VARIANT_BOOL* result, IncomingCondition condition,
                                   const std::function<void()>& work)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    // After a caught failure the answer is the preset again, whatever a handler
    // wrote before it failed.
    if (!StandardCatchSet::Log(location, LogPrefix(), [&] {
            Verify(condition);
            work();
        }))
        *result = VARIANT_FALSE;
    return S_OK;
}

// Counterpart of RunFlagOperation for calls without an answer. A failed condition or a failure in
// the work is visible in the log only, and the callers return S_OK regardless.
void CChannel::RunNotice(const CHandlerLocation& location, IncomingCondition condition,
                         const std::function<void()>& work)
{
    static_cast<void>(StandardCatchSet::Log(location, LogPrefix(), [&] {
        Verify(condition);
        work();
    }));
}

// Throws instead of returning null, so callers can chain the call directly. The location is passed
// in to make the error name the operation that needed the handler.
IChannelCommunicationHandler& CChannel::CommunicationHandler(const _bstr_t& location) const
{
    if (!m_communication)
        throw CBaseException(location, ERR_CLASS_NOT_INITIALIZED, _bstr_t());
    return *m_communication;
}

// --- IFdtChannel --------------------------------------------------------------

HRESULT CChannel::GetChannelPath(BSTR* path)
{
    if (!path)
        return E_POINTER;
    *path = nullptr;
    _bstr_t text;
    if (!StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CChannel::GetChannelPath"), LogPrefix(), [&] {
            // Must come first: it throws when the owner has no status, and the next line uses that
            // status without a test.
            Verify(IncomingCondition::IFdtChannel);
            // The path is built from the id, not the tag, so it stays the same when the channel is
            // given another tag.
            text = AppendPathSegment(m_owner.status->GetSystemTag(), m_id);
        }))
        text = _bstr_t();
    *path = Copy(text);
    return S_OK;
}

// --- IFdtChannelSubTopology ---------------------------------------------------

HRESULT CChannel::ScanRequest(BSTR scanDocument, VARIANT_BOOL* accepted)
{
    return RunFlagOperation(DTM_HANDLER_LOCATION(u"CChannel::ScanRequest"), accepted,
                            IncomingCondition::IFdtChannelSubTopology_ScanRequest, [&] {
                                CommunicationHandler(DTM_LOCATION(u"CChannel::ScanRequest"))
                                    .SubTopologyScanRequest(scanDocument, accepted, m_cookie);
                            });
}

// Unlike ValidateAddChild, this neither loads the child nor compares protocols; the sub-topology
// handler alone decides, and without one the removal is refused.
HRESULT CChannel::ValidateRemoveChild(BSTR childSystemTag, VARIANT_BOOL* allowed)
{
    return RunFlagOperation(DTM_HANDLER_LOCATION(u"CChannel::ValidateRemoveChild"), allowed,
                            IncomingCondition::IFdtChannelSubTopology_ValidateRemoveChild, [&] {
                                CDTMProxy child(m_owner.services, _bstr_t(childSystemTag));
                                if (m_subTopology && m_subTopology->ValidateChild(m_id, child, false))
                                    *allowed = VARIANT_TRUE;
                            });
}

// Reports a child already added, so it cannot refuse it. The last argument, true here and false in
// OnRemoveChild, is how the one handler method tells the two events apart.
HRESULT CChannel::OnAddChild(BSTR childSystemTag)
{
    RunNotice(DTM_HANDLER_LOCATION(u"CChannel::OnAddChild"), IncomingCondition::IFdtChannelSubTopology_OnAddChild, [&] {
        CDTMProxy child(m_owner.services, _bstr_t(childSystemTag));
        if (m_subTopology)
            m_subTopology->OnAddRemoveChild(m_id, child, true);
    });
    return S_OK;
}

HRESULT CChannel::OnRemoveChild(BSTR childSystemTag)
{
    RunNotice(DTM_HANDLER_LOCATION(u"CChannel::OnRemoveChild"), IncomingCondition::IFdtChannelSubTopology_OnRemoveChild,
              [&] {
                  CDTMProxy child(m_owner.services, _bstr_t(childSystemTag));
                  if (m_subTopology)
                      m_subTopology->OnAddRemoveChild(m_id, child, false);
              });
    return S_OK;
}

// --- IFdtChannelSubTopology2 --------------------------------------------------

HRESULT CChannel::SetChildrenAddresses(BSTR deviceList, BSTR* changedDeviceList)
{
    if (!changedDeviceList)
        return E_POINTER;
    *changedDeviceList = nullptr;
    *changedDeviceList = Copy(SetChildrenAdresses(_bstr_t(deviceList)));
    return S_OK;
}

_bstr_t CChannel::SetChildrenAdresses(const _bstr_t& deviceList)
{
    _bstr_t answer;
    if (!StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CChannel::SetChildrenAdresses"), LogPrefix(), [&] {
            Verify(IncomingCondition::IFdtChannelSubTopology2_SetChildrenAddresses);
            // Here the sub-topology handler is required, while OnAddChild and OnRemoveChild simply
            // do nothing without one.
            if (!m_subTopology)
                throw CBaseException(DTM_LOCATION(u"CChannel::SetChildrenAdresses"), ERR_CLASS_NOT_INITIALIZED,
                                     _bstr_t());
            CDtmDeviceList list;
            list.Load(deviceList);
            // The handler changes the list in place, and the answer is the same list serialised
            // again.
            m_subTopology->SetChildrenAddresses(m_id, list);
            const _bstr_t changed = list.GetXML();
            GetXMLLoader()->Validate(u"CChannel::SetChildrenAdresses", changed, true);
            // Assigned only after validation, so a list that fails it is not handed out and the
            // answer stays empty.
            answer = changed;
        }))
        answer = _bstr_t();
    return answer;
}

// --- IFdtCommunication --------------------------------------------------------

HRESULT CChannel::Abort(BSTR document)
{
    RunNotice(DTM_HANDLER_LOCATION(u"CChannel::Abort"), IncomingCondition::IFdtCommunication_Abort,
              [&] { CommunicationHandler(DTM_LOCATION(u"CChannel::Abort")).Abort(document, m_cookie); });
    return S_OK;
}

// Carries no protocol id, so the protocol check made by ConnectRequest is not repeated here or in
// TransactionRequest.
HRESULT CChannel::DisconnectRequest(BSTR invokeId, BSTR document, VARIANT_BOOL* accepted)
{
    return RunFlagOperation(DTM_HANDLER_LOCATION(u"CChannel::DisconnectRequest"), accepted,
                            IncomingCondition::IFdtCommunication_DisconnectRequest, [&] {
                                CommunicationHandler(DTM_LOCATION(u"CChannel::DisconnectRequest"))
                                    .DisconnectRequest(invokeId, document, accepted, m_cookie);
                            });
}

HRESULT CChannel::TransactionRequest(BSTR invokeId, BSTR document, VARIANT_BOOL* accepted)
{
    return RunFlagOperation(DTM_HANDLER_LOCATION(u"CChannel::TransactionRequest"), accepted,
                            IncomingCondition::IFdtCommunication_TransactionRequest, [&] {
                                CommunicationHandler(DTM_LOCATION(u"CChannel::TransactionRequest"))
                                    .TransactionRequest(invokeId, document, accepted, m_cookie);
                            });
}

// Wraps GetSupportedProtocolsXML with the condition check and drops its result code. A channel
// without protocols therefore answers S_OK and an empty string here, while the configuration
// interface returns a refusal.
HRESULT CChannel::GetSupportedProtocols(BSTR* protocols)
{
    if (!protocols)
        return E_POINTER;
    *protocols = nullptr;
    if (!StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CChannel::GetSupportedProtocols"), LogPrefix(), [&] {
            Verify(IncomingCondition::IFdtCommunication_GetSupportedProtocols);
            static_cast<void>(GetSupportedProtocolsXML(protocols));
        }))
    {
        // Releases a string that was written before the failure; SysFreeString accepts null if
        // there was none. The pointer is then cleared so that the fallback below supplies an empty
        // string.
        SysFreeString(*protocols);
        *protocols = nullptr;
    }
    if (!*protocols)
        *protocols = SysAllocString(u"");
    return S_OK;
}

// Common answer of the three sequence calls: not accepted. It checks no condition, calls no
// handler and ignores the document the caller passed.
HRESULT CChannel::Sequence(VARIANT_BOOL* accepted)
{
    if (!accepted)
        return E_POINTER;
    *accepted = VARIANT_FALSE;
    return S_OK;
}

HRESULT CChannel::SequenceBegin(BSTR, VARIANT_BOOL* accepted)
{
    return Sequence(accepted);
}
HRESULT CChannel::SequenceStart(BSTR, VARIANT_BOOL* accepted)
{
    return Sequence(accepted);
}
HRESULT CChannel::SequenceEnd(BSTR, VARIANT_BOOL* accepted)
{
    return Sequence(accepted);
}

// --- IFdtFunctionBlockData ----------------------------------------------------

HRESULT CChannel::FirstOperation(BSTR, VARIANT_BOOL* result)
{
    return RunFlagOperation(DTM_HANDLER_LOCATION(u""), result, IncomingCondition::IFdtFunctionBlockData, [] {});
}

// Answers with the fixed kFailSafeDocument whatever the input. On a failed condition the output is
// null, not the empty string that GetChannelPath and GetSupportedProtocols give.
HRESULT CChannel::SecondOperation(BSTR, BSTR* document)
{
    if (!document)
        return E_POINTER;
    *document = nullptr;
    if (!StandardCatchSet::Log(DTM_HANDLER_LOCATION(u""), LogPrefix(), [&] {
            Verify(IncomingCondition::IFdtFunctionBlockData);
            *document = SysAllocString(kFailSafeDocument);
        }))
    {
        SysFreeString(*document);
        *document = nullptr;
    }
    return S_OK;
}

// --- IFdtChannelScan ----------------------------------------------------------

HRESULT CChannel::ScanRequest(BSTR first, BSTR second, VARIANT_BOOL* accepted)
{
    return RunFlagOperation(DTM_HANDLER_LOCATION(u"CChannel::ScanRequest"), accepted,
                            IncomingCondition::IFdtChannelScan_ScanRequest, [&] {
                                CommunicationHandler(DTM_LOCATION(u"CChannel::ScanRequest"))
                                    .ChannelScanRequest(first, second, accepted, m_cookie);
                            });
}

// Like the scan itself, this needs the communication handler. Without one the exception is caught
// and the flag stays false.
HRESULT CChannel::CancelAction(BSTR text, VARIANT_BOOL* accepted)
{
    return RunFlagOperation(
        DTM_HANDLER_LOCATION(u"CChannel::CancelAction"), accepted, IncomingCondition::IFdtChannelScan_CancelAction,
        [&] { CommunicationHandler(DTM_LOCATION(u"CChannel::CancelAction")).CancelAction(text, accepted, m_cookie); });
}
