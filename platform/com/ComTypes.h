// The basic vocabulary of the COM stand-in: integer types, HRESULT codes,
// GUIDs and IUnknown.
//
// Widths follow the original 32-bit platform, not the LP64 C types: LONG and
// HRESULT are int32_t, DWORD and ULONG are uint32_t (`long` is 64-bit here and
// is never used for them). OLECHAR is UTF-16.
//
//   constexpr GUID id = MakeGuid("F5078F32-C551-11D3-89B9-0000F81FE221");
//   struct IThing : IUnknown { ... };
//   DTM_DECLARE_INTERFACE_ID(IThing, "...")   // IID_IThing, uuidof<IThing>()
#pragma once

#include "platform/PlatformApi.h"

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using INT = std::int32_t;
using BOOL = std::int32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using HRESULT = std::int32_t;
using VARIANT_BOOL = std::int16_t;
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using LPVOID = void*;
using LCID = std::uint32_t;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
// All sixteen bits are set, so this is not the same number as TRUE: a VARIANT_BOOL compared with
// TRUE (1) fails even when it holds VARIANT_TRUE. Compare against VARIANT_FALSE, or convert
// explicitly between the two types.
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// ---------------------------------------------------------------------------
// HRESULT
// ---------------------------------------------------------------------------

inline constexpr std::uint32_t SEVERITY_SUCCESS = 0;
inline constexpr std::uint32_t SEVERITY_ERROR = 1;
inline constexpr std::uint32_t FACILITY_NULL = 0;
inline constexpr std::uint32_t FACILITY_RPC = 1;
inline constexpr std::uint32_t FACILITY_DISPATCH = 2;
inline constexpr std::uint32_t FACILITY_STORAGE = 3;
inline constexpr std::uint32_t FACILITY_ITF = 4;
inline constexpr std::uint32_t FACILITY_WIN32 = 7;

// The severity is the sign bit, so every non-negative code is a success, S_FALSE included. Testing
// `hr == S_OK` is therefore stricter than this.
constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}
constexpr HRESULT MAKE_HRESULT(std::uint32_t severity, std::uint32_t facility, std::uint32_t code)
{
    // The arithmetic stays unsigned until the final cast so that severity 1 can reach bit 31.
    // MAKE_HRESULT(1, 7, 5) gives 0x80000000 | 0x00070000 | 0x5 = 0x80070005, which is
    // E_ACCESSDENIED. Only `code` is masked; the caller keeps severity to one bit and facility
    // within the 13 bits that HRESULT_FACILITY reads back.
    return static_cast<HRESULT>((severity << 31) | (facility << 16) | (code & 0xFFFFu));
}
constexpr std::uint32_t HRESULT_CODE(HRESULT hr)
{
    return static_cast<std::uint32_t>(hr) & 0xFFFFu;
}
constexpr std::uint32_t HRESULT_FACILITY(HRESULT hr)
{
    // The cast to unsigned makes the shift bring in zeros instead of copies of the sign bit, and
    // the mask then drops the severity. For 0x80040154 the shift leaves 0x8004 and the mask leaves
    // 4, FACILITY_ITF.
    return (static_cast<std::uint32_t>(hr) >> 16) & 0x1FFFu;
}
constexpr HRESULT HRESULT_FROM_WIN32(DWORD error)
{
    // Zero stays S_OK, and a value whose top bit is set is taken as an HRESULT already and passes
    // unchanged, so converting twice does no harm. A plain error such as 14 becomes 0x8007000E,
    // E_OUTOFMEMORY. Only the low 16 bits of a positive error survive.
    return static_cast<HRESULT>(error) <= 0 ? static_cast<HRESULT>(error)
                                            : MAKE_HRESULT(SEVERITY_ERROR, FACILITY_WIN32, error);
}

