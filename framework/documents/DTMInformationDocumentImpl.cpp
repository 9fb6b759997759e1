// The DTM information document over the platform's DOM. Each guarded
// operation runs its body in the rethrow catch set under its own location;
// reads and writes of single attributes go through CXMLUtilities.
#include "framework/documents/DTMInformationDocumentImpl.h"

#include "framework/documents/DeviceType.h"
#include "framework/dtmbase/IDTMStatus.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/Conversions.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/StandardCatchSet.h"
#include "framework/foundation/Translator.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoader.h"
#include "framework/foundation/XMLUtilities.h"

#include "platform/com/Variant.h"

using XMLDomCalls::Check;

namespace {

/// The FdtVersion number from which the frame runs FDT 1.2.1.
constexpr LONG FdtVersion_1_2_1 = 1;

/// The decimal number of the attribute `xpath` selects; missing reads as the
/// empty text, which the conversion refuses.
unsigned int ReadNumber(IXMLDOMDocument2* document, const _bstr_t& xpath)
{
    // Base 10 is explicit, so a text such as "010" reads as ten and not as octal.
    return CConversions::to_ulong(CXMLUtilities::GetNodeValue(document, xpath, false), 10);
}

} // namespace

CDTMInformationDocumentImpl::CDTMInformationDocumentImpl() = default;

CDTMInformationDocumentImpl::~CDTMInformationDocumentImpl() = default;

// The pointer is stored and used by later calls, so the status object must stay alive as long as
// it is set here. SetFdtVersion and GetFdtVersion need it; loading, counting and the other writes
// work without it.
void CDTMInformationDocumentImpl::SetStatus(IDTMStatus* status)
{
    m_status = status;
}

// The caller passes its own location, so the exception names the operation that needed the status
// and not this helper.
IDTMStatus& CDTMInformationDocumentImpl::RequireStatus(const _bstr_t& location) const
{
    if (!m_status)
        throw CBaseException(location, ERR_CLASS_NOT_INITIALIZED, u"");
    return *m_status;
}

// Both loaders call this inside their own guarded body, so a failure passes through this catch set
// first and then through the loader's.
void CDTMInformationDocumentImpl::Translate()
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMInformationDocumentImpl::Translate"),
                              [&] { CTranslator().TranslateAttributeValues(m_document); });
}

void CDTMInformationDocumentImpl::SetFdtVersion(unsigned int major, unsigned int minor, unsigned int release,
                                                unsigned int build)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMInformationDocumentImpl::SetFdtVersion"), [&] {
        // Asked for before the first write, so a missing status leaves the document unchanged.
        IDTMStatus& status = RequireStatus(DTM_LOCATION(u"CDTMInformationDocumentImpl::SetFdtVersion"));
        const _bstr_t element = u"//FDTVersion";
        CXMLUtilities::SetAttributeValue(m_document, element, u"major", CConversions::uint_to_string(major));
        CXMLUtilities::SetAttributeValue(m_document, element, u"minor", CConversions::uint_to_string(minor));
        // The status decides, not the numbers passed in. With a status version of 0, a call with
        // 1, 2, 0, 0 writes major "1" and minor "2" and leaves any release and build of the
        // template as they are; from 1 on, all four are written.
        if (status.GetFdtVersion() >= FdtVersion_1_2_1)
        {
            CXMLUtilities::SetAttributeValue(m_document, element, u"release", CConversions::uint_to_string(release));
            CXMLUtilities::SetAttributeValue(m_document, element, u"build", CConversions::uint_to_string(build));
        }
    });
}

void CDTMInformationDocumentImpl::GetFdtVersion(unsigned int& major, unsigned int& minor, unsigned int& release,
                                                unsigned int& build)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMInformationDocumentImpl::GetFdtVersion"), [&] {
        IDTMStatus& status = RequireStatus(DTM_LOCATION(u"CDTMInformationDocumentImpl::GetFdtVersion"));
        // Read into locals first: if a later attribute is missing or not numeric, the exception
        // leaves before any of the caller's variables has changed.
        const unsigned int readMajor = ReadNumber(m_document, u"//FDTVersion/@major");
        const unsigned int readMinor = ReadNumber(m_document, u"//FDTVersion/@minor");
        unsigned int readRelease = 0;
        unsigned int readBuild = 0;
        if (status.GetFdtVersion() >= FdtVersion_1_2_1)
        {
            readRelease = ReadNumber(m_document, u"//FDTVersion/@release");
            readBuild = ReadNumber(m_document, u"//FDTVersion/@build");
        }
        major = readMajor;
        minor = readMinor;
        release = readRelease;
        build = readBuild;
    });
}

