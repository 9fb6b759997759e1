// The language text table: lookups, edits and the missing-text form, and the
// loaders that fill it from a localisation document or a binary language
// file, all under the table's one recursive lock.
//
// A localisation document lists its languages as language elements (lcid,
// code) below languages, and holds each text as a locale element (code) whose
// parent carries the key. It is parsed by a private loader: the process-wide
// one writes log entries while it holds its own lock, and their error texts
// wait for this table's lock.
// Everything that can fail is read before the table changes.
//
// A binary language file is the LCID (32-bit little-endian) followed by
// records of a key and a text, each a 32-bit count of UTF-16LE code units,
// the units and a 16-bit terminator. Bounds are checked in 64 bits and a
// string is never read beyond its count, so a damaged count cannot reach past
// the buffer; reading stops at the first record that does not fit.
#include "framework/foundation/LanguageSupportImpl.h"

#include "framework/foundation/AutoLock.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/LittleEndian.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/StandardCatchSet.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoaderImpl.h"

#include "platform/win32/CrtText.h"
#include "platform/win32/FileRead.h"
#include "platform/win32/KernelObjects.h"
#include "platform/win32/LastError.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using XMLDomCalls::Check;

/// Closes the handle of an open file when the read is over.
class ScopedFile
{
public:
    explicit ScopedFile(HANDLE handle) : m_handle(handle) {}
    ~ScopedFile() { (void)CloseHandle(m_handle); }
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;

    HANDLE Get() const { return m_handle; }

private:
    const HANDLE m_handle;
};

/// The failure of a file call: the system's last error as the code.
[[noreturn]] void ThrowLastFileError()
{
    throw CBaseException(DTM_LOCATION(u"CLanguageSupportImpl::SetLanguage"), static_cast<WORD>(GetLastError()),
                         _bstr_t());
}

/// The whole content of the file at `path`. Raises the system's error code
/// when the file cannot be opened, sized or read, and 515 for 4 GiB or more.
std::vector<BYTE> ReadWholeFile(const _bstr_t& path)
{
    const HANDLE handle = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        ThrowLastFileError();
    const ScopedFile file(handle);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size))
        ThrowLastFileError();
    if (size.QuadPart >= (LONGLONG{1} << 32))
        throw CBaseException(DTM_LOCATION(u"CLanguageSupportImpl::SetLanguage"), ERR_OUT_OF_MEMORY, _bstr_t());
    std::vector<BYTE> content(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &read, nullptr))
        ThrowLastFileError();
    content.resize(read); // the file may have shrunk since it was sized
    return content;
}

DWORD UInt32At(std::span<const BYTE> bytes, std::uint64_t at)
{
    return static_cast<DWORD>(CLittleEndian::Read(bytes.subspan(at, 4).data(), 4));
}

/// The `count` UTF-16LE code units at `at`, up to the first NUL among them.
_bstr_t TextAt(std::span<const BYTE> bytes, std::uint64_t at, std::uint64_t count)
{
    const std::u16string units = CLittleEndian::ReadUtf16(bytes.subspan(at, 2 * count).data(), count);
    return _bstr_t(std::u16string_view(units).substr(0, units.find(u'\0')));
}

/// An LCID is a decimal number. Anything else is a language no document lists.
void CheckLanguageId(const _bstr_t& languageId, const _bstr_t& location)
{
    const std::u16string_view digits = languageId.view();
    const bool decimal =
        !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
    if (!decimal)
        throw CBaseException(location, ERR_LANGUAGE_NOT_SUPPORTED, languageId);
}

/// The text of the attribute `name` of `element` (no query is built from any
/// data: `name` is one of this file's own); false when the element has none.
bool AttributeText(IXMLDOMNode* element, const _bstr_t& name, _bstr_t& text)
{
    const IXMLDOMNodePtr attribute = XMLDomCalls::SelectFirst(element, name);
    if (!attribute)
        return false;
    text = XMLDomCalls::NodeText(attribute);
    return true;
}

/// The key and text of every locale element of the language `languageId`, in
/// document order; a locale whose parent has no key is left out. 520 with
/// the LCID as details when the document does not list the language.
/// Language and locales are found by comparing attribute values here, never
/// by a query made of the document's or the caller's texts.
std::vector<std::pair<_bstr_t, _bstr_t>> ReadLocalisation(IXMLDOMDocument2* document, const _bstr_t& languageId,
                                                          const _bstr_t& location)
{
    std::optional<_bstr_t> code;
    for (const IXMLDOMNodePtr& language : XMLDomCalls::SelectAll(document, u"//languages/language"))
    {
        _bstr_t lcid;
        _bstr_t languageCode;
        if (AttributeText(language, u"@lcid", lcid) && lcid == languageId &&
            AttributeText(language, u"@code", languageCode))
        {
            code = languageCode;
            break;
        }
    }
    if (!code)
        throw CBaseException(location, ERR_LANGUAGE_NOT_SUPPORTED, languageId);
    std::vector<std::pair<_bstr_t, _bstr_t>> texts;
    for (const IXMLDOMNodePtr& locale : XMLDomCalls::SelectAll(document, u"//locale"))
    {
        _bstr_t localeCode;
        if (!AttributeText(locale, u"@code", localeCode) || localeCode != *code)
            continue;
        const IXMLDOMNodePtr key = XMLDomCalls::SelectFirst(locale, u"../@key");
        if (key)
            texts.emplace_back(XMLDomCalls::NodeText(key), XMLDomCalls::NodeText(locale));
    }
    return texts;
}

} // namespace

