// The language text table: lookups, edits and the missing-text form, all
// under the table's one recursive lock. The loaders are filled in with the
// language-loading work; until then they raise 531.
#include "framework/foundation/LanguageSupportImpl.h"

#include "framework/foundation/AutoLock.h"
#include "framework/foundation/BaseException.h"

#include "platform/win32/CrtText.h"

#include <string>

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

void CLanguageSupportImpl::SetLanguageFromFile(const _bstr_t& /*path*/, const _bstr_t& /*languageId*/,
                                               bool /*keep*/)
{
    throw CBaseException(DTM_LOCATION(u"CLanguageSupportImpl::SetLanguageFromFile"), ERR_NOT_SUPPORTED,
                         _bstr_t());
}

void CLanguageSupportImpl::SetLanguageFromBinaryFile(const _bstr_t& /*path*/, bool /*keep*/)
{
    throw CBaseException(DTM_LOCATION(u"CLanguageSupportImpl::SetLanguageFromBinaryFile"), ERR_NOT_SUPPORTED,
                         _bstr_t());
}

void CLanguageSupportImpl::SetLanguageFromString(const _bstr_t& /*localisation*/, const _bstr_t& /*languageId*/,
                                                 bool /*keep*/)
{
    throw CBaseException(DTM_LOCATION(u"CLanguageSupportImpl::SetLanguageFromString"), ERR_NOT_SUPPORTED,
                         _bstr_t());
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
