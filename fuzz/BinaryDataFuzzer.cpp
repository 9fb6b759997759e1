// Fuzz target: CBinaryData, the buffer HART replies are read from: filled from
// a hexadecimal text or from bytes, read as bytes, words, signed 24-bit values
// and singles at every offset, in both byte orders.
//
// The first byte picks the byte order and whether the text ends at a NUL; the
// rest is the text (and, when it is no hex text, the bytes). Promises checked:
// AssignFromText takes what to_byte_array takes and keeps the buffer on a
// refusal; a typed read at an offset inside the buffer gives the bytes there,
// most significant first for order 1, missing ones as zero; a read at or past
// the end raises "Invalid index at CBinaryData::Read"; copies read the same.
#include "FuzzSupport.h"

#include "framework/foundation/BinaryData.h"
#include "framework/foundation/Conversions.h"

#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

/// The `width` bytes at `offset` (missing ones zero) as one number in `order`.
std::uint32_t Expected(const std::string& bytes, std::size_t offset, int width, bool mostSignificantFirst)
{
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i)
    {
        const std::size_t at = offset + static_cast<std::size_t>(i);
        const std::uint32_t byte = at < bytes.size() ? static_cast<BYTE>(bytes[at]) : 0;
        value = mostSignificantFirst ? (value << 8) | byte : value | (byte << (8 * i));
    }
    return value;
}

template <class Read>
bool RaisesInvalidIndex(Read read)
{
    try
    {
        read();
    }
    catch (const std::runtime_error& e)
    {
        return std::string(e.what()) == "Invalid index at CBinaryData::Read";
    }
    return false;
}

void CheckReads(const CBinaryData& data, const std::string& bytes, bool mostSignificantFirst)
{
    FUZZ_CHECK(data.GetSize() == bytes.size(), "the buffer holds another number of bytes");
    const std::size_t last = std::min<std::size_t>(bytes.size(), 64);
    for (std::size_t offset = 0; offset < last; ++offset)
    {
        const auto at = static_cast<DWORD>(offset);
        FUZZ_CHECK(data.ReadByte(at) == static_cast<BYTE>(bytes[offset]), "ReadByte reads another byte");
        FUZZ_CHECK(data.ReadWord(at) == Expected(bytes, offset, 2, mostSignificantFirst), "ReadWord reads wrong");
        std::uint32_t raw = Expected(bytes, offset, 3, mostSignificantFirst);
        const LONG int24 = raw > 0x7FFFFF ? static_cast<LONG>(raw) - 0x1000000 : static_cast<LONG>(raw);
        FUZZ_CHECK(data.ReadInt24(at) == int24, "ReadInt24 reads wrong");
        raw = Expected(bytes, offset, 4, mostSignificantFirst);
        FUZZ_CHECK(std::bit_cast<std::uint32_t>(data.ReadFloat(at)) == raw, "ReadFloat reads other bits");
        BYTE copy[8] = {};
        const DWORD copied = data.Read(copy, 8, at);
        FUZZ_CHECK(copied == std::min<std::size_t>(8, bytes.size() - offset), "Read copies another number of bytes");
        FUZZ_CHECK(std::memcmp(copy, bytes.data() + offset, copied) == 0, "Read copies other bytes");
    }
    for (DWORD offset : {static_cast<DWORD>(bytes.size()), static_cast<DWORD>(bytes.size() + 1), DWORD{0xFFFFFFFF}})
    {
        if (offset < bytes.size())
            continue; // the size wrapped
        FUZZ_CHECK(RaisesInvalidIndex([&] { data.ReadByte(offset); }), "a read past the end does not fail");
        FUZZ_CHECK(RaisesInvalidIndex([&] { data.ReadFloat(offset); }), "a read past the end does not fail");
        BYTE none[1];
        FUZZ_CHECK(RaisesInvalidIndex([&] { data.Read(none, 0, offset); }), "a read past the end does not fail");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int order = data[0] >> 1; // 1 and any other order
    const bool mostSignificantFirst = order == 1;
    const bool cut = (data[0] & 1) != 0;
    const std::u16string text = fuzz::TextOf(data + 1, size - 1);

    CBinaryData buffer;
    buffer.SetByteOrder(order);
    buffer.Assign(reinterpret_cast<const BYTE*>("\x01\x02"), 2);

    std::string bytes;
    bool fromText = true;
    try
    {
        DWORD count = 0;
        const std::unique_ptr<BYTE[]> expected = CConversions::to_byte_array(_bstr_t(text), count, cut);
        bytes.assign(reinterpret_cast<const char*>(expected.get()), count);
    }
    catch (const std::exception&)
    {
        fromText = false;
    }
    try
    {
        buffer.AssignFromText(_bstr_t(text), cut);
        FUZZ_CHECK(fromText, "AssignFromText takes a text to_byte_array refuses");
    }
    catch (const std::exception&)
    {
        FUZZ_CHECK(!fromText, "AssignFromText refuses a text to_byte_array takes");
        FUZZ_CHECK(buffer.GetSize() == 2 && buffer.ReadByte(1) == 2, "a refused text changes the buffer");
        bytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);
        buffer.Assign(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    }
    CheckReads(buffer, bytes, mostSignificantFirst);

    const CBinaryData copy(buffer);
    CheckReads(copy, bytes, mostSignificantFirst);
    CBinaryData moved(std::move(buffer));
    CheckReads(moved, bytes, mostSignificantFirst);
    return 0;
}