CLanguageSupportImpl::CLanguageSupportImpl() : m_missingTextPrefix(u"##")
{
    InitializeCriticalSection(&m_cs);
}

CLanguageSupportImpl::~CLanguageSupportImpl()
{
    DeleteCriticalSection(&m_cs);
}

bool CLanguageSupportImpl::HasText(const _bstr_t& key) const
{
    CAutoLock lock(&m_cs);
    return m_texts.find(key) != m_texts.end();
}

void CLanguageSupportImpl::SetLanguageFromFile(const _bstr_t& path, const _bstr_t& languageId, bool keep)
{
    CAutoLock lock(&m_cs);
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CLanguageSupportImpl::SetLanguageFromFile"), [&] {
        if (path == m_source && languageId == m_languageId)
            return;
        const _bstr_t location = DTM_LOCATION(u"CLanguageSupportImpl::SetLanguage");
        CheckLanguageId(languageId, location);
        CXMLLoaderImpl loader;
        loader.SetResolveExternals(true);
        IXMLDOMDocument2Ptr document;
        loader.LoadFromFile(document, path, false, CNullNamespaceManager());
        ApplyLocalisation(ReadLocalisation(document, languageId, location), languageId, keep);
        m_source = path;
    });
}

void CLanguageSupportImpl::SetLanguageFromBinaryFile(const _bstr_t& path, bool keep)
{
    CAutoLock lock(&m_cs);
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CLanguageSupportImpl::SetLanguageFromBinaryFile"), [&] {
        if (path == m_source)
            return;
        // The table changes only once the whole file is in memory.
        const std::vector<BYTE> content = ReadWholeFile(path);
        if (!keep)
            Clear();
        LoadBinaryRecords(content);
        m_source = path;
    });
}

void CLanguageSupportImpl::LoadBinaryRecords(std::span<const BYTE> bytes)
{
    const std::uint64_t end = bytes.size();
    if (end <= 4)
        return;
    m_languageId = _bstr_t(std::u16string_view(FormatUInt32(UInt32At(bytes, 0))));
    std::uint64_t record = 4;
    while (record < end)
    {
        // Each bound leaves room for at least the first byte of what follows,
        // so a record whose final terminator is missing is not taken.
        if (record + 4 >= end)
            break;
        const std::uint64_t keyLength = UInt32At(bytes, record);
        const std::uint64_t key = record + 4;
        if (key + 2 * keyLength >= end)
            break;
        const std::uint64_t textCount = key + 2 * keyLength + 2;
        if (textCount + 4 >= end)
            break;
        const std::uint64_t textLength = UInt32At(bytes, textCount);
        const std::uint64_t text = textCount + 4;
        if (text + 2 * textLength >= end)
            break;
        AddText(TextAt(bytes, key, keyLength), TextAt(bytes, text, textLength));
        record = text + 2 * textLength + 2;
    }
}

void CLanguageSupportImpl::SetLanguageFromString(const _bstr_t& localisation, const _bstr_t& languageId, bool keep)
{
    CAutoLock lock(&m_cs);
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CLanguageSupportImpl::SetLanguageFromString"), [&] {
        const _bstr_t location = DTM_LOCATION(u"CLanguageSupportImpl::SetLanguageFromString");
        CheckLanguageId(languageId, location);
        CXMLLoaderImpl loader;
        IXMLDOMDocument2Ptr document;
        loader.LoadFromString(document, localisation, false, CNullNamespaceManager());
        ApplyLocalisation(ReadLocalisation(document, languageId, location), languageId, keep);
        m_source = _bstr_t();
    });
}

void CLanguageSupportImpl::ApplyLocalisation(const std::vector<std::pair<_bstr_t, _bstr_t>>& texts,
                                             const _bstr_t& languageId, bool keep)
{
    if (!keep)
        Clear();
    for (const auto& [key, text] : texts)
        AddText(key, text); // a later text of the same key wins
    m_languageId = languageId;
}

_bstr_t CLanguageSupportImpl::GetText(const _bstr_t& key) const
{
    CAutoLock lock(&m_cs);
    const auto found = m_texts.find(key);
    if (found != m_texts.end())
        return found->second;
    return m_missingTextPrefix + key;
}

_bstr_t CLanguageSupportImpl::GetErrorTextKey(WORD code) const
{
    // Reads no state of the table, so it needs no lock.
    std::u16string key(u"ERROR_TEXT_");
    key += FormatInt32(code);
    return _bstr_t(std::u16string_view(key));
}

_bstr_t CLanguageSupportImpl::GetLanguageId() const
{
    CAutoLock lock(&m_cs);
    return m_languageId;
}

void CLanguageSupportImpl::Clear()
{
    CAutoLock lock(&m_cs);
    m_texts.clear();
    m_source = _bstr_t();
    m_languageId = _bstr_t();
}

void CLanguageSupportImpl::SetMissingTextPrefix(const _bstr_t& prefix)
{
    CAutoLock lock(&m_cs);
    m_missingTextPrefix = prefix;
}

void CLanguageSupportImpl::AddText(const _bstr_t& key, const _bstr_t& text)
{
    CAutoLock lock(&m_cs);
    m_texts.insert_or_assign(key, text);
}

bool CLanguageSupportImpl::TryGetText(const _bstr_t& key, _bstr_t& text) const
{
    CAutoLock lock(&m_cs);
    const auto found = m_texts.find(key);
    if (found == m_texts.end())
        return false;
    text = found->second;
    return true;
}

_bstr_t GetLocalizedText(const _bstr_t& key)
{
    return GetLanguageSupport()->GetText(key);
}
