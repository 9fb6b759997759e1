// CDefaultErrorTexts: the built-in English texts of the framework's error codes.
//
// CBaseException::GetErrorText falls back to this table when the current
// language has no text for a code. The one process-wide instance is filled
// with the 74 texts of ErrorCode when the library's process-wide objects are
// built and is read-only afterwards, so it is read without a lock.
//
//   GetDefaultErrorTexts()->GetText(ERR_INVALID_XML_FORMAT);   // "Invalid XML format"
//   GetDefaultErrorTexts()->GetText(2402);                     // "_not_found_"
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

#include <map>

class CDefaultErrorTexts
{
public:
    virtual ~CDefaultErrorTexts() = default;
    /// Stores the text of a code, replacing an earlier one. Not locked: only
    /// for filling the table before it is shared.
    virtual void AddText(WORD code, const _bstr_t& text) = 0;
    /// The stored text, or "_not_found_" when the code has none.
    virtual _bstr_t GetText(WORD code) const = 0;
};

/// An ordered map from code to text, constructed with the 74 texts of ErrorCode.
class CDefaultErrorTextsImpl : public CDefaultErrorTexts
{
public:
    CDefaultErrorTextsImpl();

    void AddText(WORD code, const _bstr_t& text) override;
    _bstr_t GetText(WORD code) const override;

private:
    std::map<WORD, _bstr_t> m_texts;
};

/// The library's one table of default texts; never null. Defined with the
/// other process-wide objects of the library.
CDefaultErrorTexts* GetDefaultErrorTexts();
