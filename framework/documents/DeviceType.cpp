// The operations of CDeviceType: binding and persistence, the attribute
// getters and setters, version and device-type information, and the lists of
// the element (bus categories and protocols, icons, bitmaps, documents,
// data-set formats). Reads and edits go straight to the DOM; the unbound check
// of each operation stands before its handlers, so it always reaches the
// caller.
#include "framework/documents/DeviceType.h"

#include "framework/dtmbase/IDTMStatus.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/Conversions.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/Logger.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/StandardCatchSet.h"
#include "framework/foundation/XMLComparer.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoader.h"
#include "framework/foundation/XMLUtilities.h"

#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/DateFormat.h"
#include "platform/win32/FileRead.h"
#include "platform/win32/KernelObjects.h"
#include "platform/win32/LocalTime.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using XMLDomCalls::Check;
using XMLDomCalls::NodeXml;
using XMLDomCalls::SelectAll;

// CreateElement puts new elements into this namespace, and ProtocolsHead binds the fdt prefix to
// the same text. The two must stay identical, or categories copied into a protocols document would
// no longer belong to the namespace declared there.
constexpr const OLECHAR* FdtNamespace = u"x-schema:FDTDataTypesSchema.xml";

// These names serve twice: as the qualified name of a new element and as entries in the ordering
// lists below. A changed spelling therefore affects both what is created and where later children
// are placed. The XPath queries spell the names out themselves and have to be changed along with
// them.
constexpr const OLECHAR* VersionInformation = u"fdt:VersionInformation";
constexpr const OLECHAR* SupportedLanguages = u"fdt:SupportedLanguages";
constexpr const OLECHAR* BusCategories = u"fdt:BusCategories";
constexpr const OLECHAR* DeviceIcon = u"fdt:DeviceIcon";
constexpr const OLECHAR* DtmDocuments = u"fdt:DtmDocuments";
constexpr const OLECHAR* DeviceBitmap = u"fdt:DeviceBitmap";
constexpr const OLECHAR* ClassificationIds = u"fdt:ClassificationIds";
constexpr const OLECHAR* DataSetFormats = u"fdt:DataSetFormats";

// The children that may stand before a new child of the element, in the
// schema's order.
const std::vector<_bstr_t>& BeforeBusCategories()
{
    // Built on the first call and shared by later ones, as in the four functions below. Each list
    // repeats the one before it and adds the names that come next, so a new child kind has to be
    // entered in every list that follows its place.
    static const std::vector<_bstr_t> names{VersionInformation, SupportedLanguages};
    return names;
}
const std::vector<_bstr_t>& BeforeDeviceIcon()
{
    static const std::vector<_bstr_t> names{VersionInformation, SupportedLanguages, BusCategories};
    return names;
}
const std::vector<_bstr_t>& BeforeDtmDocuments()
{
    static const std::vector<_bstr_t> names{VersionInformation, SupportedLanguages, BusCategories, DeviceIcon};
    return names;
}
const std::vector<_bstr_t>& BeforeDeviceBitmap()
{
    static const std::vector<_bstr_t> names{VersionInformation, SupportedLanguages, BusCategories, DeviceIcon,
                                            DtmDocuments};
    return names;
}
const std::vector<_bstr_t>& BeforeDataSetFormats()
{
    // The longest list: a new DataSetFormats element goes behind all the other named children.
    // ClassificationIds appears in this list alone, because nothing else created here comes after
    // it.
    static const std::vector<_bstr_t> names{VersionInformation, SupportedLanguages, BusCategories,    DeviceIcon,
                                            DtmDocuments,       DeviceBitmap,       ClassificationIds};
    return names;
}

// Leaves two elements open, FDT and fdt:BusCategories, which ProtocolsTail closes in reverse
// order. The fdt prefix is declared here because the category texts placed in between use it.
constexpr const OLECHAR* ProtocolsHead = u"<?xml version='1.0'?><FDT xmlns='x-schema:DTMProtocolsSchema.xml' "
                                         u"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:BusCategories>";
constexpr const OLECHAR* ProtocolsTail = u"</fdt:BusCategories></FDT>";

/// The protocols document around the XML texts of the selected categories.
_bstr_t ProtocolsDocument(const std::u16string& categories)
{
    // Plain text joining without any parsing, so the result is well formed just when the category
    // texts are complete elements. An empty argument would give an empty fdt:BusCategories; both
    // callers raise ERR_NO_PROTOCOLS before that can happen.
    std::u16string text(ProtocolsHead);
    text += categories;
    text += ProtocolsTail;
    return _bstr_t(text.c_str());
}

/// The short-date buffer of GetVerInfo_Date, in characters.
constexpr int DateBufferLength = 255;

/// The attribute `name` of `node` itself; empty when missing.
_bstr_t AttributeOf(IXMLDOMNode* node, const OLECHAR* name)
{
    // The empty path addresses the node itself instead of a descendant. Callers rely on a missing
    // attribute and an empty one both reading as empty text, for instance when they compare icon
    // states.
    return CXMLUtilities::GetAttributeValue(node, u"", name, false);
}

