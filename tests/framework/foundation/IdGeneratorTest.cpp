// Tests of CIdGenerator (the library-wide counter and its wrap) and of the GUID
// texts of CreateGuidString.
#include "framework/foundation/IdGenerator.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Runs first in its process (each test runs in a process of its own under CTest).
TEST(CIdGeneratorTest, FirstIdsOfALoadedLibrary)
{
    EXPECT_EQ(CIdGenerator().GetId(), 2u);
    EXPECT_EQ(CIdGenerator().GetId(), 3u); // another instance shares the counter
}

TEST(CIdGeneratorTest, WrapSkipsZeroWithAWarning)
{
    LogCapture log;
    CIdGenerator generator;
    CIdGenerator::SetCounterForTest(0xFFFFFFFEu);
    EXPECT_EQ(generator.GetId(), 0xFFFFFFFFu);
    EXPECT_EQ(log.CountContaining(u"Id overflow -> 0"), 0u);
    EXPECT_EQ(generator.GetId(), 1u);
    EXPECT_EQ(log.CountContaining(u"Id overflow -> 0"), 1u);
    EXPECT_EQ(generator.GetId(), 2u);
}

TEST(CreateGuidStringTest, TextForm)
{
    const std::u16string first(CreateGuidString().view());
    const std::u16string second(CreateGuidString().view());
    for (const std::u16string& text : {first, second})
    {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        ASSERT_EQ(text.size(), 36u);
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            // Hyphens at positions 9, 14, 19 and 24 counted from 1; lower-case hexadecimal elsewhere.
            const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
            const bool hexadecimal = (text[i] >= u'0' && text[i] <= u'9') || (text[i] >= u'a' && text[i] <= u'f');
            EXPECT_TRUE(hyphen ? text[i] == u'-' : hexadecimal) << i;
        }
        EXPECT_EQ(text[14], u'4'); // a random (version 4) UUID
    }
    EXPECT_NE(first, second);
}

TEST(CreateGuidStringTest, NoUuidGivesTheEmptyText)
{
    // An unset UUID must not become an invoke id that may repeat.
    const UuidSource failing = [](UUID* uuid) -> RPC_STATUS {
        *uuid = UUID{};
        return RPC_S_UUID_NO_ADDRESS;
    };
    const _bstr_t text = CreateGuidString(failing);
    EXPECT_NE(text.GetBSTR(), nullptr);
    EXPECT_EQ(text.length(), 0u);
}

} // namespace
