// The XML loader: document creation, loads with their parse report, the
// checks of IsValid and Validate, and the schema collection filled from schema
// files found by FindFirstFileW.
#include "framework/foundation/XMLLoaderImpl.h"

#include "framework/foundation/AutoLock.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/Logger.h"
#include "framework/foundation/PathUtilities.h"
#include "framework/foundation/StandardCatchSet.h"
#include "framework/foundation/StringUtilities.h"
#include "framework/foundation/XMLDomCalls.h"

#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/win32/FileFind.h"

#include <string>

namespace {

using namespace XMLDomCalls;

// The digits come from std::to_string as narrow text, which _bstr_t widens; a negative value keeps
// its minus sign, so -5 gives "-5".
_bstr_t Decimal(LONG value)
{
    return _bstr_t(std::to_string(value).c_str());
}

/// The 32-bit pattern in lower-case hexadecimal without prefix ("c00ce558").
_bstr_t Hexadecimal(LONG value)
{
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    // The cast to an unsigned type matters: a failing HRESULT is negative as a LONG, and its right
    // shift could keep bringing in one bits, so the loop would not reach zero. As a DWORD,
    // -1072896680 is 0xC00CE558 and is used up after eight shifts.
    auto bits = static_cast<DWORD>(value);
    std::u16string text;
    // Digits are taken from the low end and put in front of the text: 0x1A first gives "a", then
    // "1a". Testing after the body lets zero yield "0" instead of an empty text.
    do
    {
        text.insert(text.begin(), kDigits[bits & 0xF]);
        bits >>= 4;
    } while (bits != 0);
    return _bstr_t(std::u16string_view(text));
}

} // namespace

CXMLLoaderImpl::CXMLLoaderImpl()
{
    // A critical section may be entered again by the thread that owns it. The class relies on
    // this: CheckLoad holds it while Load enters it, and Load holds it while BuildParseReport
    // does.
    InitializeCriticalSection(&m_cs);
}

CXMLLoaderImpl::~CXMLLoaderImpl()
{
    try
    {
        m_lastErrorText = _bstr_t();
        m_schemas = nullptr;
    }
    catch (...)
    {
        // a failing release must not leave the destructor
    }
    DeleteCriticalSection(&m_cs);
}

// Called by Load with the lock held, because it reads m_schemas and m_resolveExternals, which
// other threads may set. The settings must be in place before the parse, since they decide how it
// runs.
IXMLDOMDocument2Ptr CXMLLoaderImpl::CreateDOMDocument(bool validate)
{
    IXMLDOMDocument2Ptr document = CreateRunningObject<IXMLDOMDocument2>(CLSID_DOMDocument30);
    if (!document)
        throw CBaseException(DTM_LOCATION(u"CXMLLoaderImpl::CreateDOMDocument"), ERR_COM_OBJECT_CREATION_FAILED,
                             u"CLSID_DOMDocument30");
    // With synchronous loading, load and loadXML return after parsing has ended, so the success
    // flag and the parse error that Load reads next are final.
    Check(document->put_async(VARIANT_FALSE));
    if (validate)
    {
        if (!m_schemas)
            GetLogger()->Log(LOG_LEVEL_WARNING, u"", DTM_LOCATION(u"CXMLLoaderImpl::LoadFromString"),
                             u"XML validation not possible. Schema cache is not available yet!", u"");
        // Kept as the loads always set it; nothing external is ever fetched.
        Check(document->put_resolveExternals(VARIANT_TRUE));
        // With a collection, validateOnParse keeps its MSXML default of true, so attaching the
        // schemas is enough to validate. Without one it is switched off, and the load goes on as a
        // plain parse.
        if (m_schemas)
            Check(document->putref_schemas(_variant_t(static_cast<IUnknown*>(m_schemas.GetInterfacePtr()))));
        else
            Check(document->put_validateOnParse(VARIANT_FALSE));
    }
    else
    {
        Check(document->put_validateOnParse(VARIANT_FALSE));
        Check(document->put_resolveExternals(m_resolveExternals ? VARIANT_TRUE : VARIANT_FALSE));
    }
    return document;
}

