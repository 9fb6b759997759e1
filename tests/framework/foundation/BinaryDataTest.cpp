// Tests of CBinaryData: typed reads in both byte orders, reads at and past the
// end, and deep copies.
#include "framework/foundation/BinaryData.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The typed reads are expected to raise the same text as Read itself, so one constant covers them
// all.
constexpr const char* kInvalidIndex = "Invalid index at CBinaryData::Read";

// Callers pass a temporary vector that is gone once the call's statement ends, so the tests rely
// on Assign having copied the bytes.
CBinaryData Data(const std::vector<BYTE>& bytes, int order)
{
    CBinaryData data;
    data.Assign(bytes.data(), static_cast<DWORD>(bytes.size()));
    data.SetByteOrder(order);
    return data;
}

/// The what() text of the std::runtime_error `call` raises; empty when none.
template <class Call>
std::string RuntimeErrorOf(Call call)
{
    // An exception of another family, such as std::invalid_argument, is not caught here and fails
    // the test. Such cases need EXPECT_THROW instead.
    try
    {
        call();
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return {};
}

enum class Width
{
    Byte,
    Word,
    Int24,
    Float
};

TEST(CBinaryDataTest, TypedReadsInBothByteOrders)
{
    const struct
    {
        std::vector<BYTE> bytes;
        int order;
        Width width;
        DWORD offset;
        // A double holds the byte, word, 24-bit and float results exactly, so one column serves
        // all widths and the comparison needs no tolerance.
        double expected;
    } cases[] = {
        {{0xFF, 0xFF, 0xFE}, 1, Width::Int24, 0, -2},
        {{0x7F, 0xFF, 0xFF}, 1, Width::Int24, 0, 8388607},
        {{0x80, 0x00, 0x00}, 1, Width::Int24, 0, -8388608},
        {{0x01, 0x02, 0x03}, 0, Width::Int24, 0, 197121},
        {{0x01, 0x02, 0x03}, 1, Width::Int24, 0, 66051},
        {{0x00, 0x12, 0x34}, 1, Width::Int24, 1, 0x123400}, // short tail: missing byte is zero
        {{0x01, 0x02}, 1, Width::Word, 0, 0x0102},
        {{0x01, 0x02}, 0, Width::Word, 0, 0x0201},
        {{0x01, 0x02}, 7, Width::Word, 0, 0x0201}, // any order but 1 reads as stored
        {{0x11, 0xAB}, 1, Width::Word, 1, 0xAB00}, // last byte, order 1: b * 256
        {{0x11, 0xAB}, 0, Width::Word, 1, 0x00AB},
        {{0xFE, 0x80}, 1, Width::Byte, 1, 0x80},
        {{0x3F, 0x80, 0x00, 0x00}, 1, Width::Float, 0, 1.0},
        {{0x00, 0x00, 0x80, 0x3F}, 0, Width::Float, 0, 1.0},
        {{0xC2, 0xF6, 0xE9, 0x79}, 1, Width::Float, 0, static_cast<double>(-123.456f)},
        {{0x00, 0x40, 0x49}, 1, Width::Float, 1, 3.140625}, // short tail: 40 49 00 00
    };
    // Order 1 puts the first byte highest: FF FF FE is 0xFFFFFE, and with bit 23 as the sign that
    // is 16777214 - 16777216 = -2. In order 0 the bytes 01 02 03 give 1 + 2 * 256 + 3 * 65536 =
    // 197121.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "width " << static_cast<int>(c.width) << ", order " << c.order << ", offset "
                                        << c.offset << ", expected " << c.expected);
        const CBinaryData data = Data(c.bytes, c.order);
        switch (c.width)
        {
        case Width::Byte: EXPECT_EQ(data.ReadByte(c.offset), c.expected); break;
        case Width::Word: EXPECT_EQ(data.ReadWord(c.offset), c.expected); break;
        case Width::Int24: EXPECT_EQ(data.ReadInt24(c.offset), c.expected); break;
        case Width::Float: EXPECT_EQ(data.ReadFloat(c.offset), c.expected); break;
        }
    }
}

TEST(CBinaryDataTest, ReadsFromTheEndOnwardsRaiseInvalidIndex)
{
    const CBinaryData data = Data({1, 2, 3}, 1);
    const CBinaryData empty;
    BYTE sink[4] = {};
    // Arguments are destination, count, offset. An offset equal to the size is already invalid,
    // even when no byte is asked for.
    EXPECT_EQ(RuntimeErrorOf([&] { data.Read(sink, 0, 3); }), kInvalidIndex);
    EXPECT_EQ(RuntimeErrorOf([&] { data.Read(sink, 1, 3); }), kInvalidIndex);
    // Here offset + count wraps to 0 in 32 bits, so a bounds check on the sum would let the read
    // pass; the offset has to be tested by itself.
    EXPECT_EQ(RuntimeErrorOf([&] { data.Read(sink, 1, 0xFFFFFFFF); }), kInvalidIndex);
    // With no bytes stored, offset 0 is already the end.
    EXPECT_EQ(RuntimeErrorOf([&] { empty.Read(sink, 1, 0); }), kInvalidIndex);
    EXPECT_EQ(RuntimeErrorOf([&] { data.ReadByte(3); }), kInvalidIndex);
    EXPECT_EQ(RuntimeErrorOf([&] { data.ReadWord(3); }), kInvalidIndex);
    EXPECT_EQ(RuntimeErrorOf([&] { data.ReadInt24(4); }), kInvalidIndex);
    EXPECT_EQ(RuntimeErrorOf([&] { data.ReadFloat(3); }), kInvalidIndex);
}

