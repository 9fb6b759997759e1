// The memory stream: growth, positions past the end, refused seeks, short reads.
#include "platform/com/Stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Exercises an in-memory IStream whose reads, writes and seeks share one position. The fixture
// makes a new empty stream for each of its tests and releases it afterwards; its helpers check the
// result codes and hand back the position or the bytes delivered. The tests are sequences in which
// a call starts where the previous one stopped, so reordering steps changes the expected values.
// The last test creates its stream itself and covers the creation arguments and the interface
// query.
class StreamTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &m_stream), S_OK); }
    void TearDown() override
    {
        // TearDown also runs when the assertion in SetUp fails, and then there may be no stream to
        // release.
        if (m_stream)
            m_stream->Release();
    }

    ULONGLONG Seek(LONGLONG move, DWORD origin, HRESULT expected = S_OK)
    {
        LARGE_INTEGER distance{};
        distance.QuadPart = move;
        ULARGE_INTEGER position{};
        // The marker makes a successful Seek that forgets to report its position stand out.
        position.QuadPart = 0xDEAD;
        EXPECT_EQ(m_stream->Seek(distance, origin, &position), expected);
        return position.QuadPart;
    }
    std::vector<BYTE> Read(ULONG count)
    {
        std::vector<BYTE> bytes(count, 0xEE);
        ULONG read = 0xDEAD;
        EXPECT_EQ(m_stream->Read(bytes.data(), count, &read), S_OK);
        bytes.resize(read);
        return bytes;
    }
    void Write(std::vector<BYTE> bytes)
    {
        ULONG written = 0;
        EXPECT_EQ(m_stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
        EXPECT_EQ(written, bytes.size());
    }

    IStream* m_stream = nullptr;
};

TEST_F(StreamTest, WritesGrowTheStreamAndReadsGiveWhatItHas)
{
    Write({1, 2, 3});
    EXPECT_EQ(Seek(0, STREAM_SEEK_CUR), 3u);
    EXPECT_EQ(Seek(0, STREAM_SEEK_SET), 0u);
    EXPECT_EQ(Read(2), (std::vector<BYTE>{1, 2}));
    EXPECT_EQ(Read(5), (std::vector<BYTE>{3})) << "a short read still answers S_OK";
    EXPECT_EQ(Read(4), (std::vector<BYTE>{})) << "nothing at the end";
    // The stream holds 3 bytes, so two back from the end is position 1. The write then replaces
    // offsets 1 and 2 and appends one byte, for 4 in all.
    EXPECT_EQ(Seek(-2, STREAM_SEEK_END), 1u);
    Write({9, 9, 9});
    EXPECT_EQ(Seek(0, STREAM_SEEK_SET), 0u);
    EXPECT_EQ(Read(10), (std::vector<BYTE>{1, 9, 9, 9})) << "overwrites, then grows";
}

TEST_F(StreamTest, SeekingPastTheEndIsAllowedAndTheGapReadsAsZeros)
{
    Write({1});
    // Size 1 plus 3 gives position 4. The later write puts 7 there, and offsets 1 to 3 read as
    // zeros.
    EXPECT_EQ(Seek(3, STREAM_SEEK_END), 4u);
    EXPECT_EQ(Read(4), (std::vector<BYTE>{})) << "past the end there is nothing to read";
    Write({7});
    EXPECT_EQ(Seek(0, STREAM_SEEK_SET), 0u);
    EXPECT_EQ(Read(10), (std::vector<BYTE>{1, 0, 0, 0, 7}));
}

TEST_F(StreamTest, RefusedSeeksKeepThePosition)
{
    Write({1, 2, 3, 4});
    Seek(2, STREAM_SEEK_SET);
    struct Case
    {
        const char* name;
        LONGLONG move;
        DWORD origin;
    };
    // With 4 bytes and position 2 the first three targets are -1, 2 - 3 = -1 and 4 - 5 = -1. The
    // last row has an origin beyond the three STREAM_SEEK codes, 0 to 2.
    const Case cases[] = {
        {"before the start", -1, STREAM_SEEK_SET},
        {"before the start from the current position", -3, STREAM_SEEK_CUR},
        {"before the start from the end", -5, STREAM_SEEK_END},
        {"unknown origin", 0, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Seek(c.move, c.origin, STG_E_INVALIDFUNCTION);
        EXPECT_EQ(Seek(0, STREAM_SEEK_CUR), 2u);
    }
    EXPECT_EQ(m_stream->Read(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
    EXPECT_EQ(m_stream->Clone(nullptr), E_NOTIMPL);
}

TEST(StreamCreationTest, OnlyAnEmptyStreamWithoutMemoryHandleIsMade)
{
    // The non-null start value shows that a refused call clears the out pointer; it is never
    // dereferenced.
    IStream* stream = reinterpret_cast<IStream*>(1);
    int memory = 0;
    EXPECT_EQ(CreateStreamOnHGlobal(&memory, TRUE, &stream), E_INVALIDARG);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_POINTER);
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, FALSE, &stream), S_OK);
    ISequentialStream* sequential = nullptr;
    EXPECT_EQ(stream->QueryInterface(IID_ISequentialStream, reinterpret_cast<void**>(&sequential)), S_OK);
    sequential->Release();
    EXPECT_EQ(stream->Release(), 0u);
}

} // namespace
