// Creation of classes (built-in first, then the class registry through the
// module cache), ProgIDs, CLSID texts and task memory.
#include "platform/com/Activation.h"

#include "platform/com/BuiltInClasses.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/InprocServerCache.h"
#include "platform/com/RefCountedObject.h"

#include "platform/win32/CrtText.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

/// The class object of a built-in class: creates through the class's creator.
class BuiltInClassFactory final : public CRefCountedObject<IClassFactory>
{
public:
    explicit BuiltInClassFactory(BuiltInClassCreator create) noexcept : m_create(create) {}

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // The creator both makes the object and queries it for `riid`, so this factory never holds
        // a reference of its own to what it creates.
        HRESULT hr = m_create(riid, object);
        // A failing creator may have left something in the out pointer; clearing it keeps the rule
        // that a failure always answers null.
        if (FAILED(hr))
            *object = nullptr;
        return hr;
    }
    // No lock count is kept: locking and unlocking both succeed and change nothing.
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    ~BuiltInClassFactory() override = default;

    BuiltInClassCreator m_create;
};

/// A copy of `text` in task memory; null when memory is short.
LPOLESTR TaskMemoryText(std::u16string_view text)
{
    // One extra character leaves room for the NUL: a text of 38 characters takes 39 times the size
    // of OLECHAR.
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (copy)
    {
        std::memcpy(copy, text.data(), text.size() * sizeof(OLECHAR));
        // A string_view need not end in a NUL, so the copy gets its own.
        copy[text.size()] = u'\0';
    }
    return copy;
}

} // namespace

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
    // The built-in table is asked first, so a registered library cannot replace a class with the
    // same CLSID. This path calls the creator directly and needs no factory object.
    if (const BuiltInClass* builtIn = FindBuiltInClass(clsid))
    {
        HRESULT hr = builtIn->create(riid, object);
        if (FAILED(hr))
            *object = nullptr;
        return hr;
    }
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(nullptr, riid, object);
    // The factory is needed for this one creation only, so its reference is dropped before the
    // result is checked, on success and failure alike.
    factory->Release();
    if (FAILED(hr))
        *object = nullptr;
    return hr;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    if (const BuiltInClass* builtIn = FindBuiltInClass(clsid))
    {
        auto* factory = new (std::nothrow) BuiltInClassFactory(builtIn->create);
        if (!factory)
            return E_OUTOFMEMORY;
        const HRESULT hr = factory->QueryInterface(riid, object);
        // Gives up the local reference. After a successful query the caller's reference keeps the
        // factory alive; after a failed one nothing holds it any longer.
        factory->Release();
        return hr;
    }
    RegisteredClass registered;
    HRESULT hr = FindRegisteredClass(clsid, registered);
    if (FAILED(hr))
        return hr;
    return GetInprocServerClassObject(registered.modulePath, clsid, riid, object);
}

HRESULT OleRun(IUnknown* object)
{
    return object ? S_OK : E_INVALIDARG;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId)
{
    if (!progId)
        return E_INVALIDARG;
    *progId = nullptr;
    RegisteredClass registered;
    HRESULT hr = FindRegisteredClass(clsid, registered);
    if (FAILED(hr))
        return hr;
    // A class may be registered without a ProgID; this is reported like an unknown class rather
    // than as an empty text.
    if (registered.registration.progId.empty())
        return REGDB_E_CLASSNOTREG;
    *progId = TaskMemoryText(registered.registration.progId);
    return *progId ? S_OK : E_OUTOFMEMORY;
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid)
{
    if (!progId || !clsid)
        return E_INVALIDARG;
    *clsid = CLSID_NULL;
    return FindProgIdClass(progId, *clsid);
}

namespace {

// 32 digits, 4 hyphens and 2 braces make 38.
constexpr int kGuidTextLength = 38; // "{8-4-4-4-12}" without the NUL

/// Reads `digits` hexadecimal digits at `text`; false when one is not a digit.
bool ReadHex(const OLECHAR* text, int digits, std::uint32_t& value)
{
    value = 0;
    for (int i = 0; i < digits; ++i)
    {
        int v = HexDigitValue(text[i]);
        if (v < 0)
            return false;
        // Each digit shifts the earlier ones up by four bits: "1A" gives 1, then 0x1A. Eight
        // digits fill the 32 bits, so `digits` must not exceed 8.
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
    // The hyphens follow the digit groups: the first group takes positions 1 to 8, so its hyphen
    // stands at 9, and the next ones at 14, 19 and 24.
    if (i == 9 || i == 14 || i == 19 || i == 24)
        return c == u'-';
    return HexDigitValue(c) >= 0;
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
    // The loop above has already accepted every digit, so the results of ReadHex need no check
    // from here on.
    std::uint32_t v = 0;
    ReadHex(text + 1, 8, guid.Data1);
    ReadHex(text + 10, 4, v);
    guid.Data2 = static_cast<std::uint16_t>(v);
    ReadHex(text + 15, 4, v);
    guid.Data3 = static_cast<std::uint16_t>(v);
    // Text positions of the eight Data4 bytes, two digits each. The step from 22 to 25 skips the
    // hyphen at 24.
    const int byteAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i)
    {
        ReadHex(text + byteAt[i], 2, v);
        guid.Data4[i] = static_cast<std::uint8_t>(v);
    }
    return true;
}

OLECHAR* WriteHex(OLECHAR* out, std::uint32_t value, int digits)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    // Takes the highest digit first: 0x2F with two digits writes '2', then 'F'. Leading zeros are
    // kept, and no NUL is written; the caller continues at the returned position.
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
    // An empty text also lacks the brace and so goes to the ProgID lookup.
    if (text[0] != u'{')
        return CLSIDFromProgID(text, clsid);
    // Parsed into a local, so a malformed text leaves CLSID_NULL in the caller's variable.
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
    // The first two Data4 bytes form the fourth group; the other six form the last group of twelve
    // digits.
    at = WriteHex(at, guid.Data4[0], 2);
    at = WriteHex(at, guid.Data4[1], 2);
    *at++ = u'-';
    for (int i = 2; i < 8; ++i)
        at = WriteHex(at, guid.Data4[i], 2);
    *at++ = u'}';
    *at = u'\0';
    return kGuidTextLength + 1;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text)
{
    if (!text)
        return E_INVALIDARG;
    OLECHAR buffer[kGuidTextLength + 1];
    // The buffer has exactly the size required, so this call cannot answer 0 and its result is
    // ignored.
    StringFromGUID2(clsid, buffer, kGuidTextLength + 1);
    *text = TaskMemoryText(buffer);
    return *text ? S_OK : E_OUTOFMEMORY;
}

LPVOID CoTaskMemAlloc(std::size_t bytes)
{
    // malloc(0) may answer null, which callers would take for a shortage of memory; asking for one
    // byte avoids that.
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void CoTaskMemFree(LPVOID block)
{
    // Pairs with the malloc in CoTaskMemAlloc, so a block obtained through `new` must not be
    // passed here.
    std::free(block);
}