// Writes to the DOM and leaves m_dirty alone. An operation that wants its change reported by
// IsDirty has to set the flag itself or go through SetOwnAttribute.
void SetAttribute(IXMLDOMNode* node, const OLECHAR* name, const _bstr_t& value)
{
    CXMLUtilities::SetAttributeValue(node, u"", name, value);
}

/// The text of a stored date formatted in the user's short-date form.
_bstr_t LocalizedDate(const _variant_t& value)
{
    _variant_t date;
    date.ChangeType(VT_DATE, &value); // a text that is no stored date raises DISP_E_TYPEMISMATCH
    // A stored date is a count of days from 30 December 1899, so 2.0 stands for 1 January 1900.
    // The formatting call below takes calendar fields, hence the conversion in between.
    SYSTEMTIME time{};
    if (!VariantTimeToSystemTime(date.date, &time))
        _com_issue_error(DISP_E_TYPEMISMATCH);
    OLECHAR buffer[DateBufferLength] = {};
    // The call returns 0 when it fails, which includes a buffer too small for text and terminator.
    // An overlong date therefore raises E_FAIL and is not cut off.
    if (GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, buffer, DateBufferLength) == 0)
        _com_issue_error(E_FAIL);
    return _bstr_t(buffer);
}

/// Closes a file handle when it goes out of scope.
struct FileCloser
{
    // unique_ptr skips the deleter for null alone, and INVALID_HANDLE_VALUE is not null. A handle
    // must therefore be checked for that value before it is wrapped.
    void operator()(void* file) const { CloseHandle(file); }
};
using FileHandle = std::unique_ptr<void, FileCloser>;

/// The bytes of `file` decoded as Windows-1252 up to the first zero byte.
/// False for an empty file or a short read.
bool ReadWindows1252Text(HANDLE file, _bstr_t& text)
{
    // The upper limit keeps the size within a DWORD and leaves room for the extra byte below:
    // 4294967294 bytes pass, 4294967295 are refused. An empty file, or one whose size can't be
    // read, also gives false, with `text` untouched.
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0 || size.QuadPart >= LONGLONG{0xFFFFFFFF})
        return false;
    const auto count = static_cast<DWORD>(size.QuadPart);
    // One byte more than the file holds, set to zero. The conversion is called with length -1 and
    // reads up to a terminator, so without this byte it would run past the end of a file that
    // contains no zero.
    std::vector<char> bytes(static_cast<std::size_t>(count) + 1, '\0');
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), count, &read, nullptr) || read != count)
        return false;
    // Called without an output buffer, this returns the needed length including the terminator.
    // For the five file bytes "AB", zero, "CD" it gives 3, because reading stops at the first
    // zero; the second call fills 3 characters and the text ends up as "AB".
    const int length = MultiByteToWideChar(CP_WINDOWS_1252, 0, bytes.data(), -1, nullptr, 0);
    if (length <= 0)
        _com_issue_error(E_FAIL);
    std::u16string wide(static_cast<std::size_t>(length), u'\0');
    if (MultiByteToWideChar(CP_WINDOWS_1252, 0, bytes.data(), -1, wide.data(), length) != length)
        _com_issue_error(E_FAIL);
    wide.resize(static_cast<std::size_t>(length) - 1); // without the terminator
    text = _bstr_t(wide.c_str());
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction, binding, persistence
// ---------------------------------------------------------------------------

CDeviceType::CDeviceType() = default;

CDeviceType::CDeviceType(const _bstr_t& xml, IDTMStatus* status) : m_status(status)
{
    LoadFromXML(xml);
    // LoadFromXML clears the flag, so this has to come after it. An object built from text starts
    // out dirty, while one bound by SetElement or reloaded by LoadFromXML starts clean.
    m_dirty = true;
}

CDeviceType::~CDeviceType()
{
    m_element = nullptr;
    m_document = nullptr;
}

void CDeviceType::LoadFromXML(const _bstr_t& xml)
{
    // Errors leave under the location CDeviceType::ReadFromXML, while the trace entry inside names
    // CDeviceType::LoadFromXML. Search a log for both names when following a failed load.
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDeviceType::ReadFromXML"), [&] {
        GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, u"", DTM_LOCATION(u"CDeviceType::LoadFromXML"), u"", u"");
        IXMLDOMDocument2Ptr document;
        GetXMLLoader()->LoadFromString(document, xml, false, GetFdtCommonNamespaceManager());
        // Takes the first device type found at any depth; further ones in the same text are
        // ignored. The text may thus be a whole document around the element as well as the bare
        // element.
        IXMLDOMNodePtr element = XMLDomCalls::SelectFirst(document, u"//fdt:DtmDeviceType");
        if (!element)
            throw CBaseException(DTM_LOCATION(u"CDeviceType::ReadFromXML"), ERR_INVALID_XML_FORMAT, xml);
        // The members change once parsing and lookup have both succeeded. If either throws, the
        // object keeps its earlier element, document and dirty flag. The status is not touched by
        // a load.
        m_element = element;
        m_document = document;
        m_dirty = false;
    });
}