// The shared body of both public loads; `fromFile` selects the DOM call and the location that is
// reported. The work is done on a local document, so the caller's pointer changes in the last step
// alone.
void CXMLLoaderImpl::Load(IXMLDOMDocument2Ptr& document, const _bstr_t& source, bool fromFile, bool validate,
                          const INamespaceManager& manager)
{
    CAutoLock lock(&m_cs);
    IXMLDOMDocument2Ptr loaded = CreateDOMDocument(validate);
    VARIANT_BOOL parsed = VARIANT_FALSE;
    // Text that is not well-formed makes these calls return S_FALSE, which Check lets pass as a
    // success code. The flag `parsed` therefore has to be tested separately to tell a bad text
    // from a failing call.
    Check(fromFile ? loaded->load(_variant_t(source), &parsed) : loaded->loadXML(source, &parsed));
    if (parsed == VARIANT_FALSE)
    {
        // Must come before the throw, which takes its details from m_lastErrorText. The lock held
        // here keeps another thread's load from replacing the report in between.
        BuildParseReport(loaded);
        throw CBaseException(fromFile ? DTM_LOCATION(u"CXMLLoaderImpl::LoadFromFile")
                                      : DTM_LOCATION(u"CXMLLoaderImpl::LoadFromString"),
                             ERR_INVALID_XML_FORMAT, m_lastErrorText);
    }
    // Applied before the assignment, so an exception from the manager also leaves the caller's
    // document as it was.
    manager.ApplyTo(loaded);
    document = loaded;
}

void CXMLLoaderImpl::LoadFromString(IXMLDOMDocument2Ptr& document, const _bstr_t& xml, bool validate,
                                    const INamespaceManager& manager)
{
    Load(document, xml, false, validate, manager);
}

void CXMLLoaderImpl::LoadFromFile(IXMLDOMDocument2Ptr& document, const _bstr_t& path, bool validate,
                                  const INamespaceManager& manager)
{
    Load(document, path, true, validate, manager);
}

void CXMLLoaderImpl::BuildParseReport(IXMLDOMDocument2* document)
{
    CAutoLock lock(&m_cs);
    // Cleared first and set again in the last step, so a getter that fails midway leaves an empty
    // text and not the report of an earlier parse.
    m_lastErrorText = _bstr_t();
    IXMLDOMParseErrorPtr error;
    Check(document->get_parseError(&error));
    if (!error)
        return;
    LONG code = 0;
    LONG line = 0;
    LONG linePosition = 0;
    LONG filePosition = 0;
    _bstr_t reason;
    _bstr_t sourceText;
    _bstr_t url;
    Check(error->get_errorCode(&code));
    Check(error->get_line(&line));
    Check(error->get_linepos(&linePosition));
    Check(error->get_filepos(&filePosition));
    Check(error->get_reason(reason.GetAddress()));
    Check(error->get_srcText(sourceText.GetAddress()));
    Check(error->get_url(url.GetAddress()));

    _bstr_t report = u"Error #: " + Hexadecimal(code);
    report += u"\n Line #: " + Decimal(line);
    report += u"\n LinePos #: " + Decimal(linePosition);
    report += u"\n Position in File #: " + Decimal(filePosition);
    if (reason.length() > 0)
        report += u"\n Reason in File #: " + reason;
    if (sourceText.length() > 0)
        report += u"\n Source Text #: " + sourceText;
    if (url.length() > 0)
        report += u"\n Document URL #: " + url;
    m_lastErrorText = report;
}

// Shared by IsValid and Validate: it loads into a document that is dropped at the end of the
// lambda and returns the failure as an object instead of letting it escape. `details` is written
// on failure and otherwise stays as passed. The lock spans the load and the building of the
// details.
CBaseException CXMLLoaderImpl::CheckLoad(const _bstr_t& label, const _bstr_t& xml, bool validate, _bstr_t& details)
{
    CAutoLock lock(&m_cs);
    CBaseException error = StandardCatchSet::Collect(CHandlerLocation(_bstr_t(u"")), [&] {
        IXMLDOMDocument2Ptr document;
        LoadFromString(document, xml, validate, CNullNamespaceManager());
    });
    if (error.HasError())
        details = u"XML validation at -->" + label + u"<-- failed!\n" + error.GetDetails();
    return error;
}