// Hex literals from 0x80000000 up do not fit a signed 32-bit integer; the cast keeps their bits
// and yields the negative value that FAILED looks for, for example -2147467259 for 0x80004005.
constexpr HRESULT HResult(std::uint32_t bits)
{
    return static_cast<HRESULT>(bits);
}

inline constexpr HRESULT S_OK = 0;
// A success code that carries a "no": DllCanUnloadNow returns it while locks remain, and SUCCEEDED
// is true for it.
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = HResult(0x80004001u);
// The one QueryInterface failure that _com_ptr_t turns into a null pointer; its converting
// constructors and assignments throw on any other.
inline constexpr HRESULT E_NOINTERFACE = HResult(0x80004002u);
inline constexpr HRESULT E_POINTER = HResult(0x80004003u);
inline constexpr HRESULT E_ABORT = HResult(0x80004004u);
inline constexpr HRESULT E_FAIL = HResult(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = HResult(0x8000FFFFu);
inline constexpr HRESULT E_ACCESSDENIED = HResult(0x80070005u);
inline constexpr HRESULT E_HANDLE = HResult(0x80070006u);
inline constexpr HRESULT E_OUTOFMEMORY = HResult(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = HResult(0x80070057u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = HResult(0x80020005u);
inline constexpr HRESULT DISP_E_OVERFLOW = HResult(0x8002000Au);
inline constexpr HRESULT DISP_E_BADVARTYPE = HResult(0x80020008u);
inline constexpr HRESULT STG_E_MEDIUMFULL = HResult(0x80030070u);
inline constexpr HRESULT STG_E_READFAULT = HResult(0x8003001Eu);
inline constexpr HRESULT STG_E_INVALIDFUNCTION = HResult(0x80030001u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = HResult(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = HResult(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = HResult(0x80040154u);
inline constexpr HRESULT CO_E_NOTINITIALIZED = HResult(0x800401F0u);
inline constexpr HRESULT CO_E_CLASSSTRING = HResult(0x800401F3u);
inline constexpr HRESULT RPC_E_WRONG_THREAD = HResult(0x8001010Eu);
inline constexpr HRESULT RPC_E_CHANGED_MODE = HResult(0x80010106u);
inline constexpr HRESULT RPC_E_DISCONNECTED = HResult(0x80010108u);

// ---------------------------------------------------------------------------
// GUID
// ---------------------------------------------------------------------------

struct GUID
{
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];

    friend constexpr bool operator==(const GUID& a, const GUID& b)
    {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i])
                return false;
        return true;
    }
    // A strict ordering, so ids can serve as keys of ordered containers. Fields compare as numbers
    // from Data1 on, which gives the order of the hexadecimal text.
    friend constexpr bool operator<(const GUID& a, const GUID& b)
    {
        if (a.Data1 != b.Data1)
            return a.Data1 < b.Data1;
        if (a.Data2 != b.Data2)
            return a.Data2 < b.Data2;
        if (a.Data3 != b.Data3)
            return a.Data3 < b.Data3;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i])
                return a.Data4[i] < b.Data4[i];
        // Equal ids must answer false here, or the ordering would not be strict.
        return false;
    }
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

namespace guid_detail {
constexpr std::uint32_t HexDigit(char c)
{
    // Reaching the throw during constant evaluation is a compile error, so a mistyped id in a
    // constexpr GUID stops the build.
    return (c >= '0' && c <= '9')   ? static_cast<std::uint32_t>(c - '0')
           : (c >= 'a' && c <= 'f') ? static_cast<std::uint32_t>(c - 'a' + 10)
           : (c >= 'A' && c <= 'F') ? static_cast<std::uint32_t>(c - 'A' + 10)
                                    : throw "GUID text holds a character that is not hexadecimal";
}
constexpr std::uint32_t Hex(const char* s, int digits)
{
    std::uint32_t v = 0;
    for (int i = 0; i < digits; ++i)
        v = (v << 4) | HexDigit(s[i]);
    return v;
}
} // namespace guid_detail

// Builds a GUID from "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (no braces) at compile time.
constexpr GUID MakeGuid(const char (&text)[37])
{
    using guid_detail::Hex;
    // The parameter type already fixes the length at 36 characters plus the terminator, so these
    // indexes are in range.
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        throw "GUID text is not in the 8-4-4-4-12 form";
    // Offsets 0, 9 and 14 are the starts of the first three groups, just past each dash.
    GUID g{
        Hex(text, 8), static_cast<std::uint16_t>(Hex(text + 9, 4)), static_cast<std::uint16_t>(Hex(text + 14, 4)), {}};
    g.Data4[0] = static_cast<std::uint8_t>(Hex(text + 19, 2));
    g.Data4[1] = static_cast<std::uint8_t>(Hex(text + 21, 2));
    // The last group starts at 24, two digits to a byte. For an id ending in 0000F81FE221, i = 2
    // reads "F8" at 28 into Data4[4], and i = 5 reads "21" at 34 into Data4[7].
    for (int i = 0; i < 6; ++i)
        g.Data4[2 + i] = static_cast<std::uint8_t>(Hex(text + 24 + 2 * i, 2));
    return g;
}

// Also serves as "none given": GetRegistrationData replaces an AppID or type library id equal to
// it with the library's own.
inline constexpr GUID GUID_NULL{};
inline constexpr GUID CLSID_NULL{};
inline constexpr bool IsEqualGUID(const GUID& a, const GUID& b)
{
    return a == b;
}
inline constexpr bool IsEqualIID(const IID& a, const IID& b)
{
    return a == b;
}
inline constexpr bool IsEqualCLSID(const CLSID& a, const CLSID& b)
{
    return a == b;
}

// The id of an interface type, given once per interface by DTM_DECLARE_INTERFACE_ID.
template <class Interface>
struct InterfaceId;

// An interface without a declared id does not compile here, because the primary InterfaceId has no
// definition. The result refers to a static object, so its address can be a template argument, as
// in CComQIPtr and IDispatchImpl.
template <class Interface>
constexpr const IID& uuidof()
{
    return InterfaceId<Interface>::value;
}

// Use it at global scope after the interface is defined, with an unqualified name, since the name
// is pasted into IID_. That constant is a reference to the same object uuidof returns, so `&IID_X`
// and `&uuidof<X>()` are one address and select the same template specialization.
#define DTM_DECLARE_INTERFACE_ID(Interface, text)                                                                      \
    template <>                                                                                                        \
    struct InterfaceId<Interface>                                                                                      \
    {                                                                                                                  \
        static constexpr IID value = MakeGuid(text);                                                                   \
    };                                                                                                                 \
    inline constexpr const IID& IID_##Interface = InterfaceId<Interface>::value;

// ---------------------------------------------------------------------------
// IUnknown
// ---------------------------------------------------------------------------

// The root of every interface. Objects count their references and delete
// themselves at the last Release; there is no virtual destructor in the
// interface, as on the original platform.
struct IUnknown
{
    // On success the caller owns a reference on the returned interface; _com_ptr_t stores such
    // results without another AddRef. The order of these three methods fixes slots 0-2 of every
    // derived interface.
    virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    // Protected, so deleting through an IUnknown pointer does not compile and Release stays the
    // way to end an object. Making it virtual would add table entries and shift the slots of
    // derived interfaces.
    ~IUnknown() = default;
};
DTM_DECLARE_INTERFACE_ID(IUnknown, "00000000-0000-0000-C000-000000000046")

// Class contexts of CoCreateInstance (the system passes 0x17).
inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
// The four flags above combined: 0x1 | 0x2 | 0x4 | 0x10. As it includes the local and remote
// server bits, _com_ptr_t::CreateInstance with its default context takes the path through IUnknown
// and OleRun.
inline constexpr DWORD CLSCTX_ALL = 0x17;
