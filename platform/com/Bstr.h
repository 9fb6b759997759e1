// BSTR and _bstr_t: the platform's counted UTF-16 text.
//
// A BSTR points at UTF-16 text preceded by a 32-bit byte count and followed
// by a NUL code unit. A null BSTR and an empty one are different values (the
// stored bytes differ) that compare equal as texts. _bstr_t owns one shared,
// immutable buffer with an atomic reference count, so copies may be made,
// passed and dropped on any thread.
//
//   _bstr_t name(u"TMX330");
//   name += u".DTMCore";
//   BSTR out = name.copy();   // caller frees with SysFreeString
#pragma once

#include "platform/com/ComTypes.h"

#include <string_view>

using BSTR = OLECHAR*;

DTM_PLATFORM_API BSTR SysAllocString(const OLECHAR* text);
/// Allocates `length` code units; copies them from `text` unless it is null (then zero-filled).
DTM_PLATFORM_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
/// Allocates `byteLength` bytes (odd counts are kept); copies from `bytes` unless it is null.
DTM_PLATFORM_API BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength);
DTM_PLATFORM_API BOOL SysReAllocString(BSTR* target, const OLECHAR* text);
DTM_PLATFORM_API BOOL SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);
/// Code units, rounding an odd byte count down; 0 for null.
DTM_PLATFORM_API UINT SysStringLen(BSTR text);
DTM_PLATFORM_API UINT SysStringByteLen(BSTR text);
DTM_PLATFORM_API void SysFreeString(BSTR text);

/// The text of a BSTR as a view; empty for null.
inline std::u16string_view BstrView(BSTR text)
{
    return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

// Owning, reference-counted text. Thrown as an exception value by framework
// code ("a thrown text"), so copying never throws.
class DTM_PLATFORM_API _bstr_t
{
public:
    _bstr_t() noexcept = default;
    _bstr_t(const _bstr_t& other) noexcept;
    _bstr_t(_bstr_t&& other) noexcept;
    /// Copies a NUL-terminated UTF-16 text; null stays null.
    _bstr_t(const OLECHAR* text);
    /// Converts a NUL-terminated UTF-8 text; null stays null.
    _bstr_t(const char* text);
    _bstr_t(std::u16string_view text);
    /// Takes `text` over when `copy` is false, else copies it.
    _bstr_t(BSTR text, bool copy);
    ~_bstr_t();

    _bstr_t& operator=(const _bstr_t& other) noexcept;
    _bstr_t& operator=(_bstr_t&& other) noexcept;
    _bstr_t& operator=(const OLECHAR* text);
    _bstr_t& operator=(const char* text);

    _bstr_t& operator+=(const _bstr_t& other);
    friend DTM_PLATFORM_API _bstr_t operator+(const _bstr_t& a, const _bstr_t& b);
    friend DTM_PLATFORM_API _bstr_t operator+(const OLECHAR* a, const _bstr_t& b);
    friend DTM_PLATFORM_API _bstr_t operator+(const char* a, const _bstr_t& b);

    /// The text; null for a null _bstr_t.
    operator const OLECHAR*() const noexcept;
    operator OLECHAR*() const noexcept;
    /// The text in UTF-8, converted once and kept with the buffer; null for a null _bstr_t.
    operator const char*() const;
    operator char*() const;

    bool operator!() const noexcept { return GetBSTR() == nullptr; }

    /// Null and empty texts are equal; otherwise code units are compared in order.
    int Compare(const _bstr_t& other) const noexcept;
    bool operator==(const _bstr_t& other) const noexcept { return Compare(other) == 0; }
    bool operator!=(const _bstr_t& other) const noexcept { return Compare(other) != 0; }
    bool operator<(const _bstr_t& other) const noexcept { return Compare(other) < 0; }
    bool operator>(const _bstr_t& other) const noexcept { return Compare(other) > 0; }
    bool operator<=(const _bstr_t& other) const noexcept { return Compare(other) <= 0; }
    bool operator>=(const _bstr_t& other) const noexcept { return Compare(other) >= 0; }
    bool operator==(const OLECHAR* other) const { return *this == _bstr_t(other); }
    bool operator!=(const OLECHAR* other) const { return *this != _bstr_t(other); }
    bool operator==(const char* other) const { return *this == _bstr_t(other); }
    bool operator!=(const char* other) const { return *this != _bstr_t(other); }

    /// Code units; 0 for null.
    UINT length() const noexcept;
    std::u16string_view view() const noexcept { return BstrView(GetBSTR()); }
    /// A new BSTR the caller frees (copy true), or the shared buffer itself (copy false).
    BSTR copy(bool copy = true) const;
    /// Takes ownership of `text`, dropping the previous text.
    void Attach(BSTR text);
    /// Hands the BSTR to the caller and leaves this object null. Copies when the buffer is shared.
    BSTR Detach();
    /// The buffer; null for a null _bstr_t. Valid while this object holds it.
    BSTR GetBSTR() const noexcept;
    /// Frees the current text and gives the slot for an out parameter to fill.
    BSTR* GetAddress();
    /// Replaces the text by a copy of `text`.
    void Assign(BSTR text);

private:
    struct Data;
    explicit _bstr_t(Data* data) noexcept : m_data(data) {}
    void Release() noexcept;
    /// Makes the buffer unshared so it may be handed out or changed.
    Data* Unshare();

    Data* m_data = nullptr;
};
