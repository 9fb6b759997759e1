// Fuzz target: VariantChangeType from text, the conversion through which
// attribute values, persisted text records and user-interface answers become
// numbers, truth values, currencies, decimals and dates.
//
// Promises checked: a text converts to a type or fails with one of the
// documented codes and leaves the destination as it was; a value that came
// from text (dates excepted, which have no text form) converts to a text that
// converts back to the same value, and that text is its own text again.
#include "FuzzSupport.h"

#include "platform/com/Variant.h"

#include <bit>
#include <cmath>

namespace {

constexpr VARTYPE kTypes[] = {VT_I1,  VT_UI1,  VT_I2, VT_UI2, VT_I4, VT_UI4,  VT_I8,      VT_UI8,
                              VT_INT, VT_UINT, VT_R4, VT_R8,  VT_CY, VT_BOOL, VT_DECIMAL, VT_DATE};

/// Same type and the same value; reals by their bits, so that -0 differs from 0,
/// except that every NaN is the one "1.#QNAN".
bool SameValue(const VARIANT& a, const VARIANT& b)
{
    if (a.vt != b.vt)
        return false;
    if (a.vt == VT_R4)
        return (std::isnan(a.fltVal) && std::isnan(b.fltVal)) ||
               std::bit_cast<std::uint32_t>(a.fltVal) == std::bit_cast<std::uint32_t>(b.fltVal);
    if (a.vt == VT_R8)
        return (std::isnan(a.dblVal) && std::isnan(b.dblVal)) ||
               std::bit_cast<std::uint64_t>(a.dblVal) == std::bit_cast<std::uint64_t>(b.dblVal);
    return _variant_t(a) == b;
}

HRESULT ToText(const VARIANT& value, _variant_t& text)
{
    return VariantChangeType(&text, &value, 0, VT_BSTR);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const _variant_t text(_bstr_t(fuzz::TextOf(data, size)));
    for (VARTYPE vt : kTypes)
    {
        _variant_t value(static_cast<LONG>(12345));
        const HRESULT hr = VariantChangeType(&value, &text, 0, vt);
        if (FAILED(hr))
        {
            FUZZ_CHECK(hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW, "a text fails to convert with another code");
            FUZZ_CHECK(value.vt == VT_I4 && value.lVal == 12345, "a failed conversion changes the destination");
            continue;
        }
        FUZZ_CHECK(value.vt == vt, "a text converts to another type");
        if (vt == VT_DATE)
            continue;

        _variant_t written;
        FUZZ_CHECK(SUCCEEDED(ToText(value, written)), "a value from text has no text");
        _variant_t reread;
        FUZZ_CHECK_TEXT(SUCCEEDED(VariantChangeType(&reread, &written, 0, vt)), "a value's text does not convert back",
                        BstrView(written.bstrVal));
        FUZZ_CHECK_TEXT(SameValue(reread, value), "a value's text converts back to another value",
                        BstrView(written.bstrVal));
        _variant_t again;
        FUZZ_CHECK(SUCCEEDED(ToText(reread, again)), "a value from text has no text");
        FUZZ_CHECK_TEXT(BstrView(again.bstrVal) == BstrView(written.bstrVal), "a value's text is not its own text",
                        BstrView(written.bstrVal));
    }
    return 0;
}