// Gives the text of the bound element, not of the document around it. Writing does not reset the
// dirty flag; whoever stores the text calls ClearDirty afterwards.
_bstr_t CDeviceType::WriteToXML()
{
    CheckInitialized(u"CDeviceType::WriteToXML", __LINE__);
    return NodeXml(m_element);
}

bool CDeviceType::IsDirty() const
{
    return m_dirty;
}

void CDeviceType::ClearDirty()
{
    m_dirty = false;
}

// Binds to a live element: later setters edit the caller's document directly. `document` must be
// the one the element belongs to, since CreateElement makes new children from it. A null element
// leaves the object unbound, and operations that call CheckInitialized then fail.
void CDeviceType::SetElement(IXMLDOMDocument2* document, IXMLDOMNode* element, IDTMStatus* status)
{
    m_element = element;
    m_document = document;
    m_status = status;
    m_dirty = false;
}

IXMLDOMNodePtr CDeviceType::GetNode() const
{
    CheckInitialized(u"CDeviceType::GetNode", __LINE__);
    IXMLDOMNodePtr copy;
    // VARIANT_TRUE asks for a deep copy with all children. Changes to the returned node do not
    // reach the bound element, unlike changes to the node that GetElement returns.
    Check(m_element->cloneNode(VARIANT_TRUE, &copy));
    return copy;
}

// Copies the references, not the XML: afterwards both objects stand on the same DOM element. A
// SetSubDeviceType on one is seen by the other's getter, but sets the dirty flag of the first
// alone. Use GetNode for an independent copy.
void CDeviceType::CopyTo(CDeviceType& target) const
{
    target.m_element = m_element;
    target.m_document = m_document;
    target.m_status = m_status;
    target.m_dirty = m_dirty;
}

// Compares the two elements only; status and dirty flag play no part. There is no unbound check
// here, so an empty element is handed to the comparer as it is.
bool CDeviceType::IsEqual(const CDeviceType& other) const
{
    return CXMLComparer().IsEqual(m_element, other.m_element);
}

// Returns the live element without the unbound check, so the result is null when nothing is bound.
// Edits made through it bypass m_dirty.
IXMLDOMNodePtr CDeviceType::GetElement() const
{
    return m_element;
}

// ---------------------------------------------------------------------------
// Attribute getters and setters
// ---------------------------------------------------------------------------

_bstr_t CDeviceType::GetVerInfo_Date(bool localized) const
{
    CheckInitialized(u"CDeviceType::GetVerInfo_Date", __LINE__);
    const IXMLDOMNodePtr date = XMLDomCalls::SelectFirst(m_element, u"fdt:VersionInformation/@date");
    // A missing date gives empty text in both modes, before any conversion is tried. A date that
    // is present but unreadable raises DISP_E_TYPEMISMATCH in localized mode, and no handler here
    // stops it.
    if (!date)
        return _bstr_t(u"");
    _variant_t value;
    Check(date->get_nodeValue(&value));
    if (!localized)
        return static_cast<_bstr_t>(value);
    return LocalizedDate(value);
}

_bstr_t CDeviceType::GetVerInfo_Version() const
{
    CheckInitialized(u"CDeviceType::GetVerInfo_Version", __LINE__);
    return CXMLUtilities::GetNodeValue(m_element, u"fdt:VersionInformation/@version", false);
}

_bstr_t CDeviceType::GetVerInfo_Name() const
{
    CheckInitialized(u"CDeviceType::GetVerInfo_Name", __LINE__);
    return CXMLUtilities::GetNodeValue(m_element, u"fdt:VersionInformation/@name", true);
}

_bstr_t CDeviceType::GetVerInfo_Vendor() const
{
    CheckInitialized(u"CDeviceType::GetVerInfo_Vendor", __LINE__);
    return CXMLUtilities::GetNodeValue(m_element, u"fdt:VersionInformation/@vendor", false);
}

_bstr_t CDeviceType::GetDeviceTypeInformation() const
{
    CheckInitialized(u"CDeviceType::GetDeviceTypeInformation", __LINE__);
    return CXMLUtilities::GetNodeValue(m_element, u"@deviceTypeInformation", false);
}

_bstr_t CDeviceType::GetSubDeviceType() const
{
    CheckInitialized(u"CDeviceType::GetSubDeviceType", __LINE__);
    return CXMLUtilities::GetNodeValue(m_element, u"@subDeviceType", false);
}

void CDeviceType::SetSubDeviceType(const _bstr_t& subDeviceType)
{
    CheckInitialized(u"CDeviceType::SetSubDeviceType", __LINE__);
    // Called without a catch set, so a failed write reaches the caller, as it does in
    // SetDeviceTypeId. The setters for dtmDevTypeID, its version and the device-type information
    // run inside the Log handlers instead.
    SetOwnAttribute(u"subDeviceType", subDeviceType);
}

ULONG CDeviceType::GetManufacturerId() const
{
    CheckInitialized(u"CDeviceType::GetManufacturerId", __LINE__);
    return CConversions::to_ulong(CXMLUtilities::GetNodeValue(m_element, u"@manufacturerId", false), 10);
}

