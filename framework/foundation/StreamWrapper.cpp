// CStreamWrapper: the DWORD, String and VARIANT encodings of the persisted data
// set on an IStream, and the check of the position a stream is handed over at.
#include "framework/foundation/StreamWrapper.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/Conversions.h"
#include "framework/foundation/LittleEndian.h"
#include "framework/foundation/Logger.h"
#include "framework/foundation/StringUtilities.h"

#include <string>

namespace {

/// The largest text record accepted on reading, in bytes including the terminator.
constexpr DWORD kMaxTextRecord = 0x100000;

// The caller passes its own function name and line, so the location points at the operation that
// failed and not at this helper. The HRESULT travels as text in the exception's details.
[[noreturn]] void ThrowStreamError(const OLECHAR* function, int line, HRESULT hr)
{
    throw CBaseException(FormatLocation(function, __FILE__, line), ERR_STREAM_ERROR, CConversions::long_to_string(hr));
}

/// The size of the value of a fixed-size type; 0 for the other types.
int FixedSize(VARTYPE vt)
{
    // Types listed here are stored as raw value bytes; 0 sends any other non-object type down the
    // text route. EncodeVariant and DecodeVariant both rely on this table, so moving a type
    // between the groups makes data already saved with it unreadable.
    switch (vt)
    {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_BOOL:
    case VT_UI2: return 2;
    case VT_I4:
    case VT_R4:
    case VT_ERROR:
    case VT_UI4:
    case VT_INT:
    case VT_UINT: return 4;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_UI8: return 8;
    }
    return 0;
}

// An interface pointer has no meaning outside the running process, so encoder and decoder both
// refuse these types with DISP_E_BADVARTYPE.
bool IsObject(VARTYPE vt)
{
    return vt == VT_UNKNOWN || vt == VT_DISPATCH;
}

/// The value bits of a fixed-size type, as they are stored.
ULONGLONG FixedBits(const VARIANT& value, int size)
{
    // Picks the union member by width, not by type, so a VT_R4 or VT_DATE passes as its bit
    // pattern without numeric conversion.
    switch (size)
    {
    case 1: return value.bVal;
    // The cast prevents sign extension: VARIANT_TRUE is -1 and becomes 0xFFFF, not 64 set bits.
    case 2: return static_cast<USHORT>(value.iVal);
    case 4: return value.ulVal;
    }
    return value.ullVal;
}

// The inverse of FixedBits. It writes only the low `size` bytes and leaves setting vt to the
// caller.
void SetFixedBits(VARIANT& value, int size, ULONGLONG bits)
{
    switch (size)
    {
    case 1: value.bVal = static_cast<BYTE>(bits); return;
    case 2: value.uiVal = static_cast<USHORT>(bits); return;
    case 4: value.ulVal = static_cast<ULONG>(bits); return;
    }
    value.ullVal = bits;
}

/// The text record of `text`: DWORD (bytes + 2), the bytes, a 2-byte NUL; DWORD 0 for null.
/// E_INVALIDARG, with nothing appended, for a record longer than a reader accepts.
[[nodiscard]] HRESULT AppendTextRecord(std::string& bytes, BSTR text)
{
    if (!text)
    {
        CLittleEndian::Append(bytes, 0, 4);
        return S_OK;
    }
    const UINT byteLength = SysStringByteLen(text);
    if (byteLength > kMaxTextRecord - 2)
        return E_INVALIDARG;
    // "AB" takes 4 bytes, so the count is 6, followed by 41 00 42 00 and the terminator 00 00. An
    // empty text has the count 2, which keeps it distinct from null with its count of 0.
    CLittleEndian::Append(bytes, byteLength + 2u, 4);
    CLittleEndian::AppendTextBytes(bytes, text, byteLength);
    CLittleEndian::Append(bytes, 0, 2);
    return S_OK;
}

/// Reads exactly `size` bytes: S_OK, or E_FAIL when the stream ends first (also for
/// S_FALSE), or the stream's failure.
[[nodiscard]] HRESULT ReadExactly(IStream* stream, void* buffer, ULONG size)
{
    ULONG done = 0;
    // A stream may deliver fewer bytes than asked, so each pass continues behind the bytes already
    // read. A size of 0, as for an empty text, succeeds without touching the stream.
    while (done < size)
    {
        ULONG got = 0;
        const HRESULT hr = stream->Read(static_cast<char*>(buffer) + done, size - done, &got);
        if (FAILED(hr))
            return hr;
        // Without the zero test, a stream that reports success but delivers nothing would keep
        // this loop running forever.
        if (hr == S_FALSE || got == 0)
            return E_FAIL;
        done += got;
    }
    return S_OK;
}

[[nodiscard]] HRESULT ReadTextRecord(IStream* stream, BSTR* text)
{
    BYTE countBytes[4] = {};
    HRESULT hr = ReadExactly(stream, countBytes, sizeof countBytes);
    if (FAILED(hr))
        return hr;
    const DWORD count = static_cast<DWORD>(CLittleEndian::Read(countBytes, 4));
    if (count == 0)
    {
        *text = nullptr;
        return S_OK;
    }
    // A non-null record holds at least its 2 terminator bytes; a count of 1 would wrap around in
    // the subtraction below. The upper limit is tested before the count from the stream decides
    // the size of an allocation.
    if (count == 1 || count > kMaxTextRecord)
        return E_FAIL;

    const ULONG byteLength = count - 2;
    std::string bytes(byteLength, '\0');
    hr = ReadExactly(stream, bytes.data(), byteLength);
    BYTE terminator[2] = {};
    // Consuming the terminator leaves the stream at the start of the next item.
    if (SUCCEEDED(hr))
        hr = ReadExactly(stream, terminator, sizeof terminator);
    if (FAILED(hr))
        return hr;

    BSTR result = CLittleEndian::ReadTextBytes(reinterpret_cast<const BYTE*>(bytes.data()), byteLength);
    if (!result)
        return E_OUTOFMEMORY;
    *text = result;
    return S_OK;
}

/// Encodes `value` (a copy the caller owns, converted in place when it has no
/// encoding of its own) as one VARIANT.
[[nodiscard]] HRESULT EncodeVariant(VARIANT& value, std::string& bytes)
{
    // Saved before the conversion below changes value.vt: the stored tag names the original type,
    // and DecodeVariant uses it to convert the text back.
    const VARTYPE vt = value.vt;
    if (IsObject(vt))
        return DISP_E_BADVARTYPE;
    CLittleEndian::Append(bytes, vt, 2);
    if (const int size = FixedSize(vt))
    {
        CLittleEndian::Append(bytes, FixedBits(value, size), size);
        return S_OK;
    }
    if (vt != VT_BSTR)
    {
        const HRESULT hr = VariantChangeType(&value, &value, VARIANT_NOVALUEPROP, VT_BSTR);
        if (FAILED(hr))
            return hr;
    }
    return AppendTextRecord(bytes, value.bstrVal);
}

// `result` is replaced only after every step has succeeded, so a failure leaves it as it was,
// although the stream may already have moved on.
[[nodiscard]] HRESULT DecodeVariant(IStream* stream, _variant_t& result)
{
    if (!stream)
        return E_INVALIDARG;
    BYTE typeBytes[2] = {};
    HRESULT hr = ReadExactly(stream, typeBytes, sizeof typeBytes);
    if (FAILED(hr))
        return hr;
    const VARTYPE vt = static_cast<VARTYPE>(CLittleEndian::Read(typeBytes, 2));
    if (IsObject(vt))
        return DISP_E_BADVARTYPE;

    if (const int size = FixedSize(vt))
    {
        BYTE valueBytes[8] = {};
        hr = ReadExactly(stream, valueBytes, static_cast<ULONG>(size));
        if (FAILED(hr))
            return hr;
        VARIANT value;
        VariantInit(&value);
        // VariantInit sets only the type, and SetFixedBits may fill fewer than 8 bytes; clearing
        // first leaves no stray bits in the rest.
        value.ullVal = 0;
        SetFixedBits(value, size, CLittleEndian::Read(valueBytes, size));
        value.vt = vt;
        result.Attach(value);
        return S_OK;
    }

    BSTR text = nullptr;
    hr = ReadTextRecord(stream, &text);
    if (FAILED(hr))
        return hr;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = text;
    // Takes ownership of the text before the conversion, so the early return on failure still
    // frees it.
    _variant_t owned;
    owned.Attach(value);
    if (vt != VT_BSTR)
    {
        hr = VariantChangeType(&owned, &owned, VARIANT_NOVALUEPROP, vt);
        if (FAILED(hr))
            return hr;
    }
    // Attach moves the content and leaves `owned` empty, so the text is not freed twice.
    result.Attach(owned);
    return S_OK;
}

} // namespace

