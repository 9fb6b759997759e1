// CStreamWrapper: typed reads and writes (DWORD, String, VARIANT) on one IStream,
// with position handling and framework error reporting.
//
// Encodings, all little-endian: a DWORD is 4 bytes; a String is a DWORD byte count
// and the UTF-16LE text without terminator (CStringUtilities); a VARIANT is its
// 2-byte VARTYPE and its value: 1, 2, 4 or 8 bytes for the scalar types, a text
// record (DWORD count of the text bytes + 2, the text, a 2-byte NUL; a null text is
// the DWORD 0 alone) for VT_BSTR and, through the invariant texts of
// VariantChangeType, for every other type except objects, which are refused.
// One wrapper is used by one thread for one load, save or size computation.
//
//   CStreamWrapper stream(CStreamWrapper::CreateMemoryStream());
//   stream.WriteDWORD(4);
//   stream.WriteVariant(_variant_t(u"abc"));   // 08 00 08 00 00 00 61 00 62 00 63 00 00 00
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/Stream.h"
#include "platform/com/Variant.h"

DTM_SMARTPTR_TYPEDEF(IStream);

class CStreamWrapper
{
public:
    /// Keeps a counted reference; a null stream is accepted and fails on use.
    explicit CStreamWrapper(IStream* stream);
    virtual ~CStreamWrapper();

    CStreamWrapper(const CStreamWrapper&) = delete;
    CStreamWrapper& operator=(const CStreamWrapper&) = delete;

    /// Keeps the stream's current position.
    void StoreSeekPointer();
    /// Seeks to the kept position (0 until one is kept).
    void RestoreSeekPointer();

    /// Reads 4 bytes; bytes that a stream reporting success does not deliver read as 0
    /// (so a stream at its end gives 0).
    DWORD ReadDWORD();
    void WriteDWORD(DWORD value);
    /// CStringUtilities::ReadFromStream; its standard exceptions pass unchanged.
    _bstr_t ReadString();
    /// CStringUtilities::WriteToStream; its standard exceptions pass unchanged.
    void WriteString(const _bstr_t& text);
    /// Reads one VARIANT. A short or failing read, a text record count of 1 or above
    /// 0x100000, an object type or a text that does not convert to the recorded type
    /// fails with ERR_STREAM_ERROR; nothing partly read is kept.
    _variant_t ReadVariant();
    /// Writes a copy of `value` (a value that cannot be copied raises _com_error). An
    /// object, a value without text form, a text record ReadVariant would refuse
    /// (E_INVALIDARG) or a failing stream fails with ERR_STREAM_ERROR; a refused value
    /// leaves the stream as it was.
    void WriteVariant(const VARIANT& value);

    /// Checks the position before the persisted data set is read: at 0 nothing happens;
    /// elsewhere a warning is logged and reading goes on from there (which becomes the
    /// kept position), except at the very end, which is logged too and rewinds to 0.
    void FindInitialReadPosition();

    /// A new, empty memory stream that frees its memory when released. Fails with
    /// ERR_COM_OBJECT_CREATION_FAILED ("IStream") when none can be made.
    static IStreamPtr CreateMemoryStream();

private:
    /// ERR_CLASS_NOT_INITIALIZED at `function` and `line` when no stream is held.
    void CheckStream(const OLECHAR* function, int line) const;
    /// Seeks; anything but S_OK fails with ERR_STREAM_ERROR at `function` and `line`.
    ULONGLONG Seek(LONGLONG move, DWORD origin, const OLECHAR* function, int line);

    IStreamPtr m_stream;
    ULONGLONG m_keptPosition = 0;
};