ULONG CDeviceType::GetDeviceTypeId() const
{
    CheckInitialized(u"CDeviceType::GetDeviceTypeId", __LINE__);
    return CConversions::to_ulong(CXMLUtilities::GetNodeValue(m_element, u"@deviceTypeId", false), 10);
}

void CDeviceType::SetDeviceTypeId(ULONG deviceTypeId)
{
    CheckInitialized(u"CDeviceType::SetDeviceTypeId", __LINE__);
    SetOwnAttribute(u"deviceTypeId", CConversions::ulong_to_string(deviceTypeId));
}

_bstr_t CDeviceType::GetDeviceTypeInformationPath() const
{
    CheckInitialized(u"CDeviceType::GetDeviceTypeInformationPath", __LINE__);
    return CXMLUtilities::GetNodeValue(m_element, u"@deviceTypeInformationPath", false);
}

_bstr_t CDeviceType::GetDtmDevTypeID() const
{
    CheckInitialized(u"CDeviceType::GetDtmDevTypeID", __LINE__);
    return CXMLUtilities::GetNodeValue(m_element, u"@dtmDevTypeID", false);
}

ULONG CDeviceType::GetDtmDevTypeIDVersion() const
{
    CheckInitialized(u"CDeviceType::GetDtmDevTypeIDVersion", __LINE__);
    return CConversions::to_ulong(CXMLUtilities::GetNodeValue(m_element, u"@dtmDevTypeIDVersion", false), 10);
}

void CDeviceType::SetDtmDevTypeID(const _bstr_t& id)
{
    CheckInitialized(u"CDeviceType::SetDtmDevTypeID", __LINE__);
    // Only the unbound check above reaches the caller; an error while writing ends in the Log
    // handlers. The dirty flag shows the difference, since SetOwnAttribute sets it after the write
    // has succeeded.
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u""), u"", [&] { SetOwnAttribute(u"dtmDevTypeID", id); });
}

void CDeviceType::SetDtmDevTypeIDVersion(LONG version)
{
    CheckInitialized(u"CDeviceType::SetDtmDevTypeIDVersion", __LINE__);
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u""), u"",
                          [&] { SetOwnAttribute(u"dtmDevTypeIDVersion", CConversions::long_to_string(version)); });
}

void CDeviceType::SetDeviceTypeInformationFromString(const _bstr_t& information)
{
    CheckInitialized(u"CDeviceType::SetDeviceTypeInformationFromString", __LINE__);
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u""), u"",
                          [&] { SetOwnAttribute(u"deviceTypeInformation", information); });
}

// ---------------------------------------------------------------------------
// Version and device-type information
// ---------------------------------------------------------------------------

void CDeviceType::SetVersionInfo(const _bstr_t& name, const _bstr_t& vendor, const _bstr_t& version,
                                 const _bstr_t& date)
{
    CheckInitialized(u"CDeviceType::SetVersionInfo", __LINE__);
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDeviceType::SetVersionInfo"), [&] {
        // An existing element is reused, so a second call overwrites the four attributes and does
        // not add another VersionInformation.
        IXMLDOMNodePtr information = XMLDomCalls::SelectFirst(m_element, u"./fdt:VersionInformation");
        if (!information)
        {
            // The empty list says that no other child may stand before VersionInformation, which
            // is the first name in all the ordering lists above.
            CXMLUtilities::InsertChildBefore(m_element,
                                             CreateElement(VersionInformation, u"CDeviceType::SetVersionInfo"), {});
            // The element is looked up again so that the attributes go to the node that really
            // stands in the tree. If it can't be found, the insertion did not take effect, and
            // that is reported as ERR_OUT_OF_MEMORY.
            information = XMLDomCalls::SelectFirst(m_element, u"./fdt:VersionInformation");
            if (!information)
                throw CBaseException(DTM_LOCATION(u"CDeviceType::SetVersionInfo"), ERR_OUT_OF_MEMORY, u"");
        }
        SetAttribute(information, u"name", name);
        SetAttribute(information, u"vendor", vendor);
        SetAttribute(information, u"version", version);
        SetAttribute(information, u"date", date);
        m_dirty = true;
    });
}

void CDeviceType::SetDeviceTypeInformationFromFile(const _bstr_t& path)
{
    CheckInitialized(u"CDeviceType::SetDeviceTypeInformationFromFile", __LINE__);
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u""), u"", [&] {
        // The whole UTF-16 path reaches the system (as UTF-8), so no character
        // of it is lost on the way.
        const HANDLE opened = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // This exception is raised inside the Log handlers, so a missing file is logged with its
        // path and the caller carries on. Neither attribute has been changed by then.
        if (opened == INVALID_HANDLE_VALUE)
            throw CBaseException(DTM_LOCATION(u"CDeviceType::SetDeviceTypeInformationFromFile"), ERR_MISSING_FILE,
                                 path);
        const FileHandle file(opened);
        _bstr_t information;
        // An empty file or a short read leaves the previous information text in place. The path
        // below is still stored in that case, because the two attributes are decided separately.
        if (ReadWindows1252Text(file.get(), information))
            SetOwnAttribute(u"deviceTypeInformation", information);
        // The path attribute is written from FDT 1.2.1 on, where GetFdtVersion gives 1 or more.
        // Without a status the object behaves as for FDT 1.2 and leaves the attribute out.
        if (m_status && m_status->GetFdtVersion() > 0)
            SetOwnAttribute(u"deviceTypeInformationPath", path);
    });
}

