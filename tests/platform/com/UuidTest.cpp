// UUIDs: version 4, the text form, and two calls differing.
#include "platform/com/Uuid.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Turns UUIDs into text and checks the lower-case form, the version and variant digits and that
// two new values differ; Text copies the characters before RpcStringFreeW releases the buffer and
// nulls the pointer.
std::u16string Text(const UUID& uuid)
{
    RPC_WSTR text = nullptr;
    EXPECT_EQ(UuidToStringW(&uuid, &text), RPC_S_OK);
    std::u16string result(text ? text : u"");
    EXPECT_EQ(RpcStringFreeW(&text), RPC_S_OK);
    EXPECT_EQ(text, nullptr);
    return result;
}

TEST(UuidTest, TextIsLowerCaseWithoutBraces)
{
    constexpr UUID known = MakeGuid("0123ABCD-4567-89EF-A0B1-C2D3E4F5A6B7");
    EXPECT_EQ(Text(known), u"0123abcd-4567-89ef-a0b1-c2d3e4f5a6b7");
}

TEST(UuidTest, NewUuidsAreRandomVersionFour)
{
    UUID first{};
    UUID second{};
    ASSERT_EQ(UuidCreate(&first), RPC_S_OK);
    ASSERT_EQ(UuidCreate(&second), RPC_S_OK);
    EXPECT_NE(first, second);
    const std::u16string text = Text(first);
    ASSERT_EQ(text.size(), 36u);
    for (std::size_t hyphen : {8u, 13u, 18u, 23u})
        EXPECT_EQ(text[hyphen], u'-');
    // Index 14 opens the third group and index 19 the fourth. The variant fixes the top two bits
    // of that digit to 10, which leaves 8, 9, a or b.
    EXPECT_EQ(text[14], u'4') << "version 4";
    EXPECT_NE(std::u16string(u"89ab").find(text[19]), std::u16string::npos) << "variant 1";
    EXPECT_EQ(UuidCreate(nullptr), RPC_S_INVALID_ARG);
}

} // namespace
