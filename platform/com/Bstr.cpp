// BSTR allocation and _bstr_t: length-prefixed UTF-16 blocks and the shared,
// reference-counted record that _bstr_t copies point at. A text or record
// that _bstr_t cannot allocate is thrown as _com_error(E_OUTOFMEMORY).
#include "platform/com/Bstr.h"

#include "platform/com/ComError.h"
#include "platform/com/Utf.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <string>

// ---------------------------------------------------------------------------
// BSTR layout: [DWORD byte count][bytes][two NUL bytes], pointer after the count.
// ---------------------------------------------------------------------------

namespace {

// Distance from the start of the malloc block to the BSTR. For u"AB" the block has 4 + 4 + 3 = 11
// bytes: the count 4 at offset 0, the text at 4 to 7 and zeros at 8 to 10, and the BSTR is block +
// 4.
constexpr std::size_t kPrefix = sizeof(DWORD);

// The result is also the address malloc returned, so SysFreeString hands it to free. `text` must
// be a non-null BSTR from these allocators, not a pointer into the middle of one.
DWORD* PrefixOf(BSTR text)
{
    return reinterpret_cast<DWORD*>(reinterpret_cast<char*>(text) - kPrefix);
}

BSTR AllocateBytes(const void* bytes, std::size_t byteLength)
{
    // Keeps the count within its DWORD and the block size from wrapping where size_t has 32 bits.
    // The largest count accepted is 4294967295 - 16 = 4294967279 bytes.
    if (byteLength > std::numeric_limits<DWORD>::max() - 16)
        return nullptr;
    // Two NUL bytes after the data, plus one more so an odd count still ends in a NUL code unit.
    auto* block = static_cast<char*>(std::malloc(kPrefix + byteLength + 3));
    if (!block)
        return nullptr;
    const DWORD count = static_cast<DWORD>(byteLength);
    std::memcpy(block, &count, sizeof count);
    char* data = block + kPrefix;
    if (bytes)
        std::memcpy(data, bytes, byteLength);
    else
        std::memset(data, 0, byteLength);
    std::memset(data + byteLength, 0, 3);
    return reinterpret_cast<BSTR>(data);
}

std::size_t Length(const OLECHAR* text)
{
    std::size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

} // namespace

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
        return nullptr;
    return AllocateBytes(text, Length(text) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    return AllocateBytes(text, static_cast<std::size_t>(length) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength)
{
    return AllocateBytes(bytes, byteLength);
}

// A null `text` is passed on with length 0, so *target becomes an empty BSTR, not a null one.
BOOL SysReAllocString(BSTR* target, const OLECHAR* text)
{
    return SysReAllocStringLen(target, text, text ? static_cast<UINT>(Length(text)) : 0);
}

BOOL SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length)
{
    if (!target)
        return FALSE;
    // The new block is made before the old one is freed, so `text` may point into *target, and a
    // failed allocation leaves *target as it was.
    BSTR fresh = SysAllocStringLen(text, length);
    if (!fresh)
        return FALSE;
    SysFreeString(*target);
    *target = fresh;
    return TRUE;
}

UINT SysStringLen(BSTR text)
{
    return text ? *PrefixOf(text) / sizeof(OLECHAR) : 0;
}

UINT SysStringByteLen(BSTR text)
{
    return text ? *PrefixOf(text) : 0;
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(PrefixOf(text));
}

// ---------------------------------------------------------------------------
// _bstr_t
// ---------------------------------------------------------------------------

struct _bstr_t::Data
{
    explicit Data(BSTR owned) noexcept : text(owned) {}
    ~Data() { SysFreeString(text); }

    /// A new shared record that owns `owned`. When memory is short, `owned`
    /// is freed and _com_error(E_OUTOFMEMORY) thrown, as for the text itself.
    static Data* New(BSTR owned)
    {
        Data* data = new (std::nothrow) Data(owned);
        if (!data)
        {
            SysFreeString(owned);
            _com_issue_error(E_OUTOFMEMORY);
        }
        return data;
    }

