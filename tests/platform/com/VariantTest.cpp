// VARIANT services and _variant_t: ownership of texts and objects, and the
// conversion rules of VariantChangeType.
#include "platform/com/Variant.h"

#include "platform/com/ComError.h"
#include "platform/com/Utf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// An object that counts its references and can leave IDispatch out. It lives
// on the stack: the test checks the count returns to 1 instead of deleting.
class CountingObject : public IDispatch
{
public:
    // Passing false makes a query for IDispatch fail, which the failing conversion and the
    // throwing extractor below need.
    explicit CountingObject(bool offersDispatch = true) : m_offersDispatch(offersDispatch) {}

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (riid == IID_IUnknown || (m_offersDispatch && riid == IID_IDispatch))
        {
            *object = static_cast<IDispatch*>(this);
            // A successful query hands out a counted reference that the caller must release. The
            // refused path sets the pointer to null and leaves the count alone.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // Checked before the decrement because the count is unsigned: going below 0 would wrap to
        // a huge value.
        EXPECT_GT(m_refs, 0u) << "released more often than referenced";
        return --m_refs;
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

    ULONG Refs() const { return m_refs; }

private:
    ULONG m_refs = 1; // the test's own reference
    bool m_offersDispatch;
};

// Builds the text for failure messages: the type code and, where the value converts to text, that
// text in quotes. LONG 42 gives vt 3 "42", while a value that refuses conversion, such as VT_NULL,
// shows its code alone.
std::string Describe(const VARIANT& v)
{
    std::string text = "vt " + std::to_string(v.vt);
    VARIANT shown;
    VariantInit(&shown);
    if (SUCCEEDED(VariantChangeType(&shown, &v, 0, VT_BSTR)))
    {
        text += " \"" + Utf16ToUtf8(BstrView(shown.bstrVal)) + "\"";
        VariantClear(&shown);
    }
    return text;
}

_variant_t Bstr(const char16_t* text)
{
    return _variant_t(text);
}

// Currency is stored in ten-thousandths, so 125000 units are 12.5.
_variant_t Cy(LONGLONG units)
{
    return _variant_t(CY{units});
}

// The value is magnitude / 10^scale with the sign kept apart, so scale 2, magnitude 150 and
// negative give -1.50. Hi32 stays 0, which limits magnitudes here to 64 bits.
_variant_t Decimal(BYTE scale, ULONGLONG magnitude, bool negative = false)
{
    DECIMAL d{};
    d.scale = scale;
    d.sign = negative ? DECIMAL_NEG : 0;
    d.Lo64 = magnitude;
    return _variant_t(d);
}

/// 2^96 - 1 divided by 10^scale.
_variant_t LargestDecimal(BYTE scale)
{
    DECIMAL d{};
    d.scale = scale;
    d.Hi32 = 0xFFFFFFFFu;
    d.Lo64 = ~ULONGLONG{0};
    return _variant_t(d);
}

// Relabels a double with another type code. That is valid for VT_DATE, whose payload is also a
// double. Do not pass a code that owns something, such as VT_BSTR: the destructor would take the
// bits of the number for a pointer.
_variant_t Typed(VARTYPE vt, double value = 0)
{
    _variant_t v(value);
    v.vt = vt; // VT_DATE, or a code whose value the test does not read
    return v;
}

// Runs one conversion per table row into a destination that already holds a text. A row that
// succeeds must match in type and value; a row that fails must leave that text in place.
TEST(VariantTest, ChangeTypeFollowsTheInvariantRules)
{
    const double inf = std::numeric_limits<double>::infinity();
    LONG referenced = 5;
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_BYREF | VT_I4;
    // The variant holds only the address of a local, so `referenced` has to outlive the table.
    byRef.byref = &referenced;

    struct Case
    {
        const char* what;
        // The C++ type in a row picks the constructor and with it the type code, so LONG{1} and
        // SHORT{1} are different sources. Dropping the braced type could change what a row tests.
        _variant_t source;
        // The requested type. By-reference and array codes are refused as a mismatch, while 15 and
        // a plain VT_VARIANT are refused as bad type codes.
        VARTYPE vt;
        // Overflow means that the source is numeric but does not fit, as with "300" to UI1; NaN to
        // I4 counts as this too. Mismatch means that the source cannot be read as the target at
        // all, as with "12a" to I4.
        HRESULT hr;
        // Left empty in rows that fail, where it is not read.
        _variant_t expected;
    };
    // Ties go to the even neighbour: 2.5 becomes 2, 3.5 becomes 4, and 12.34565 as currency is
    // 123456.5 units and becomes 123456. The range is checked on the rounded value, so
    // 2147483647.5 becomes 2147483648 and overflows LONG. True is -1, which is why it fits I2 but
    // not UI1. I8 10^15 needs 10^19 currency units, more than 64 signed bits hold. Decimal text
    // keeps its scale, -1.50, while currency text drops trailing zeros, 12.5.
    const Case cases[] = {
        // integers and texts
        {"I4 to text", LONG{42}, VT_BSTR, S_OK, Bstr(u"42")},
        {"I4 min to text", LONG{-2147483647 - 1}, VT_BSTR, S_OK, Bstr(u"-2147483648")},
        {"UI8 max to text", ULONGLONG{18446744073709551615u}, VT_BSTR, S_OK, Bstr(u"18446744073709551615")},
        {"text to I4", Bstr(u"-17"), VT_I4, S_OK, LONG{-17}},
        {"text with blanks to I4", Bstr(u" \t42 "), VT_I4, S_OK, LONG{42}},
        {"text to UI1 max", Bstr(u"255"), VT_UI1, S_OK, BYTE{255}},
        {"text 300 to UI1", Bstr(u"300"), VT_UI1, DISP_E_OVERFLOW, {}},
        {"text -1 to UI4", Bstr(u"-1"), VT_UI4, DISP_E_OVERFLOW, {}},
        {"text above I4", Bstr(u"2147483648"), VT_I4, DISP_E_OVERFLOW, {}},
        {"text I8 max", Bstr(u"9223372036854775807"), VT_I8, S_OK, LONGLONG{9223372036854775807}},
        {"text above UI8", Bstr(u"18446744073709551616"), VT_UI8, DISP_E_OVERFLOW, {}},
        {"text abc to I4", Bstr(u"abc"), VT_I4, DISP_E_TYPEMISMATCH, {}},
        {"text 12a to I4", Bstr(u"12a"), VT_I4, DISP_E_TYPEMISMATCH, {}},
        {"real text to I4", Bstr(u"1.5"), VT_I4, DISP_E_TYPEMISMATCH, {}},
        {"empty text to I4", Bstr(u""), VT_I4, DISP_E_TYPEMISMATCH, {}},
        // empty and null
        {"empty to text", _variant_t(), VT_BSTR, S_OK, Bstr(u"")},
        {"empty to I4", _variant_t(), VT_I4, S_OK, LONG{0}},
        {"null to text", Typed(VT_NULL), VT_BSTR, DISP_E_TYPEMISMATCH, {}},
        {"null to I4", Typed(VT_NULL), VT_I4, DISP_E_TYPEMISMATCH, {}},
        {"I4 to null", LONG{1}, VT_NULL, DISP_E_TYPEMISMATCH, {}},
        {"text to empty", Bstr(u""), VT_EMPTY, S_OK, _variant_t()},
        {"I4 to empty", LONG{7}, VT_EMPTY, S_OK, _variant_t()},
        // Booleans
        {"true to text", true, VT_BSTR, S_OK, Bstr(u"-1")},
        {"false to text", false, VT_BSTR, S_OK, Bstr(u"0")},
        {"text -1 to bool", Bstr(u"-1"), VT_BOOL, S_OK, true},
        {"text 0 to bool", Bstr(u"0"), VT_BOOL, S_OK, false},
        {"text True to bool", Bstr(u"True"), VT_BOOL, S_OK, true},
        {"text yes to bool", Bstr(u"yes"), VT_BOOL, DISP_E_TYPEMISMATCH, {}},
        {"I4 2 to bool", LONG{2}, VT_BOOL, S_OK, true},
        {"true to I2", true, VT_I2, S_OK, SHORT{-1}},
        {"true to UI1", true, VT_UI1, DISP_E_OVERFLOW, {}},
        // reals
        {"R8 0.1 to text", 0.1, VT_BSTR, S_OK, Bstr(u"0.1")},
        {"R8 1e20 to text", 1e20, VT_BSTR, S_OK, Bstr(u"1e+20")},
        {"R8 -inf to text", -inf, VT_BSTR, S_OK, Bstr(u"-1.#INF")},
        {"R4 0.1 to text", 0.1f, VT_BSTR, S_OK, Bstr(u"0.1")},
        {"text to R8", Bstr(u" 2.5e-3 "), VT_R8, S_OK, 2.5e-3},
        {"text +.5 to R8", Bstr(u"+.5"), VT_R8, S_OK, 0.5},
        {"text 1.#INF to R8", Bstr(u"1.#INF"), VT_R8, S_OK, inf},
        {"text inf to R8", Bstr(u"inf"), VT_R8, DISP_E_TYPEMISMATCH, {}},
        {"text 1e400 to R8", Bstr(u"1e400"), VT_R8, DISP_E_OVERFLOW, {}},
        {"text 1e-400 to R8", Bstr(u"1e-400"), VT_R8, S_OK, 0.0},
        {"text 3.5e38 to R4", Bstr(u"3.5e38"), VT_R4, DISP_E_OVERFLOW, {}},
        {"text 1e 5 to R8", Bstr(u"1e 5"), VT_R8, DISP_E_TYPEMISMATCH, {}},
        {"R8 2.5 to I4", 2.5, VT_I4, S_OK, LONG{2}},
        {"R8 3.5 to I4", 3.5, VT_I4, S_OK, LONG{4}},
        {"R8 -2.5 to I4", -2.5, VT_I4, S_OK, LONG{-2}},
        {"R8 2.5000000000000004 to I4", 2.5000000000000004, VT_I4, S_OK, LONG{3}},
        {"R8 above I4", 2147483647.5, VT_I4, DISP_E_OVERFLOW, {}},
        {"R8 NaN to I4", std::numeric_limits<double>::quiet_NaN(), VT_I4, DISP_E_OVERFLOW, {}},
        {"R8 2^63 to UI8", 9223372036854775808.0, VT_UI8, S_OK, ULONGLONG{9223372036854775808u}},
        {"R8 2^63 to I8", 9223372036854775808.0, VT_I8, DISP_E_OVERFLOW, {}},
        {"R8 1e300 to R4", 1e300, VT_R4, DISP_E_OVERFLOW, {}},
        // scalar ranges
        {"I4 -1 to UI4", LONG{-1}, VT_UI4, DISP_E_OVERFLOW, {}},
        {"I4 -128 to I1", LONG{-128}, VT_I1, S_OK, static_cast<signed char>(-128)},
        {"I4 -129 to I1", LONG{-129}, VT_I1, DISP_E_OVERFLOW, {}},
        {"UI4 max to I4", ULONG{4294967295u}, VT_I4, DISP_E_OVERFLOW, {}},
        {"I8 min to R8", LONGLONG{-9223372036854775807 - 1}, VT_R8, S_OK, -9223372036854775808.0},
        // currency and decimal
        {"CY to text", Cy(125000), VT_BSTR, S_OK, Bstr(u"12.5")},
        {"negative CY to text", Cy(-5000), VT_BSTR, S_OK, Bstr(u"-0.5")},
        {"text to CY", Bstr(u"12.34565"), VT_CY, S_OK, Cy(123456)},
        {"R8 0.1 to CY", 0.1, VT_CY, S_OK, Cy(1000)},
        {"CY 2.5 to I4", Cy(25000), VT_I4, S_OK, LONG{2}},
        {"I8 above CY", LONGLONG{1000000000000000}, VT_CY, DISP_E_OVERFLOW, {}},
        {"decimal 2.5 to I4", Decimal(1, 25), VT_I4, S_OK, LONG{2}},
        {"R8 -0.1 to decimal", -0.1, VT_DECIMAL, S_OK, Decimal(1, 1, true)},
        {"decimal to R8", Decimal(3, 1234), VT_R8, S_OK, 1.234},
        {"decimal to text", Decimal(2, 150, true), VT_BSTR, S_OK, Bstr(u"-1.50")},
        {"decimal below one to text", Decimal(3, 5), VT_BSTR, S_OK, Bstr(u"0.005")},
        {"largest decimal to text", LargestDecimal(0), VT_BSTR, S_OK, Bstr(u"79228162514264337593543950335")},
        {"text to decimal", Bstr(u" -1.50 "), VT_DECIMAL, S_OK, Decimal(2, 150, true)},
        {"text of largest decimal", Bstr(u"7.9228162514264337593543950335"), VT_DECIMAL, S_OK, LargestDecimal(28)},
        {"text above decimal", Bstr(u"79228162514264337593543950336"), VT_DECIMAL, DISP_E_OVERFLOW, {}},
        {"text with exponent to decimal", Bstr(u"1e5"), VT_DECIMAL, DISP_E_TYPEMISMATCH, {}},
        {"date to text", Typed(VT_DATE, 45000.5), VT_BSTR, DISP_E_TYPEMISMATCH, {}},
        {"text to date", Bstr(u"45000"), VT_DATE, DISP_E_TYPEMISMATCH, {}},
        {"date to R8", Typed(VT_DATE, 45000.5), VT_R8, S_OK, 45000.5},
        {"R8 beyond dates", 3e6, VT_DATE, DISP_E_OVERFLOW, {}},
        // types that never convert
        {"error to I4", _variant_t(LONG{5}, VT_ERROR), VT_I4, DISP_E_TYPEMISMATCH, {}},
        {"by-reference I4 to I4", _variant_t(byRef), VT_I4, DISP_E_TYPEMISMATCH, {}},
        {"I4 to by-reference", LONG{1}, VT_BYREF | VT_I4, DISP_E_TYPEMISMATCH, {}},
        {"I4 to array", LONG{1}, VT_ARRAY | VT_I4, DISP_E_TYPEMISMATCH, {}},
        {"I4 to unknown code", LONG{1}, 15, DISP_E_BADVARTYPE, {}},
        {"I4 to VT_VARIANT", LONG{1}, VT_VARIANT, DISP_E_BADVARTYPE, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starting with a text makes both outcomes visible: success has to replace it, and failure
        // has to keep it.
        _variant_t dest(u"untouched");
        const HRESULT hr = VariantChangeType(&dest, &c.source, 0, c.vt);
        EXPECT_EQ(hr, c.hr);
        // Branches on the expected code, so a conversion that wrongly succeeds is still compared
        // with the untouched text.
        if (SUCCEEDED(c.hr))
            EXPECT_TRUE(dest == c.expected) << Describe(dest) << " instead of " << Describe(c.expected);
        else
            EXPECT_TRUE(dest == Bstr(u"untouched")) << "a failed conversion changed the destination";
    }
}

TEST(VariantTest, EmptyBecomesAnEmptyTextNotANullOne)
{
    _variant_t empty;
    _variant_t text;
    ASSERT_EQ(VariantChangeType(&text, &empty, 0, VT_BSTR), S_OK);
    ASSERT_EQ(text.vt, VT_BSTR);
    // The table cannot show this, because comparing variants treats a null text as equal to an
    // empty one. The pointer itself has to be checked.
    EXPECT_NE(text.bstrVal, nullptr);
    EXPECT_EQ(SysStringLen(text.bstrVal), 0u);
}

TEST(VariantTest, RealsRoundTripThroughText)
{
    // Includes the smallest subnormal, the largest finite double, a value just above 2^53 and
    // negative zero, where too few digits or a lost sign would show.
    const double doubles[] = {
        0.1, 1.0 / 3, -2.5e-300, 5e-324, 1.7976931348623157e308, 123456789.125, 9007199254740994.0, -0.0};
    for (double value : doubles)
    {
        SCOPED_TRACE(value);
        _variant_t v(value);
        v.ChangeType(VT_BSTR);
        v.ChangeType(VT_R8);
        // Compares bytes because == takes -0.0 and 0.0 as equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&v.dblVal, &value, sizeof value), 0) << Describe(v);
    }
    // The text must be made at float precision: 0.1f widened to double would read
    // 0.10000000149011612 instead of 0.1.
    const float floats[] = {0.1f, 3.4028235e38f, 1e-45f, -7.25f};
    for (float value : floats)
    {
        SCOPED_TRACE(value);
        _variant_t v(value);
        v.ChangeType(VT_BSTR);
        v.ChangeType(VT_R4);
        EXPECT_EQ(v.fltVal, value) << Describe(v);
    }
    _variant_t nan(std::numeric_limits<double>::quiet_NaN());
    nan.ChangeType(VT_BSTR);
    nan.ChangeType(VT_R8);
    // NaN is unequal to itself, so the round trip is checked with isnan.
    EXPECT_TRUE(std::isnan(nan.dblVal));
}

TEST(VariantTest, InPlaceConversionKeepsTheValueOnFailure)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = 300;
    // Source and destination are the same variant, so the new value must be complete before the
    // old one is released.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
    ASSERT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(BstrView(v.bstrVal), u"300");

    // 300 is above the UI1 maximum of 255. The text must survive the failure, since the caller has
    // no other copy of it.
    EXPECT_EQ(VariantChangeType(&v, &v, VARIANT_NOVALUEPROP, VT_UI1), DISP_E_OVERFLOW);
    ASSERT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(BstrView(v.bstrVal), u"300");

    // The surviving text is still usable: 300 fits a SHORT.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I2), S_OK);
    EXPECT_EQ(v.vt, VT_I2);
    EXPECT_EQ(v.iVal, 300);
    EXPECT_EQ(VariantClear(&v), S_OK);
}

TEST(VariantTest, ObjectReferencesAreCountedExactlyOnce)
{
    // The count is the test's own reference plus one for each variant or raw pointer that holds
    // the object; the expected numbers below follow from that.
    CountingObject object;
    {
        // The cast selects the IUnknown constructor, which adds a reference by default.
        _variant_t unknown(static_cast<IUnknown*>(&object));
        EXPECT_EQ(object.Refs(), 2u);

        _variant_t copy(unknown);
        _variant_t assigned;
        assigned = copy;
        assigned = assigned; // self-assignment keeps one reference
        // Held by the test, `unknown`, `copy` and `assigned`.
        EXPECT_EQ(object.Refs(), 4u);

        // A move hands the reference over without adding one, so the count stays at 4 and drops
        // only when `moved` is cleared.
        _variant_t moved(std::move(copy));
        EXPECT_EQ(object.Refs(), 4u);
        moved.Clear();
        EXPECT_EQ(object.Refs(), 3u);

        VARIANT raw;
        VariantInit(&raw);
        ASSERT_EQ(VariantCopy(&raw, &unknown), S_OK);
        // Copying a variant onto itself must not release its object before taking the new
        // reference. Only the first copy raises the count, from 3 to 4.
        ASSERT_EQ(VariantCopy(&raw, &raw), S_OK);
        EXPECT_EQ(object.Refs(), 4u);
        _variant_t attached;
        // Attach takes over the reference and leaves `raw` empty, so the object is not released
        // twice.
        attached.Attach(raw);
        EXPECT_EQ(raw.vt, VT_EMPTY);
        EXPECT_EQ(object.Refs(), 4u);
        // Detach returns the reference to a plain VARIANT. That type has no destructor, so
        // VariantClear has to release it.
        VARIANT detached = attached.Detach();
        EXPECT_EQ(VariantClear(&detached), S_OK);
        EXPECT_EQ(object.Refs(), 3u);

        // A change of type in place swaps one reference for another.
        assigned.ChangeType(VT_DISPATCH);
        EXPECT_EQ(assigned.vt, VT_DISPATCH);
        EXPECT_EQ(object.Refs(), 3u);
        assigned.ChangeType(VT_UNKNOWN);
        EXPECT_EQ(object.Refs(), 3u);

        // Objects convert to nothing but objects; the failure keeps the reference.
        EXPECT_EQ(VariantChangeType(&assigned, &assigned, VARIANT_NOVALUEPROP, VT_BSTR), DISP_E_TYPEMISMATCH);
        EXPECT_EQ(assigned.vt, VT_UNKNOWN);
        EXPECT_EQ(object.Refs(), 3u);

        // The extractor hands out a reference of its own.
        IUnknown* extracted = unknown;
        EXPECT_EQ(extracted, static_cast<IUnknown*>(&object));
        EXPECT_EQ(object.Refs(), 4u);
        // Balances the reference that came with the extracted pointer; without it the final count
        // would be 2.
        extracted->Release();

        unknown = _variant_t(LONG{1});
        // Replacing the object by a number released its reference, which leaves the test and
        // `assigned`.
        EXPECT_EQ(object.Refs(), 2u);
    }
    // The variants are destroyed at the end of the block, so only the test's reference remains.
    EXPECT_EQ(object.Refs(), 1u);

    CountingObject plain(false);
    {
        _variant_t unknown(static_cast<IUnknown*>(&plain));
        _variant_t dispatch;
        EXPECT_EQ(VariantChangeType(&dispatch, &unknown, 0, VT_DISPATCH), DISP_E_TYPEMISMATCH);
        EXPECT_EQ(dispatch.vt, VT_EMPTY);
        // The extractor has no result code to return, so a missing interface is reported as an
        // exception.
        EXPECT_THROW(static_cast<void>(static_cast<IDispatch*>(unknown)), _com_error);
        _variant_t adopted(static_cast<IUnknown*>(&plain), false); // takes over the reference added here
        plain.AddRef();
        // Held by the test, `unknown` and `adopted`. Without the AddRef above, the two destructors
        // would take the count from 2 to 0 instead of back to 1.
        EXPECT_EQ(plain.Refs(), 3u);
    }
    EXPECT_EQ(plain.Refs(), 1u);
}

TEST(VariantTest, CopiesKeepNullEmptyAndOddTexts)
{
    struct Case
    {
        const char* what;
        // Ownership passes to `source` in the loop, which frees the text when it is cleared. A row
        // can therefore be used only once.
        BSTR text;
    };
    // Three bytes are one and a half characters. A copy measured in characters would keep 3 / 2 =
    // 1 of them, two bytes, and lose the last byte.
    const Case cases[] = {
        {"null", nullptr},
        {"empty", SysAllocString(u"")},
        {"odd byte count", SysAllocStringByteLen("abc", 3)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VARIANT source;
        VariantInit(&source);
        source.vt = VT_BSTR;
        source.bstrVal = c.text;
        VARIANT copy;
        VariantInit(&copy);
        ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
        EXPECT_EQ(copy.bstrVal == nullptr, c.text == nullptr);
        // Both variants are cleared below, so a shared buffer would be freed twice.
        EXPECT_TRUE(c.text == nullptr || copy.bstrVal != c.text) << "the copy shares the buffer";
        EXPECT_EQ(SysStringByteLen(copy.bstrVal), SysStringByteLen(c.text));
        EXPECT_EQ(VariantClear(&copy), S_OK);
        EXPECT_EQ(VariantClear(&source), S_OK);
    }
}

// Unknown type codes, array codes, null pointers and an unsupported flag each have to come back as
// an error code.
TEST(VariantTest, ServicesRejectBadArguments)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = 15; // no such type
    EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
    // The refused clear leaves the code in place, so the next calls still see the bad type.
    EXPECT_EQ(v.vt, 15);
    VARIANT dest;
    VariantInit(&dest);
    EXPECT_EQ(VariantCopy(&dest, &v), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantChangeType(&dest, &v, 0, VT_I4), DISP_E_BADVARTYPE);
    v.vt = VT_ARRAY | VT_I4;
    // Array codes can be cleared but not copied, unlike code 15, which is refused for both.
    EXPECT_EQ(VariantCopy(&dest, &v), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantClear(&v), S_OK) << "an array owns nothing here";
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
    EXPECT_EQ(VariantCopy(nullptr, &v), E_INVALIDARG);
    EXPECT_EQ(VariantChangeType(&dest, nullptr, 0, VT_I4), E_INVALIDARG);
    // `dest` is empty and an empty value converts to I4, so the flag alone causes this refusal.
    EXPECT_EQ(VariantChangeType(&dest, &dest, 0x02, VT_I4), E_INVALIDARG);
}

TEST(VariantTest, VariantClassConvertsAndThrows)
{
    // The extractors convert by the same rules as VariantChangeType, so a leading blank is
    // accepted here as well.
    EXPECT_EQ(static_cast<LONG>(_variant_t(u" -7")), -7);
    EXPECT_EQ(static_cast<ULONG>(_variant_t(u"4294967295")), 4294967295u);
    EXPECT_EQ(static_cast<BYTE>(_variant_t(LONG{255})), 255);
    EXPECT_FALSE(static_cast<bool>(_variant_t(u"0")));
    EXPECT_DOUBLE_EQ(static_cast<double>(_variant_t(u"1.25")), 1.25);
    EXPECT_EQ(static_cast<_bstr_t>(_variant_t(LONG{-12})), _bstr_t(u"-12"));
    EXPECT_EQ(static_cast<_bstr_t>(_variant_t("\xC3\xA4")), _bstr_t(u"\u00E4")) << "narrow text is UTF-8";

    _variant_t value(u"300");
    // Caught by hand instead of with EXPECT_THROW because the result code inside the exception is
    // checked too.
    try
    {
        value.ChangeType(VT_UI1);
        ADD_FAILURE() << "no exception";
    }
    catch (const _com_error& e)
    {
        EXPECT_EQ(e.Error(), DISP_E_OVERFLOW);
    }
    // A conversion that throws leaves the old value in place.
    EXPECT_TRUE(value == Bstr(u"300"));
    EXPECT_THROW(static_cast<void>(static_cast<LONG>(_variant_t(u"abc"))), _com_error);
    // The type argument may relabel a SHORT as VT_BOOL, as a check below does, but not as a real.
    EXPECT_THROW(_variant_t(SHORT{1}, VT_R8), _com_error);

    const _variant_t source(LONG{9});
    // With a source argument the variant's own old text is dropped and the converted source takes
    // its place: LONG 9 becomes 9.0.
    value.ChangeType(VT_R8, &source);
    EXPECT_TRUE(value == _variant_t(9.0));

    // A nonzero SHORT given as VT_BOOL equals true, although 3 is not the stored form of true, -1.
    EXPECT_TRUE(_variant_t(SHORT{3}, VT_BOOL) == _variant_t(true));
    EXPECT_FALSE(_variant_t(LONG{1}) == _variant_t(SHORT{1})) << "equal values of different types";
    EXPECT_TRUE(_variant_t(static_cast<const OLECHAR*>(nullptr)) == Bstr(u"")) << "null text equals empty";
    // Comparison follows floating-point rules, so two NaN variants are not equal.
    EXPECT_FALSE(_variant_t(std::numeric_limits<double>::quiet_NaN()) ==
                 _variant_t(std::numeric_limits<double>::quiet_NaN()));

    // GetAddress empties the variant before handing out its address, so a call that writes through
    // the pointer cannot overwrite a value that still owns something.
    VARIANT* out = value.GetAddress();
    EXPECT_EQ(out, static_cast<VARIANT*>(&value));
    EXPECT_EQ(value.vt, VT_EMPTY);
}

} // namespace
