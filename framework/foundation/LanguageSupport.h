// CLanguageSupport: the process-wide table of texts in the user's language.
//
// Function names, document labels and error texts come from one table of
// key -> text for the current language, filled by the loaders from a
// localisation document or a binary language file and emptied when the last
// DTM instance of the process ends. Lookups never fail: a key without a text
// is shown as the missing-text prefix ("##" by default) followed by the key.
// Every operation is serialised by the table's own recursive lock, so lookups
// may run on any thread while another loads or clears the table.
//
//   GetLanguageSupport()->SetLanguageFromString(localisation, u"1033", false);
//   _bstr_t label = GetLocalizedText(u"IDS_DEVICE_NAME");   // "##IDS_DEVICE_NAME" if missing
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

class CLanguageSupport
{
public:
    virtual ~CLanguageSupport() = default;

    virtual bool HasText(const _bstr_t& key) const = 0;
    /// Loads the texts of `languageId` (an LCID in decimal) from a localisation
    /// XML file; `keep` false clears the table first. Does nothing when path
    /// and id equal the current source and language id. Raises CBaseException.
    virtual void SetLanguageFromFile(const _bstr_t& path, const _bstr_t& languageId, bool keep) = 0;
    /// Loads a binary language file; does nothing when the path equals the
    /// current source. Raises CBaseException.
    virtual void SetLanguageFromBinaryFile(const _bstr_t& path, bool keep) = 0;
    /// Loads the texts of `languageId` from a localisation XML text; the source
    /// becomes empty. Raises CBaseException (520 for a language the text does
    /// not list).
    virtual void SetLanguageFromString(const _bstr_t& localisation, const _bstr_t& languageId, bool keep) = 0;
    /// The key's text, or the missing-text prefix followed by the key.
    virtual _bstr_t GetText(const _bstr_t& key) const = 0;
    /// "ERROR_TEXT_" followed by the code in decimal.
    virtual _bstr_t GetErrorTextKey(WORD code) const = 0;
    /// The LCID of the texts loaded last as decimal text; empty when none.
    virtual _bstr_t GetLanguageId() const = 0;
    /// Empties the texts, the source and the language id.
    virtual void Clear() = 0;
    virtual void SetMissingTextPrefix(const _bstr_t& prefix) = 0;
    /// Stores the text of a key (keys compare exactly), replacing an earlier one.
    virtual void AddText(const _bstr_t& key, const _bstr_t& text) = 0;
    /// HasText and GetText in one locked step: true and the text in `text`
    /// when the key has one; false and `text` unchanged otherwise.
    virtual bool TryGetText(const _bstr_t& key, _bstr_t& text) const = 0;
};

/// The library's one language support; never null. Defined with the other
/// process-wide objects of the library.
CLanguageSupport* GetLanguageSupport();

/// GetLanguageSupport()->GetText(key).
_bstr_t GetLocalizedText(const _bstr_t& key);