void CDTMInformationDocumentImpl::SetVersionInformation(const _bstr_t& name, const _bstr_t& vendor,
                                                        const _bstr_t& version, const _bstr_t& date)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMInformationDocumentImpl::SetVersionInformation"), [&] {
        // The single slash accepts only a direct child of DtmInfo, so an fdt:VersionInformation
        // nested deeper, such as inside a device type, is not selected by this path.
        const _bstr_t element = u"//DtmInfo/fdt:VersionInformation";
        CXMLUtilities::SetAttributeValue(m_document, element, u"name", name);
        CXMLUtilities::SetAttributeValue(m_document, element, u"vendor", vendor);
        CXMLUtilities::SetAttributeValue(m_document, element, u"version", version);
        CXMLUtilities::SetAttributeValue(m_document, element, u"date", date);
    });
}

// Gives a new element the namespace of the document's root. An element created without it would
// belong to no namespace, and MSXML would write it with an empty xmlns declaration under a root
// that has a default namespace.
IXMLDOMNodePtr CDTMInformationDocumentImpl::CreateRootNamespaceElement(const _bstr_t& name) const
{
    IXMLDOMElementPtr root;
    Check(m_document->get_documentElement(&root));
    _bstr_t namespaceURI;
    Check(root->get_namespaceURI(namespaceURI.GetAddress()));
    return XMLDomCalls::CreateElementNode(m_document, name, namespaceURI);
}

void CDTMInformationDocumentImpl::AddSchemaPath(const _bstr_t& busCategory, const _bstr_t& path)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMInformationDocumentImpl::AddSchemaPath"), [&] {
        // An existing container is reused, so repeated calls gather their paths in one
        // DtmSchemaPaths.
        IXMLDOMNodePtr paths = XMLDomCalls::SelectFirst(m_document, u"//DtmSchemaPaths");
        if (!paths)
        {
            const IXMLDOMNodePtr dtmInfo = XMLDomCalls::SelectFirst(m_document, u"//DtmInfo");
            CXMLUtilities::InsertChildBefore(dtmInfo, CreateRootNamespaceElement(u"DtmSchemaPaths"),
                                             {u"FDTVersion", u"fdt:VersionInformation"});
            // Selected again from the document, so the check below tests what was really inserted.
            // If nothing was, the operation ends with ERR_INVALID_XML_FORMAT instead of going on
            // with a null parent.
            paths = XMLDomCalls::SelectFirst(m_document, u"//DtmSchemaPaths");
            if (!paths)
                throw CBaseException(DTM_LOCATION(u"CDTMInformationDocumentImpl::AddSchemaPath"),
                                     ERR_INVALID_XML_FORMAT, u"");
        }
        const IXMLDOMElementPtr schemaPath = CreateRootNamespaceElement(u"DtmSchemaPath");
        // Qualified names without a namespace: the root's "fdt" declaration
        // binds them when the text is read again.
        Check(schemaPath->setAttribute(_bstr_t(u"fdt:busCategory"), _variant_t(busCategory)));
        // Both attributes are set before the element is attached, so a failure up to here leaves
        // no half-filled path in the list.
        Check(schemaPath->setAttribute(_bstr_t(u"fdt:path"), _variant_t(path)));
        // The new path goes in front of the earlier ones: adding A and then B gives the order B,
        // A.
        CXMLUtilities::AppendChild(paths, schemaPath, false, true);
    });
}

void CDTMInformationDocumentImpl::AddDeviceType(const CDeviceType* deviceType)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMInformationDocumentImpl::AddDeviceType"), [&] {
        if (!deviceType)
            return;
        // A copy is appended, so later changes to the passed device type do not show up here. To
        // edit the listed entry, bind an object to it with GetDeviceType.
        CXMLUtilities::AppendChildAt(m_document, u"//DtmDeviceTypes", deviceType->GetNode(), false, false);
    });
}

_bstr_t CDTMInformationDocumentImpl::GetXML()
{
    // This operation has no catch set around it, so the check throws with its location directly,
    // and errors from reading the text leave as NodeXml raises them.
    if (!m_document)
        throw CBaseException(DTM_LOCATION(u"CDTMInformationDocumentImpl::GetXML"), ERR_CLASS_NOT_INITIALIZED, u"");
    return XMLDomCalls::NodeXml(m_document);
}