// ---------------------------------------------------------------------------
// Bus categories and protocols
// ---------------------------------------------------------------------------

void CDeviceType::AddBusCategory(const _bstr_t& protocolId, const _bstr_t& protocolName,
                                 FdtCommunicationType communicationType)
{
    CheckInitialized(u"CDeviceType::AddBusCategory", __LINE__);
    const IXMLDOMNodePtr categories =
        EnsureContainer(u".//fdt:BusCategories", BusCategories, BeforeBusCategories(), u"CDeviceType::AddBusCategory");
    // The category is built detached and joined to the container as the last step. An error while
    // its attributes or entries are made leaves no half-filled category in the document.
    const IXMLDOMNodePtr category = CreateElement(u"fdt:BusCategory", u"CDeviceType::AddBusCategory");
    SetAttribute(category, u"busCategory", protocolId);
    if (protocolName.length() > 0)
        SetAttribute(category, u"busCategoryName", protocolName);
    const auto addEntry = [&](FdtCommunicationType type) {
        const IXMLDOMNodePtr entry = CreateElement(u"fdt:CommunicationTypeEntry", u"CDeviceType::AddBusCategory");
        SetAttribute(entry, u"communicationType", FdtEnums::CommunicationTypeToString(type));
        CXMLUtilities::AppendChild(category, entry, false, true);
    };
    // The combined value yields two entries, Required first and then Supported, so the category is
    // found by both Extract operations. A value that is none of the three yields no entry, and
    // ExtractRequiredProtocols later counts such a category as required.
    const bool both = communicationType == CommunicationTypeSupportedAndRequired;
    if (both || communicationType == FdtCommunicationType::Required)
        addEntry(FdtCommunicationType::Required);
    if (both || communicationType == FdtCommunicationType::Supported)
        addEntry(FdtCommunicationType::Supported);
    CXMLUtilities::AppendChild(categories, category, false, true);
    m_dirty = true;
}

_bstr_t CDeviceType::ExtractSupportedProtocols() const
{
    CheckInitialized(u"CDeviceType::ExtractSupportedProtocols", __LINE__);
    // The literal must match the text FdtEnums::CommunicationTypeToString gives for Supported,
    // since AddBusCategory writes that text. A category that names no communication type does not
    // match and so is not reported as supported.
    const std::vector<IXMLDOMNodePtr> supported =
        SelectAll(m_element, u".//fdt:BusCategory[fdt:CommunicationTypeEntry/@communicationType='supported']");
    if (supported.empty())
        throw CBaseException(DTM_LOCATION(u"CDeviceType::ExtractSupportedProtocols"), ERR_NO_PROTOCOLS, u"");
    std::u16string categories;
    for (const IXMLDOMNodePtr& category : supported)
        categories += NodeXml(category).view();
    return ProtocolsDocument(categories);
}

_bstr_t CDeviceType::ExtractRequiredProtocols()
{
    CheckInitialized(u"CDeviceType::ExtractRequiredProtocols", __LINE__);
    std::u16string categories;
    // This query has to run before the loop below adds its entries. Run afterwards, it would also
    // find the completed categories, and they would appear in the result twice.
    const std::vector<IXMLDOMNodePtr> required =
        SelectAll(m_element, u".//fdt:BusCategory[fdt:CommunicationTypeEntry/@communicationType='required']");
    for (const IXMLDOMNodePtr& category : required)
        categories += NodeXml(category).view();

    // A category that names no communication type counts as required; it gets
    // the entry that says so, and keeps it.
    const std::vector<IXMLDOMNodePtr> unnamed =
        SelectAll(m_element, u".//fdt:BusCategory[not(fdt:CommunicationTypeEntry)]");
    // These categories follow the ones already marked, whatever their place in the document: with
    // A unnamed and B required, the result is B, A. The loop edits the bound element, which is why
    // this operation is not const. On a second call A carries its entry and is found by the first
    // query.
    for (const IXMLDOMNodePtr& category : unnamed)
    {
        const IXMLDOMNodePtr entry =
            CreateElement(u"fdt:CommunicationTypeEntry", u"CDeviceType::ExtractRequiredProtocols");
        SetAttribute(entry, u"communicationType", FdtEnums::CommunicationTypeToString(FdtCommunicationType::Required));
        CXMLUtilities::InsertChildBefore(category, entry, {});
        // The text is taken after the insertion, so the result contains the new entry too.
        categories += NodeXml(category).view();
    }
    if (required.empty() && unnamed.empty())
        throw CBaseException(DTM_LOCATION(u"CDeviceType::ExtractRequiredProtocols"), ERR_NO_PROTOCOLS, u"");

    const _bstr_t document = ProtocolsDocument(categories);
    // Until here the document was only joined text; this is the first point at which it is
    // examined as a whole.
    GetXMLLoader()->Validate(DTM_LOCATION(u"CDeviceType::ExtractRequiredProtocols"), document, true);
    return document;
}