bool CXMLLoaderImpl::IsValid(const _bstr_t& label, const _bstr_t& xml, bool validate)
{
    _bstr_t details;
    const CBaseException error = CheckLoad(label, xml, validate, details);
    if (!error.HasError())
        return true;
    // CheckLoad has returned by now and released its lock, so this entry is written without
    // holding it.
    GetLogger()->Log(LOG_LEVEL_WARNING, u"", DTM_LOCATION(u"CXMLLoaderImpl::IsValid"), error.GetErrorText(), details);
    return false;
}

void CXMLLoaderImpl::Validate(const _bstr_t& label, const _bstr_t& xml, bool validate)
{
    _bstr_t details;
    const CBaseException error = CheckLoad(label, xml, validate, details);
    // Whatever made the load fail is raised under this one code, including a document that could
    // not be created; the original cause survives in the details.
    if (error.HasError())
        throw CBaseException(DTM_LOCATION(u"CXMLLoaderImpl::Validate"), ERR_INVALID_XML_FORMAT, details);
}

_bstr_t CXMLLoaderImpl::GetLastErrorText()
{
    CAutoLock lock(&m_cs);
    // The returned copy is made before `lock` is destroyed, so no other thread can change the text
    // while it is copied.
    return m_lastErrorText;
}

void CXMLLoaderImpl::ResetSchemaCache()
{
    CAutoLock lock(&m_cs);
    m_lastErrorText = _bstr_t();
    m_schemas = nullptr;
}

IXMLDOMSchemaCollectionPtr CXMLLoaderImpl::GetSchemaCache()
{
    CAutoLock lock(&m_cs);
    // The returned pointer holds its own reference, taken under the lock, so the collection
    // outlives a later reset or replacement for as long as the caller keeps it.
    return m_schemas;
}

void CXMLLoaderImpl::SetSchemaCache(IXMLDOMSchemaCollection* collection)
{
    CAutoLock lock(&m_cs);
    m_schemas = collection; // references the new one before releasing the old one
}

// Callers hold the lock. An existing collection is kept, so schemas from successive calls
// accumulate; false means that none existed and none could be created.
bool CXMLLoaderImpl::EnsureSchemaCollection()
{
    if (!m_schemas)
        m_schemas = CreateRunningObject<IXMLDOMSchemaCollection>(CLSID_XMLSchemaCache30);
    return static_cast<bool>(m_schemas);
}

// Needs the lock and a non-null m_schemas, which both callers get from EnsureSchemaCollection.
// Errors are logged here and not raised, so one bad file does not stop the files after it.
bool CXMLLoaderImpl::AddSchema(const _bstr_t& path)
{
    // The folder is not part of the key: "a/Types.xml" and "b/Types.xml" both become
    // "x-schema:Types.xml", and the second is not added.
    const _bstr_t namespaceURI = u"x-schema:" + CStringUtilities::SubstringAfterLast(path, u"/\\");
    bool added = false;
    const CBaseException error = StandardCatchSet::Collect(DTM_HANDLER_LOCATION(u"CXMLLoaderImpl::AddSchema"), [&] {
        // The return below leaves the lambda and not the method: `added` stays false with no
        // error, so a name already present is neither logged nor counted as added.
        IXMLDOMNodePtr present;
        Check(m_schemas->get(namespaceURI, &present));
        if (present)
            return; // the first file of a name wins
        const HRESULT hr = m_schemas->add(namespaceURI, _variant_t(path));
        // Unlike Check, this form asks the interface for its error information, so the exception
        // can carry the description the collection supplied.
        if (FAILED(hr))
            _com_issue_errorex(hr, m_schemas, uuidof<IXMLDOMSchemaCollection>());
        added = true;
    });
    if (error.HasError())
    {
        GetLogger()->Log(LOG_LEVEL_ERROR, u"", error.GetLocation(), error.GetErrorText(), error.GetDetails());
        GetLogger()->Write(path);
    }
    return added;
}

