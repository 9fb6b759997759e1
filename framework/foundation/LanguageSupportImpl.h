// CLanguageSupportImpl: the language text table behind GetLanguageSupport().
//
// One ordered map from key to text for the current language, with the path it
// was loaded from, the language id and the missing-text prefix. One recursive
// critical section guards all of them: every operation takes it, and the
// loaders hold it for the whole load while they clear and add texts, so a
// lookup never sees a half-loaded table and a copied text stays valid after a
// later Clear.
#pragma once

#include "framework/foundation/LanguageSupport.h"

#include "platform/com/Bstr.h"
#include "platform/win32/CriticalSection.h"

#include <map>
#include <span>
#include <utility>
#include <vector>

/// Shared by every thread of the process; not copyable.
class CLanguageSupportImpl : public CLanguageSupport
{
public:
    /// Empty table, empty source and language id, prefix "##".
    CLanguageSupportImpl();
    CLanguageSupportImpl(const CLanguageSupportImpl&) = delete;
    CLanguageSupportImpl& operator=(const CLanguageSupportImpl&) = delete;
    ~CLanguageSupportImpl() override;

    bool HasText(const _bstr_t& key) const override;
    void SetLanguageFromFile(const _bstr_t& path, const _bstr_t& languageId, bool keep) override;
    void SetLanguageFromBinaryFile(const _bstr_t& path, bool keep) override;
    void SetLanguageFromString(const _bstr_t& localisation, const _bstr_t& languageId, bool keep) override;
    _bstr_t GetText(const _bstr_t& key) const override;
    _bstr_t GetErrorTextKey(WORD code) const override;
    _bstr_t GetLanguageId() const override;
    void Clear() override;
    void SetMissingTextPrefix(const _bstr_t& prefix) override;
    void AddText(const _bstr_t& key, const _bstr_t& text) override;
    bool TryGetText(const _bstr_t& key, _bstr_t& text) const override;

private:
    /// Stores the texts read from a localisation document (after clearing the
    /// table unless `keep`) and makes `languageId` current. Under m_cs.
    void ApplyLocalisation(const std::vector<std::pair<_bstr_t, _bstr_t>>& texts, const _bstr_t& languageId, bool keep);
    /// Sets the language id and adds the texts of a binary language file's
    /// content; stops at the first record that does not fit. Under m_cs.
    void LoadBinaryRecords(std::span<const BYTE> bytes);

    _bstr_t m_source;                   // guarded by m_cs
    _bstr_t m_languageId;               // guarded by m_cs
    std::map<_bstr_t, _bstr_t> m_texts; // guarded by m_cs
    _bstr_t m_missingTextPrefix;        // guarded by m_cs
    mutable CRITICAL_SECTION m_cs;
};