// ---------------------------------------------------------------------------
// Icons and bitmaps
// ---------------------------------------------------------------------------

void CDeviceType::AddDeviceIcon(FdtDeviceGraphicState state, const _bstr_t& path)
{
    CheckInitialized(u"CDeviceType::AddDeviceIcon", __LINE__);
    if (state == DeviceGraphicStateNone)
    {
        // There is at most one stateless icon made this way: a second call replaces its path. For
        // an icon with a state no such search is made, and a new element is added.
        if (const IXMLDOMNodePtr stateless =
                XMLDomCalls::SelectFirst(m_element, u".//fdt:DeviceIcon[not(@deviceGraphicState)]"))
        {
            SetAttribute(stateless, u"path", path);
            m_dirty = true;
            return;
        }
    }
    const IXMLDOMNodePtr icon = CreateElement(DeviceIcon, u"CDeviceType::AddDeviceIcon");
    // Statelessness is expressed by leaving the attribute out, not by an empty value. The search
    // above depends on that, because it asks for icons that lack the attribute.
    if (state != DeviceGraphicStateNone)
        SetAttribute(icon, u"deviceGraphicState", FdtEnums::DeviceGraphicStateToString(state));
    SetAttribute(icon, u"path", path);
    CXMLUtilities::InsertChildBefore(m_element, icon, BeforeDeviceIcon());
    m_dirty = true;
}

_bstr_t CDeviceType::GetDeviceIcon(FdtDeviceGraphicState state) const
{
    CheckInitialized(u"CDeviceType::GetDeviceIcon", __LINE__);
    _bstr_t path(u"");
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u""), u"", [&] {
        const _bstr_t wanted = FdtEnums::DeviceGraphicStateToString(state); // empty for the stateless icon
        const std::vector<IXMLDOMNodePtr> icons = SelectAll(m_element, u".//fdt:DeviceIcon");
        // A single icon without a state serves any requested state; a single icon with another
        // state gives an empty path. With two or more icons this fallback is gone: given one
        // stateless icon and one for state X, a request for state Y returns empty text.
        if (icons.size() == 1)
        {
            const _bstr_t iconState = AttributeOf(icons[0], u"deviceGraphicState");
            if (iconState.length() == 0 || iconState == wanted)
                path = AttributeOf(icons[0], u"path");
            // Leaves the lambda, not the method; the path found so far is returned at the end.
            return;
        }
        for (const IXMLDOMNodePtr& icon : icons)
        {
            if (AttributeOf(icon, u"deviceGraphicState") == wanted)
            {
                path = AttributeOf(icon, u"path");
                return;
            }
        }
    });
    return path;
}

void CDeviceType::AddDeviceBitmap(FdtDeviceGraphicState state, const _bstr_t& path)
{
    CheckInitialized(u"CDeviceType::AddDeviceBitmap", __LINE__);
    const IXMLDOMNodePtr bitmap = CreateElement(DeviceBitmap, u"CDeviceType::AddDeviceBitmap");
    SetAttribute(bitmap, u"deviceGraphicState", FdtEnums::DeviceGraphicStateToString(state));
    SetAttribute(bitmap, u"path", path);
    CXMLUtilities::InsertChildBefore(m_element, bitmap, BeforeDeviceBitmap());
    m_dirty = true;
}

_bstr_t CDeviceType::GetDeviceBitmap(FdtDeviceGraphicState state) const
{
    CheckInitialized(u"CDeviceType::GetDeviceBitmap", __LINE__);
    _bstr_t path(u"");
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u""), u"", [&] {
        const _bstr_t wanted = FdtEnums::DeviceGraphicStateToString(state);
        for (const IXMLDOMNodePtr& bitmap : SelectAll(m_element, u".//fdt:DeviceBitmap"))
        {
            // There is no fallback for a single bitmap as GetDeviceIcon has for icons: the state
            // text must match exactly. A bitmap without the attribute reads as empty text and so
            // does not serve other states.
            if (AttributeOf(bitmap, u"deviceGraphicState") == wanted)
            {
                path = AttributeOf(bitmap, u"path");
                return;
            }
        }
    });
    return path;
}

// ---------------------------------------------------------------------------
// Documents
// ---------------------------------------------------------------------------