TEST(CBinaryDataTest, ReadCopiesOnlyTheBytesThatRemain)
{
    const CBinaryData data = Data({1, 2, 3, 4, 5}, 0);
    const struct
    {
        DWORD count;
        DWORD offset;
        std::vector<BYTE> copied;
    } cases[] = {
        {0xFFFFFFFF, 1, {2, 3, 4, 5}}, // offset + count would wrap in 32 bits
        {0xFFFFFFFE, 4, {5}},
        {2, 1, {2, 3}},
        {0, 2, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "count " << c.count << ", offset " << c.offset);
        // The counts in the table can exceed these 8 bytes by far. That works because Read cuts
        // the count to what remains, at most 4 bytes here, and the 0xEE fill reveals a byte
        // written too many.
        std::vector<BYTE> destination(8, 0xEE);
        const DWORD copied = data.Read(destination.data(), c.count, c.offset);
        // The return value is the number of bytes really copied: with 5 bytes stored, offset 4
        // leaves 1 whatever larger count was asked for. A count of 0 inside the data returns 0 and
        // raises nothing.
        ASSERT_EQ(copied, c.copied.size());
        std::vector<BYTE> expected = c.copied;
        expected.resize(destination.size(), 0xEE); // nothing written beyond the copied bytes
        EXPECT_EQ(destination, expected);
    }
}

TEST(CBinaryDataTest, AssignFromTextReplacesOrKeepsTheContents)
{
    CBinaryData data;
    data.SetByteOrder(1);
    data.AssignFromText(u"0A1b0C", false);
    ASSERT_EQ(data.GetSize(), 3u);
    EXPECT_EQ(data.ReadWord(0), 0x0A1B);

    // A bad text raises and leaves the bytes as they were.
    EXPECT_EQ(RuntimeErrorOf([&] { data.AssignFromText(u"0Azz", false); }), "Input format is not valid");
    // An odd number of digits raises std::invalid_argument, which is not a std::runtime_error, so
    // RuntimeErrorOf would not catch it.
    EXPECT_THROW(data.AssignFromText(u"0A1", false), std::invalid_argument);
    ASSERT_EQ(data.GetSize(), 3u);
    EXPECT_EQ(data.ReadByte(2), 0x0C);

    // Fewer bytes: the old bytes beyond the new size are never read.
    data.AssignFromText(u"FF", false);
    EXPECT_EQ(data.GetSize(), 1u);
    // The missing low byte reads as zero. If the old second byte 1B were still used, the result
    // would be 0xFF1B.
    EXPECT_EQ(data.ReadWord(0), 0xFF00);
    EXPECT_EQ(RuntimeErrorOf([&] { data.ReadByte(1); }), kInvalidIndex);

    // An empty text leaves no bytes; the byte order survives.
    data.AssignFromText(u"", false);
    EXPECT_EQ(data.GetSize(), 0u);
    data.AssignFromText(u"0102", false);
    // Order 0 would give 0x0201 here, so the value shows that order 1 is still set.
    EXPECT_EQ(data.ReadWord(0), 0x0102);
}

TEST(CBinaryDataTest, CopiesAreDeep)
{
    CBinaryData original = Data({1, 2, 3}, 1);
    CBinaryData copy(original);
    // Default construction followed by assignment exercises the assignment operator, apart from
    // the copy constructor above.
    CBinaryData assigned;
    assigned = original;
    // The new contents differ in value and in length, so a copy that shared the buffer or the size
    // would show it. The temporary vector lives until the end of this statement.
    original.Assign(std::vector<BYTE>{9, 9, 9, 9}.data(), 4);
    original.SetByteOrder(0);

    for (const CBinaryData* data : {&copy, &assigned})
    {
        ASSERT_EQ(data->GetSize(), 3u);
        EXPECT_EQ(data->ReadInt24(0), 0x010203); // bytes and byte order of the original at copy time
    }
    // Clearing the original must not take the bytes away from the copy.
    original.Clear();
    EXPECT_EQ(copy.ReadByte(2), 3);

    // From here on copy is moved from and is not read again.
    CBinaryData moved(std::move(copy));
    EXPECT_EQ(moved.ReadInt24(0), 0x010203);
}

} // namespace