    // Starts at 1 for the _bstr_t that creates the record; Release deletes the record when it
    // takes the count from 1 to 0.
    std::atomic<ULONG> refs{1};
    BSTR text; // owned, may be null; never changed while shared
    std::once_flag utf8Once;
    std::string utf8; // written once under utf8Once
};

namespace {

[[noreturn]] void ThrowOutOfMemory()
{
    _com_issue_error(E_OUTOFMEMORY);
}

BSTR CheckedAlloc(const OLECHAR* text, std::size_t length)
{
    // Guards the cast to UINT below, which would silently shorten a longer text. The limit in
    // AllocateBytes is slightly tighter: 2147483647 units pass here, but their 4294967294 bytes
    // are refused there, and that null is thrown as well.
    if (length > std::numeric_limits<UINT>::max() / sizeof(OLECHAR))
        ThrowOutOfMemory();
    BSTR b = SysAllocStringLen(text, static_cast<UINT>(length));
    if (!b)
        ThrowOutOfMemory();
    return b;
}

} // namespace

_bstr_t::_bstr_t(const _bstr_t& other) noexcept : m_data(other.m_data)
{
    // Relaxed order is enough because `other` already holds a reference, so the count cannot reach
    // 0 meanwhile.
    if (m_data)
        m_data->refs.fetch_add(1, std::memory_order_relaxed);
}

_bstr_t::_bstr_t(_bstr_t&& other) noexcept : m_data(other.m_data)
{
    other.m_data = nullptr;
}

_bstr_t::_bstr_t(const OLECHAR* text)
{
    if (text)
        m_data = Data::New(CheckedAlloc(text, Length(text)));
}

_bstr_t::_bstr_t(const char* text)
{
    if (text)
    {
        const std::u16string wide = Utf8ToUtf16(text);
        m_data = Data::New(CheckedAlloc(wide.data(), wide.size()));
    }
}

// An empty view, even one with a null data pointer, gives an empty text rather than a null one.
_bstr_t::_bstr_t(std::u16string_view text) : m_data(Data::New(CheckedAlloc(text.data(), text.size()))) {}

_bstr_t::_bstr_t(BSTR text, bool copy)
{
    if (!copy)
    {
        // A null `text` still gets a record, whose text is null. If this throws, New has already
        // freed `text`, so the caller must not free it again.
        m_data = Data::New(text);
    }
    else if (text)
    {
        BSTR b = SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(text));
        if (!b)
            ThrowOutOfMemory();
        m_data = Data::New(b);
    }
}

_bstr_t::~_bstr_t()
{
    Release();
}

