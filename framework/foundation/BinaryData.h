// A growable byte buffer from which the fields of HART replies are read.
//
// The buffer is filled from bytes or from a hexadecimal text; typed reads take
// bytes, 16-bit words, signed 24-bit values and IEEE-754 singles from an
// offset. With byte order 1 multi-byte values are read most significant byte
// first, as HART sends them; any other order reads them least significant
// byte first. A read that runs past the end takes the missing bytes as zero;
// a read that starts at or beyond the end raises std::runtime_error
// "Invalid index at CBinaryData::Read".
//
//   CBinaryData data;
//   data.AssignFromText(u"0102FFFE", false);
//   data.SetByteOrder(1);
//   WORD w = data.ReadWord(0);      // 0x0102
//   LONG v = data.ReadInt24(1);     // 0x02FFFE
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

#include <memory>

/// Not locked: each user keeps its own object. Copies are deep.
class CBinaryData
{
public:
    CBinaryData() = default;
    CBinaryData(const CBinaryData& other);
    CBinaryData(CBinaryData&& other) noexcept;
    CBinaryData& operator=(const CBinaryData& other);
    CBinaryData& operator=(CBinaryData&& other) noexcept;
    virtual ~CBinaryData();

    /// 1: multi-byte values are read most significant byte first; any other
    /// value: as stored (least significant first). 0 at construction.
    void SetByteOrder(int order);
    /// Grows the capacity to `capacity` when it is smaller; the bytes kept are
    /// copied, the new ones are zero. Never shrinks.
    void Reserve(DWORD capacity);
    /// Frees the bytes; size and capacity become 0, the byte order stays.
    void Clear();
    /// Replaces the contents by a copy of `count` bytes; a null pointer or a
    /// count of 0 clears the buffer.
    void Assign(const BYTE* bytes, DWORD count);
    /// Replaces the contents by the bytes of a hexadecimal text (see
    /// CConversions::to_byte_array); on a conversion error the contents stay
    /// as they were and the error is raised.
    void AssignFromText(const _bstr_t& text, bool cutAtTerminator);

    /// Number of bytes in use.
    DWORD GetSize() const { return m_size; }

    /// Copies min(count, size - offset) bytes from `offset` to `destination`
    /// and answers that number. An offset at or beyond the size raises
    /// std::runtime_error "Invalid index at CBinaryData::Read", also for a
    /// count of 0.
    DWORD Read(BYTE* destination, DWORD count, DWORD offset) const;
    BYTE ReadByte(DWORD offset) const;
    /// Two bytes as an unsigned 16-bit value.
    WORD ReadWord(DWORD offset) const;
    /// Three bytes as a signed 24-bit value: FF FF FE (byte order 1) gives -2.
    LONG ReadInt24(DWORD offset) const;
    /// Four bytes as an IEEE-754 single-precision value.
    float ReadFloat(DWORD offset) const;

    /// Reverses `count` bytes in place; nothing for 0 or 1.
    static void ReverseBytes(BYTE* bytes, DWORD count);

private:
    /// Reads `width` bytes (missing trailing ones zero) and puts them in
    /// least-significant-first order.
    template <DWORD width>
    void ReadOrdered(BYTE (&bytes)[width], DWORD offset) const;

    std::unique_ptr<BYTE[]> m_data;
    DWORD m_size = 0;
    DWORD m_capacity = 0;
    int m_byteOrder = 0;
};