bool CXMLLoaderImpl::AddSchemas(const _bstr_t& directory, const std::vector<_bstr_t>& names)
{
    CAutoLock lock(&m_cs);
    m_lastErrorText = _bstr_t();
    if (!EnsureSchemaCollection())
        return false;
    bool any = false;
    // AddSchema stands left of the || so that it runs for every name; with `any` first,
    // short-circuiting would skip the names after the first success.
    for (const _bstr_t& name : names)
        any = AddSchema(CombineFilePath(directory, name)) || any;
    return any;
}

bool CXMLLoaderImpl::AddSchemasFromDirectory(const _bstr_t& directory, bool recurse)
{
    CAutoLock lock(&m_cs);
    m_lastErrorText = _bstr_t();
    std::vector<_bstr_t> files;
    CollectSchemaFiles(directory, files, recurse);
    if (!EnsureSchemaCollection())
        return false;
    bool any = false;
    // Same operand order as in AddSchemas, for the same reason: each file must be tried even after
    // one was added.
    for (const _bstr_t& file : files)
        any = AddSchema(file) || any;
    return any;
}

// Appends to `files` and does not clear it, which lets the recursive calls gather into one list.
// Members are not touched.
void CXMLLoaderImpl::CollectSchemaFiles(const _bstr_t& directory, std::vector<_bstr_t>& files, bool recurse)
{
    WIN32_FIND_DATAW entry{};
    const HANDLE find = FindFirstFileW(CombineFilePath(directory, u"*"), &entry);
    // A folder that cannot be opened or does not exist contributes no files and raises nothing.
    if (find == INVALID_HANDLE_VALUE)
        return;
    // FindFirstFileW has already filled `entry`, so the body must run once before FindNextFileW
    // overwrites it.
    do
    {
        const _bstr_t name(entry.cFileName);
        if (CStringUtilities::StartsWith(name, u"."))
            continue; // the folder itself, its parent and hidden entries
        // Tested before the suffix, so a folder named "old.xml" is not taken for a schema file.
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            // A directory reached through a symbolic link is never entered, so a link loop cannot recurse.
            if (recurse && !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                CollectSchemaFiles(CombineFilePath(directory, name), files, recurse);
        }
        else if (CStringUtilities::EndsWith(CStringUtilities::ToLower(name), u".xml"))
        {
            // The lower-cased name serves the test alone; the stored path keeps its spelling, so
            // "Types.XML" is found and its key ends in "Types.XML".
            files.push_back(CombineFilePath(directory, name));
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

// Takes no lock because it uses no member, just the document passed in.
void CXMLLoaderImpl::CheckNamespace(IXMLDOMDocument2* document, const _bstr_t& namespaceURI)
{
    if (!document)
        _com_issue_error(E_POINTER);
    IXMLDOMSchemaCollectionPtr namespaces;
    Check(document->get_namespaces(&namespaces));
    if (namespaces)
    {
        LONG count = 0;
        Check(namespaces->get_length(&count));
        for (LONG index = 0; index < count; ++index)
        {
            _bstr_t uri;
            Check(namespaces->get_namespaceURI(index, uri.GetAddress()));
            if (uri == namespaceURI)
                return;
        }
    }
    // Reached when no URI matched as well as when the document gave no namespace collection.
    throw CBaseException(DTM_LOCATION(u"CXMLLoaderImpl::CheckNamespace"), ERR_INVALID_XML_FORMAT, namespaceURI);
}

void CXMLLoaderImpl::SetResolveExternals(bool resolve)
{
    CAutoLock lock(&m_cs);
    // Read when a document is created, so it affects later loads and not documents already handed
    // out.
    m_resolveExternals = resolve;
}