CStreamWrapper::CStreamWrapper(IStream* stream) : m_stream(stream) {}

CStreamWrapper::~CStreamWrapper() = default;

void CStreamWrapper::CheckStream(const OLECHAR* function, int line) const
{
    if (!m_stream)
        throw CBaseException(FormatLocation(function, __FILE__, line), ERR_CLASS_NOT_INITIALIZED, u"");
}

// Uses m_stream without a test, so callers run CheckStream first. A move of 0 from STREAM_SEEK_CUR
// only reports the current position.
ULONGLONG CStreamWrapper::Seek(LONGLONG move, DWORD origin, const OLECHAR* function, int line)
{
    LARGE_INTEGER distance{};
    distance.QuadPart = move;
    ULARGE_INTEGER position{};
    const HRESULT hr = m_stream->Seek(distance, origin, &position);
    if (hr != S_OK)
        ThrowStreamError(function, line, hr);
    return position.QuadPart;
}

void CStreamWrapper::StoreSeekPointer()
{
    CheckStream(u"CStreamWrapper::StoreSeekPointer", __LINE__);
    // One position is kept, so a second store replaces the first and calls cannot be nested.
    m_keptPosition = Seek(0, STREAM_SEEK_CUR, u"CStreamWrapper::StoreSeekPointer", __LINE__);
}