void CDeviceType::AddDtmDocument(FdtDocumentType classification, ULONG languageId, DtmDocumentLocation kind,
                                 const _bstr_t& label, const _bstr_t& location, const _bstr_t& parameters)
{
    CheckInitialized(u"CDeviceType::AddDtmDocument", __LINE__);
    const OLECHAR* locationName = nullptr;
    // There is no default case, so a value outside the enumeration leaves locationName null and is
    // refused below.
    switch (kind)
    {
    case DtmDocumentLocation::File: locationName = u"fdt:DocumentFile"; break;
    case DtmDocumentLocation::Url: locationName = u"fdt:DocumentUrl"; break;
    case DtmDocumentLocation::Program: locationName = u"fdt:DocumentExe"; break;
    }
    if (!locationName)
        _com_issue_error(E_INVALIDARG); // checked before anything is created, so nothing is added

    const IXMLDOMNodePtr document = CreateElement(u"fdt:DtmDocument", u"CDeviceType::AddDtmDocument");
    SetAttribute(document, u"label", label);
    SetAttribute(document, u"documentClassification", FdtEnums::DocumentTypeToString(classification));
    // Language 0 means "no particular language" and is stored by leaving the attribute out.
    // GetDtmDocument treats 0 the same way and then does not filter by language.
    if (languageId != 0)
        SetAttribute(document, u"documentLanguageId", CConversions::ulong_to_string(languageId));
    const IXMLDOMNodePtr place = CreateElement(locationName, u"CDeviceType::AddDtmDocument");
    // File and program locations share the attribute name "file" and differ in their element name
    // alone, so GetDtmDocument tells the kinds apart by element.
    SetAttribute(place, kind == DtmDocumentLocation::Url ? u"url" : u"file", location);
    if (kind == DtmDocumentLocation::Program)
        SetAttribute(place, u"parameters", parameters);
    CXMLUtilities::AppendChild(document, place, false, true);

    // The container is created after the entry is complete. If building the entry fails, the
    // device type is not left with an empty DtmDocuments element.
    const IXMLDOMNodePtr documents =
        EnsureContainer(u".//fdt:DtmDocuments", DtmDocuments, BeforeDtmDocuments(), u"CDeviceType::AddDtmDocument");
    CXMLUtilities::AppendChild(documents, document, false, true);
    m_dirty = true;
}

bool CDeviceType::GetDtmDocument(FdtDocumentType classification, ULONG languageId, DtmDocumentLocation& kind,
                                 _bstr_t& label, _bstr_t& location, _bstr_t& parameters) const
{
    CheckInitialized(u"CDeviceType::GetDtmDocument", __LINE__);
    bool found = false;
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u""), u"", [&] {
        // With classification text T and language 1033 the finished query is
        // .//fdt:DtmDocument[@documentClassification='T' and @documentLanguageId='1033']. With
        // language 0 the second condition is missing and the first document of the classification
        // is taken.
        std::u16string xpath(u".//fdt:DtmDocument[@documentClassification='");
        xpath += FdtEnums::DocumentTypeToString(classification).view();
        xpath += u'\'';
        // The language counts once any document of the device type carries an id, whatever its
        // classification. From then on a document without an id can't match a language other than
        // 0. If no document has an id, the requested language is ignored.
        if (languageId != 0 && XMLDomCalls::SelectFirst(m_element, u".//fdt:DtmDocument[@documentLanguageId]"))
        {
            xpath += u" and @documentLanguageId='";
            xpath += CConversions::ulong_to_string(languageId).view();
            xpath += u'\'';
        }
        xpath += u']';
        const IXMLDOMNodePtr document = XMLDomCalls::SelectFirst(m_element, _bstr_t(xpath.c_str()));
        if (!document)
            return;
        // Written before the location is known, so the label may have changed even though the
        // result is false. Callers should use the outputs after a true result only, and
        // `parameters` only for a program: the other kinds leave it as passed in.
        label = AttributeOf(document, u"label");
        if (const IXMLDOMNodePtr file = XMLDomCalls::SelectFirst(document, u"fdt:DocumentFile"))
        {
            kind = DtmDocumentLocation::File;
            location = AttributeOf(file, u"file");
        }
        else if (const IXMLDOMNodePtr url = XMLDomCalls::SelectFirst(document, u"fdt:DocumentUrl"))
        {
            kind = DtmDocumentLocation::Url;
            location = AttributeOf(url, u"url");
        }
        else if (const IXMLDOMNodePtr program = XMLDomCalls::SelectFirst(document, u"fdt:DocumentExe"))
        {
            kind = DtmDocumentLocation::Program;
            location = AttributeOf(program, u"file");
            parameters = AttributeOf(program, u"parameters");
        }
        else
        {
            // A document entry with none of the three location elements counts as not found, since
            // `found` is set after this chain.
            return;
        }
        found = true;
    });
    return found;
}

// ---------------------------------------------------------------------------
// Data-set formats
// ---------------------------------------------------------------------------

