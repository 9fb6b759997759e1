// Storage and typed reads of CBinaryData.
//
// Values are put into little-endian order and assembled by CLittleEndian, so
// the result does not depend on the byte order of the machine.
#include "framework/foundation/BinaryData.h"

#include "framework/foundation/Conversions.h"
#include "framework/foundation/LittleEndian.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>

// Holds bytes in one owned array with a used size and a capacity, and reads typed values from it
// by offset. New contents enter through Assign, which makes room with Reserve, while the typed
// reads share ReadOrdered. That helper copies through Read and reverses only its local copy when
// the byte order is 1, so stored bytes never change and SetByteOrder affects just the reads that
// follow it.
CBinaryData::CBinaryData(const CBinaryData& other) : m_byteOrder(other.m_byteOrder)
{
    Assign(other.m_data.get(), other.m_size);
}

CBinaryData::CBinaryData(CBinaryData&& other) noexcept
    : m_data(std::move(other.m_data)), m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)), m_byteOrder(other.m_byteOrder)
{}

CBinaryData& CBinaryData::operator=(const CBinaryData& other)
{
    if (this != &other)
    {
        // The copy is built first, so a failed allocation leaves this object as it was; the move
        // after it cannot throw.
        CBinaryData copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CBinaryData& CBinaryData::operator=(CBinaryData&& other) noexcept
{
    if (this != &other)
    {
        m_data = std::move(other.m_data);
        // Size and capacity must drop to 0 along with the moved pointer, or the source would claim
        // bytes it no longer has.
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_byteOrder = other.m_byteOrder;
    }
    return *this;
}

CBinaryData::~CBinaryData() = default;

void CBinaryData::SetByteOrder(int order)
{
    m_byteOrder = order;
}

void CBinaryData::Reserve(DWORD capacity)
{
    if (capacity <= m_capacity)
        return;
    auto grown = std::make_unique<BYTE[]>(capacity); // zero-filled
    if (m_size > 0)
        std::memcpy(grown.get(), m_data.get(), m_size);
    m_data = std::move(grown);
    m_capacity = capacity;
}

void CBinaryData::Clear()
{
    m_data.reset();
    m_size = 0;
    m_capacity = 0;
}

void CBinaryData::Assign(const BYTE* bytes, DWORD count)
{
    if (bytes == nullptr || count == 0)
    {
        Clear();
        return;
    }
    // Bytes lying wholly in this buffer cannot outnumber its capacity, so Reserve then returns
    // early and the source pointer stays valid.
    Reserve(count);
    std::memmove(m_data.get(), bytes, count); // the source may lie in this buffer
    m_size = count;
}

void CBinaryData::AssignFromText(const _bstr_t& text, bool cutAtTerminator)
{
    DWORD count = 0;
    std::unique_ptr<BYTE[]> bytes = CConversions::to_byte_array(text, count, cutAtTerminator);
    Assign(bytes.get(), count);
}

DWORD CBinaryData::Read(BYTE* destination, DWORD count, DWORD offset) const
{
    if (offset >= m_size)
        throw std::runtime_error("Invalid index at CBinaryData::Read");
    // size - offset cannot wrap here; offset + count could.
    const DWORD copied = std::min(count, m_size - offset);
    if (copied > 0)
        std::memcpy(destination, m_data.get() + offset, copied);
    return copied;
}

template <DWORD width>
void CBinaryData::ReadOrdered(BYTE (&bytes)[width], DWORD offset) const
{
    // Read may deliver fewer than width bytes, and the zeros stand in for the rest. With 01 02
    // stored, ReadInt24(0) sees 01 02 00: byte order 1 gives 0x010200, any other order 0x000201.
    std::fill(bytes, bytes + width, BYTE{0});
    Read(bytes, width, offset);
    if (m_byteOrder == 1)
        ReverseBytes(bytes, width);
}

BYTE CBinaryData::ReadByte(DWORD offset) const
{
    BYTE bytes[1];
    ReadOrdered(bytes, offset);
    return bytes[0];
}

WORD CBinaryData::ReadWord(DWORD offset) const
{
    BYTE bytes[2];
    ReadOrdered(bytes, offset);
    return static_cast<WORD>(CLittleEndian::Read(bytes, 2));
}

LONG CBinaryData::ReadInt24(DWORD offset) const
{
    BYTE bytes[3];
    ReadOrdered(bytes, offset);
    const auto value = static_cast<LONG>(CLittleEndian::Read(bytes, 3));
    // Values with bit 23 set are negative: 0x800000 is 8388608, less 16777216 gives -8388608.
    return value > 0x7FFFFF ? value - 0x1000000 : value;
}

float CBinaryData::ReadFloat(DWORD offset) const
{
    BYTE bytes[4];
    ReadOrdered(bytes, offset);
    const auto bits = static_cast<std::uint32_t>(CLittleEndian::Read(bytes, 4));
    return std::bit_cast<float>(bits);
}

void CBinaryData::ReverseBytes(BYTE* bytes, DWORD count)
{
    if (count > 1)
        std::reverse(bytes, bytes + count);
}