void CStreamWrapper::RestoreSeekPointer()
{
    CheckStream(u"CStreamWrapper::RestoreSeekPointer", __LINE__);
    Seek(static_cast<LONGLONG>(m_keptPosition), STREAM_SEEK_SET, u"CStreamWrapper::RestoreSeekPointer", __LINE__);
}

DWORD CStreamWrapper::ReadDWORD()
{
    CheckStream(u"CStreamWrapper::ReadDWORD", __LINE__);
    // Assembled from single bytes, so the result does not depend on the byte order of the machine.
    BYTE bytes[4] = {};
    const HRESULT hr = m_stream->Read(bytes, sizeof bytes, nullptr);
    if (hr != S_OK)
        ThrowStreamError(u"CStreamWrapper::ReadDWORD", __LINE__, hr);
    return static_cast<DWORD>(CLittleEndian::Read(bytes, 4));
}

void CStreamWrapper::WriteDWORD(DWORD value)
{
    CheckStream(u"CStreamWrapper::WriteDWORD", __LINE__);
    std::string bytes;
    CLittleEndian::Append(bytes, value, 4);
    const HRESULT hr = m_stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
    if (hr != S_OK)
        ThrowStreamError(u"CStreamWrapper::WriteDWORD", __LINE__, hr);
}

_bstr_t CStreamWrapper::ReadString()
{
    CheckStream(u"CStreamWrapper::ReadString", __LINE__);
    return CStringUtilities::ReadFromStream(m_stream);
}

void CStreamWrapper::WriteString(const _bstr_t& text)
{
    CheckStream(u"CStreamWrapper::WriteString", __LINE__);
    CStringUtilities::WriteToStream(m_stream, text);
}

_variant_t CStreamWrapper::ReadVariant()
{
    // No CheckStream here: DecodeVariant answers a null stream with E_INVALIDARG, which leaves as
    // a stream error like its other failures.
    _variant_t value;
    const HRESULT hr = DecodeVariant(m_stream, value);
    if (FAILED(hr))
        ThrowStreamError(u"CStreamWrapper::ReadVariant", __LINE__, hr);
    return value;
}

void CStreamWrapper::WriteVariant(const VARIANT& value)
{
    // EncodeVariant may turn its argument into text in place, so it works on a copy and the
    // caller's value keeps its type.
    _variant_t copy(value);
    // Encoded whole before anything is written, so a value without encoding leaves the stream as it was.
    std::string bytes;
    HRESULT hr = EncodeVariant(copy, bytes);
    if (SUCCEEDED(hr))
        hr = m_stream ? m_stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr) : E_INVALIDARG;
    if (FAILED(hr))
        ThrowStreamError(u"CStreamWrapper::WriteVariant", __LINE__, hr);
}

void CStreamWrapper::FindInitialReadPosition()
{
    constexpr const OLECHAR* kFunction = u"CStreamWrapper::FindInitialReadPosition";
    CheckStream(kFunction, __LINE__);
    const ULONGLONG current = Seek(0, STREAM_SEEK_CUR, kFunction, __LINE__);
    // An empty stream also returns here, so it is never mistaken for one left at its end.
    if (current == 0)
        return;

    GetLogger()->Log(LOG_LEVEL_WARNING, u"", FormatLocation(kFunction, __FILE__, __LINE__), u"Stream pointer is not 0!",
                     u"");
    // Finding the end moves the pointer, so both outcomes below must set it again. In a stream of
    // 100 bytes, a start at 100 is rewound to 0, while a start at 40 goes back to 40.
    const ULONGLONG end = Seek(0, STREAM_SEEK_END, kFunction, __LINE__);
    if (current == end)
    {
        GetLogger()->Log(LOG_LEVEL_WARNING, u"", FormatLocation(kFunction, __FILE__, __LINE__),
                         u"Stream pointer was at the end of the stream. Set pointer to 0!", u"");
        Seek(0, STREAM_SEEK_SET, kFunction, __LINE__);
        return;
    }
    Seek(static_cast<LONGLONG>(current), STREAM_SEEK_SET, kFunction, __LINE__);
    m_keptPosition = current;
}

IStreamPtr CStreamWrapper::CreateMemoryStream()
{
    IStreamPtr stream;
    // The null handle makes the call allocate its own memory, and TRUE frees that memory with the
    // last reference to the stream.
    const HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    if (FAILED(hr) || !stream)
        throw CBaseException(DTM_LOCATION(u"CStreamWrapper::CreateMemoryStream"), ERR_COM_OBJECT_CREATION_FAILED,
                             u"IStream");
    return stream;
}