void CDeviceType::AddCurrentDataSetFormat(const _bstr_t& dataSetId, const _bstr_t& description)
{
    CheckInitialized(u"CDeviceType::AddCurrentDataSetFormat", __LINE__);
    IXMLDOMNodePtr formats = XMLDomCalls::SelectFirst(m_element, u".//fdt:DataSetFormats");
    if (formats)
    {
        // An existing Current entry is updated in place, so repeated calls do not pile up entries.
        if (const IXMLDOMNodePtr current = XMLDomCalls::SelectFirst(m_element, u".//fdt:Current"))
        {
            SetAttribute(current, u"dataSetID", dataSetId);
            // Written even when empty, so that an old description does not survive beside the new
            // id. A new entry, further down, has nothing to overwrite and omits an empty
            // description.
            SetAttribute(current, u"description", description);
            m_dirty = true;
            return;
        }
    }
    else
    {
        formats = CreateElement(DataSetFormats, u"CDeviceType::AddCurrentDataSetFormat");
        CXMLUtilities::InsertChildBefore(m_element, formats, BeforeDataSetFormats());
    }
    const IXMLDOMNodePtr current = CreateElement(u"fdt:Current", u"CDeviceType::AddCurrentDataSetFormat");
    SetAttribute(current, u"dataSetID", dataSetId);
    if (description.length() > 0)
        SetAttribute(current, u"description", description);
    CXMLUtilities::AppendChild(formats, current, false, true);
    m_dirty = true;
}

void CDeviceType::AddSupportedDataSetFormat(const _bstr_t& dataSetId, FdtLevelOfSupport level,
                                            const _bstr_t& description)
{
    CheckInitialized(u"CDeviceType::AddSupportedDataSetFormat", __LINE__);
    const IXMLDOMNodePtr formats = XMLDomCalls::SelectFirst(m_element, u".//fdt:DataSetFormats");
    // Supported formats need the container that AddCurrentDataSetFormat creates, so that call
    // comes first. Otherwise the entry is dropped with a log message: no exception is raised and
    // the dirty flag stays as it was.
    if (!formats)
    {
        GetLogger()->Log(LOG_LEVEL_ERROR, u"", DTM_LOCATION(u"CDeviceType::AddSupportedDataSetFormat"),
                         u"You should call CDeviceType::AddCurrentDataSetFormat first.", u"");
        return;
    }
    const IXMLDOMNodePtr supported = CreateElement(u"fdt:Supported", u"CDeviceType::AddSupportedDataSetFormat");
    SetAttribute(supported, u"dataSetID", dataSetId);
    SetAttribute(supported, u"levelOfSupport", FdtEnums::LevelOfSupportToString(level));
    SetAttribute(supported, u"description", description);
    // There is no search for an entry with the same id; adding one id twice gives two Supported
    // elements.
    CXMLUtilities::AppendChild(formats, supported, false, false);
    m_dirty = true;
}

_bstr_t CDeviceType::GetCurrentDataSetFormat() const
{
    CheckInitialized(u"CDeviceType::GetCurrentDataSetFormat", __LINE__);
    _bstr_t id(u"");
    // An error while reading is logged and the id stays empty, so the caller can't tell a failed
    // read from a missing entry.
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u""), u"", [&] {
        id = CXMLUtilities::GetAttributeValue(m_element, u".//fdt:DataSetFormats/fdt:Current", u"dataSetID", false);
    });
    return id;
}

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

void CDeviceType::CheckInitialized(const OLECHAR* operation, int line) const
{
    // Operation and line come from the caller, so the reported location names the operation that
    // was called and not this helper. Only the element is tested; the document is expected to have
    // been set together with it.
    if (!m_element)
        throw CBaseException(FormatLocation(operation, __FILE__, line), ERR_CLASS_NOT_INITIALIZED, u"");
}

IXMLDOMNodePtr CDeviceType::CreateElement(const OLECHAR* qualifiedName, const OLECHAR* operation) const
{
    // The new node belongs to m_document but has no parent yet; it shows up in the XML once the
    // caller inserts it.
    const IXMLDOMNodePtr node = XMLDomCalls::CreateElementNode(m_document, qualifiedName, FdtNamespace);
    if (!node)
        throw CBaseException(DTM_LOCATION(operation), ERR_OUT_OF_MEMORY, u"");
    return node;
}

// `xpath` must find exactly what `qualifiedName` creates. If the two disagree, the lookup after
// the insertion fails and ERR_OUT_OF_MEMORY is raised although an element has been added. Existing
// containers are returned as they are, so their position is not corrected.
IXMLDOMNodePtr CDeviceType::EnsureContainer(const OLECHAR* xpath, const OLECHAR* qualifiedName,
                                            const std::vector<_bstr_t>& precedingNames, const OLECHAR* operation)
{
    if (IXMLDOMNodePtr container = XMLDomCalls::SelectFirst(m_element, xpath))
        return container;
    CXMLUtilities::InsertChildBefore(m_element, CreateElement(qualifiedName, operation), precedingNames);
    IXMLDOMNodePtr container = XMLDomCalls::SelectFirst(m_element, xpath);
    if (!container)
        throw CBaseException(DTM_LOCATION(operation), ERR_OUT_OF_MEMORY, u"");
    return container;
}

// Does not check for a bound element, so public operations call CheckInitialized first. The flag
// is set after the write; a write that throws leaves it unchanged.
void CDeviceType::SetOwnAttribute(const OLECHAR* name, const _bstr_t& value)
{
    SetAttribute(m_element, name, value);
    m_dirty = true;
}