void CDTMInformationDocumentImpl::LoadTemplate(const _bstr_t& xml)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMInformationDocumentImpl::LoadTemplate"), [&] {
        // Dropped before loading, so a failed load cannot leave the previous template in place.
        // Pointers handed out earlier by GetDocument still refer to the old document.
        m_document = nullptr;
        GetXMLLoader()->LoadFromString(m_document, xml, false, GetFdtCommonNamespaceManager());
        Translate();
    });
}

void CDTMInformationDocumentImpl::LoadTemplateFromFile(const _bstr_t& filePath)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMInformationDocumentImpl::LoadTemplateFromFile"), [&] {
        // Same order as in LoadTemplate: drop, load, translate. Only the source differs, so a
        // change to one loader usually belongs in the other.
        m_document = nullptr;
        GetXMLLoader()->LoadFromFile(m_document, filePath, false, GetFdtCommonNamespaceManager());
        Translate();
    });
}

// Returns the live document, not a snapshot: edits made through the pointer show up in GetXML and
// in the counts.
IXMLDOMDocument2Ptr CDTMInformationDocumentImpl::GetDocument()
{
    return m_document;
}

// Has no catch set of its own, so each caller guards it and errors carry that caller's location.
int CDTMInformationDocumentImpl::CountDeviceTypes() const
{
    return static_cast<int>(XMLDomCalls::SelectAll(m_document, u"//fdt:DtmDeviceType").size());
}

int CDTMInformationDocumentImpl::GetDeviceTypeCount()
{
    return StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMInformationDocumentImpl::GetDeviceTypeCount"),
                                     [&] { return CountDeviceTypes(); });
}

bool CDTMInformationDocumentImpl::GetDeviceType(int index, CDeviceType* out)
{
    return StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMInformationDocumentImpl::GetDeviceType"), [&] {
        if (!out)
            throw CBaseException(DTM_LOCATION(u"CDTMInformationDocumentImpl::GetDeviceType"), ERR_INVALID_ARGUMENT,
                                 u"");
        // An index out of range is an ordinary false, while a null output raises an exception.
        // With two device types, -1 and 2 both end here before any element is selected.
        if (index < 0 || index >= CountDeviceTypes())
            return false;
        const IXMLDOMNodePtr element = XMLDomCalls::SelectFirst(
            m_document, u"//DtmDeviceTypes/fdt:DtmDeviceType[" + CConversions::int_to_string(index) + u"]");
        // The count covers device types anywhere in the document, but the query above accepts only
        // children of DtmDeviceTypes, so an index can pass the range check and still select
        // nothing.
        if (!element)
            return false;
        // The status is handed on as it stands, without RequireStatus, so it may be null here. The
        // output is touched only at this point, after every check has passed.
        out->SetElement(m_document, element, m_status);
        return true;
    });
}

bool CDTMInformationDocumentImpl::ContainsDeviceType(const CDeviceType* candidate)
{
    // Thrown outside any catch set, so the caller receives this exception exactly as built here.
    if (!candidate)
        throw CBaseException(DTM_LOCATION(u"CDTMInformationDocumentImpl::ContainsDeviceType"), ERR_INVALID_ARGUMENT,
                             u"");
    // Only the count goes through the catch set (a missing document is 549, as
    // for the neighbours); the device types' own errors reach the caller unchanged.
    const int count = StandardCatchSet::Rethrow(
        DTM_HANDLER_LOCATION(u"CDTMInformationDocumentImpl::ContainsDeviceType"), [&] { return CountDeviceTypes(); });
    // One object serves the whole loop and is bound anew to each listed element.
    CDeviceType listed;
    for (int index = 0; index < count; ++index)
    {
        // Its answer is not looked at: a false leaves the previous binding.
        GetDeviceType(index, &listed);
        // Both texts must agree: the same ID under another name is a different device type. The
        // names are read only when the IDs are equal.
        if (listed.GetDtmDevTypeID() == candidate->GetDtmDevTypeID() &&
            listed.GetVerInfo_Name() == candidate->GetVerInfo_Name())
            return true;
    }
    // Also reached with a count of 0, in which case the candidate's ID and name are never read.
    return false;
}
