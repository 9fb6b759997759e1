// Fuzz target: the localisation document loader
// (CLanguageSupportImpl::SetLanguageFromString).
//
// Input: the localisation document, then (after a line "--") the language id
// asked for. Promises checked: a load fails only with CBaseException and then
// changes nothing in the table; a load that succeeds makes the id current.
#include "FuzzSupport.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/LanguageSupportImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::u16string input = fuzz::TextOf(data, size);
    const auto parts = fuzz::SplitParts<char16_t>(input, 2);
    const _bstr_t languageId(parts[1]);

    CLanguageSupportImpl table;
    const _bstr_t marker(u"IDS_FUZZ_MARKER");
    table.AddText(marker, u"kept");
    try
    {
        table.SetLanguageFromString(_bstr_t(parts[0]), languageId, false);
    }
    catch (const CBaseException&)
    {
        _bstr_t text;
        FUZZ_CHECK(table.TryGetText(marker, text) && text == _bstr_t(u"kept"), "a failed load changes the table");
        FUZZ_CHECK(table.GetLanguageId().length() == 0, "a failed load changes the language id");
        return 0;
    }
    FUZZ_CHECK(table.GetLanguageId() == languageId, "a loaded language is not the current one");
    return 0;
}
