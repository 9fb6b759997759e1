// Creation of the platform's built-in classes, CLSID texts and task memory.
//
// Classes are looked up in the built-in table only; no class here supports
// aggregation and none has a ProgID. Unknown classes, ProgIDs and CLSIDs get
// the answers the class registry of installed libraries will give once it
// is consulted at the marked places.
#include "platform/com/Activation.h"

#include "platform/com/BuiltInClasses.h"

#include <cstdlib>

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // Every class lives in process: a context without in-process servers finds none.
    if (!(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    if (const BuiltInClass* builtIn = FindBuiltInClass(clsid)) {
        HRESULT hr = builtIn->create(riid, object);
        if (FAILED(hr))
            *object = nullptr;
        return hr;
    }
    // The class registry of installed libraries answers here.
    return REGDB_E_CLASSNOTREG;
}

HRESULT OleRun(IUnknown* object)
{
    return object ? S_OK : E_INVALIDARG;
}

HRESULT ProgIDFromCLSID(REFCLSID, LPOLESTR* progId)
{
    if (!progId)
        return E_INVALIDARG;
    *progId = nullptr;
    // The class registry of installed libraries answers here.
    return REGDB_E_CLASSNOTREG;
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid)
{
    if (!progId || !clsid)
        return E_INVALIDARG;
    *clsid = CLSID_NULL;
    // The class registry of installed libraries answers here.
    return CO_E_CLASSSTRING;
}

namespace {

constexpr int kGuidTextLength = 38;   // "{8-4-4-4-12}" without the NUL

int HexValue(OLECHAR c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

/// Reads `digits` hexadecimal digits at `text`; false when one is not a digit.
bool ReadHex(const OLECHAR* text, int digits, std::uint32_t& value)
{
    value = 0;
    for (int i = 0; i < digits; ++i) {
        int v = HexValue(text[i]);
        if (v < 0)
            return false;
        value = (value << 4) | static_cast<std::uint32_t>(v);
    }
    return true;
}

/// Whether `c` may stand at position `i` of a braced GUID text.
bool IsGuidTextChar(int i, OLECHAR c)
{
    if (i == 0)
        return c == u'{';
    if (i == kGuidTextLength - 1)
        return c == u'}';
    if (i == 9 || i == 14 || i == 19 || i == 24)
        return c == u'-';
    return HexValue(c) >= 0;
}

bool ParseBracedGuid(const OLECHAR* text, GUID& guid)
{
    // Positions in "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; every check stops at
    // the first mismatch, so a short text is never read past its NUL.
    for (int i = 0; i < kGuidTextLength; ++i)
        if (!IsGuidTextChar(i, text[i]))
            return false;
    if (text[kGuidTextLength] != u'\0')
        return false;
    std::uint32_t v = 0;
    ReadHex(text + 1, 8, guid.Data1);
    ReadHex(text + 10, 4, v);
    guid.Data2 = static_cast<std::uint16_t>(v);
    ReadHex(text + 15, 4, v);
    guid.Data3 = static_cast<std::uint16_t>(v);
    const int byteAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        ReadHex(text + byteAt[i], 2, v);
        guid.Data4[i] = static_cast<std::uint8_t>(v);
    }
    return true;
}

OLECHAR* WriteHex(OLECHAR* out, std::uint32_t value, int digits)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i)
        *out++ = kDigits[(value >> (4 * i)) & 0xFu];
    return out;
}

} // namespace

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid)
{
    if (!text || !clsid)
        return E_INVALIDARG;
    *clsid = CLSID_NULL;
    if (text[0] != u'{')
        return CLSIDFromProgID(text, clsid);
    CLSID parsed{};
    if (!ParseBracedGuid(text, parsed))
        return CO_E_CLASSSTRING;
    *clsid = parsed;
    return S_OK;
}

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int maxChars)
{
    if (!buffer || maxChars < kGuidTextLength + 1)
        return 0;
    OLECHAR* at = buffer;
    *at++ = u'{';
    at = WriteHex(at, guid.Data1, 8);
    *at++ = u'-';
    at = WriteHex(at, guid.Data2, 4);
    *at++ = u'-';
    at = WriteHex(at, guid.Data3, 4);
    *at++ = u'-';
    at = WriteHex(at, guid.Data4[0], 2);
    at = WriteHex(at, guid.Data4[1], 2);
    *at++ = u'-';
    for (int i = 2; i < 8; ++i)
        at = WriteHex(at, guid.Data4[i], 2);
    *at++ = u'}';
    *at = u'\0';
    return kGuidTextLength + 1;
}

LPVOID CoTaskMemAlloc(std::size_t bytes)
{
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void CoTaskMemFree(LPVOID block)
{
    std::free(block);
}