void _bstr_t::Release() noexcept
{
    // The release half publishes this holder's use of the record, and the acquire half lets the
    // last holder see the others' before it deletes. Clearing m_data afterwards makes a second
    // Release do nothing.
    if (m_data && m_data->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete m_data;
    m_data = nullptr;
}

_bstr_t& _bstr_t::operator=(const _bstr_t& other) noexcept
{
    // Equal pointers mean self-assignment or two objects that already share a record; the count is
    // right as it stands.
    if (m_data != other.m_data)
    {
        if (other.m_data)
            other.m_data->refs.fetch_add(1, std::memory_order_relaxed);
        Release();
        m_data = other.m_data;
    }
    return *this;
}

_bstr_t& _bstr_t::operator=(_bstr_t&& other) noexcept
{
    if (this != &other)
    {
        Release();
        m_data = other.m_data;
        other.m_data = nullptr;
    }
    return *this;
}

_bstr_t& _bstr_t::operator=(const OLECHAR* text)
{
    // The temporary is complete before the old record is dropped, so `text` may point into this
    // object's own buffer, and a throw leaves the old text in place.
    return *this = _bstr_t(text);
}

_bstr_t& _bstr_t::operator=(const char* text)
{
    return *this = _bstr_t(text);
}

_bstr_t& _bstr_t::operator+=(const _bstr_t& other)
{
    return *this = *this + other;
}

_bstr_t operator+(const _bstr_t& a, const _bstr_t& b)
{
    // Only two null operands give null: null + u"a" is u"a", and null plus an empty text is an
    // empty text.
    if (!a.GetBSTR() && !b.GetBSTR())
        return _bstr_t();
    const std::u16string_view va = a.view();
    const std::u16string_view vb = b.view();
    // Allocated by length alone, so it is zero-filled and terminated before the two copies. u"AB"
    // + u"C" asks for 3 units and puts the C at index 2.
    BSTR joined = CheckedAlloc(nullptr, va.size() + vb.size());
    if (!va.empty())
        std::memcpy(joined, va.data(), va.size() * sizeof(OLECHAR));
    if (!vb.empty())
        std::memcpy(joined + va.size(), vb.data(), vb.size() * sizeof(OLECHAR));
    return _bstr_t(joined, false);
}

_bstr_t operator+(const OLECHAR* a, const _bstr_t& b)
{
    return _bstr_t(a) + b;
}

_bstr_t operator+(const char* a, const _bstr_t& b)
{
    return _bstr_t(a) + b;
}

_bstr_t::operator const OLECHAR*() const noexcept
{
    return GetBSTR();
}

_bstr_t::operator OLECHAR*() const noexcept
{
    return GetBSTR();
}

_bstr_t::operator const char*() const
{
    if (!m_data || !m_data->text)
        return nullptr;
    // Objects on several threads may share this record, so call_once lets one convert while the
    // others wait. If the conversion throws, the flag stays unset and the next call tries again.
    // The pointer returned lives as long as the record.
    std::call_once(m_data->utf8Once, [d = m_data] { d->utf8 = Utf16ToUtf8(BstrView(d->text)); });
    return m_data->utf8.c_str();
}

_bstr_t::operator char*() const
{
    return const_cast<char*>(static_cast<const char*>(*this));
}

int _bstr_t::Compare(const _bstr_t& other) const noexcept
{
    const std::u16string_view a = view();
    const std::u16string_view b = other.view();
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

UINT _bstr_t::length() const noexcept
{
    return SysStringLen(GetBSTR());
}

BSTR _bstr_t::copy(bool copy) const
{
    BSTR b = GetBSTR();
    if (!copy || !b)
        return b;
    // Copies by byte count, not by code units, so embedded NULs and an odd last byte survive.
    BSTR c = SysAllocStringByteLen(reinterpret_cast<const char*>(b), SysStringByteLen(b));
    if (!c)
        ThrowOutOfMemory();
    return c;
}

void _bstr_t::Attach(BSTR text)
{
    // The new record is made first: if that throws, this object keeps its old text, though `text`
    // has been freed.
    Data* fresh = Data::New(text);
    Release();
    m_data = fresh;
}

BSTR _bstr_t::Detach()
{
    if (!m_data)
        return nullptr;
    Data* own = Unshare();
    BSTR b = own->text;
    // Clearing the slot keeps the record's destructor, run by Release, from freeing the BSTR that
    // now belongs to the caller.
    own->text = nullptr;
    Release();
    return b;
}

BSTR _bstr_t::GetBSTR() const noexcept
{
    return m_data ? m_data->text : nullptr;
}

BSTR* _bstr_t::GetAddress()
{
    // A fresh record, not the old one emptied, because other objects may share the old text and
    // its cached UTF-8 form.
    Data* fresh = Data::New(nullptr);
    Release();
    m_data = fresh;
    return &m_data->text;
}

void _bstr_t::Assign(BSTR text)
{
    *this = _bstr_t(text, true);
}

// Needs a non-null m_data; Detach checks that first. With a count of 2, the text is copied into a
// new record with count 1 and the old count drops to 1. Nothing changes here if an allocation
// throws.
_bstr_t::Data* _bstr_t::Unshare()
{
    if (m_data->refs.load(std::memory_order_acquire) == 1)
        return m_data;
    BSTR b = copy(true);
    Data* own = Data::New(b);
    Release();
    m_data = own;
    return m_data;
}
