// Tests of CRepository: the saved block byte by byte, the order of names, the
// merge of a loaded block, the dirty flag and a load that fails halfway.
#include "framework/foundation/Repository.h"

#include "framework/foundation/BaseException.h"

#include "StreamTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Returns a copy of the characters, because callers pass the temporary variant from GetItem, whose
// string is gone after the full expression.
std::u16string TextOf(const _variant_t& value)
{
    EXPECT_EQ(value.vt, VT_BSTR);
    return std::u16string(BstrView(value.bstrVal));
}

/// The block of b = abc and a = x: a comes first.
const Bytes kTwoItems = {
    0x02, 0, 0,    0,                                           // count
    0x02, 0, 0,    0, 0x61, 0,                                  // "a"
    0x08, 0, 0x04, 0, 0,    0, 0x78, 0, 0,    0,                // VT_BSTR "x"
    0x02, 0, 0,    0, 0x62, 0,                                  // "b"
    0x08, 0, 0x08, 0, 0,    0, 0x61, 0, 0x62, 0, 0x63, 0, 0, 0, // VT_BSTR "abc"
};

// The items are set as b, a and must be saved as a, b. In the expected bytes a name has its byte
// length in front and no terminator, 2 for "a", while a string value counts its terminator: "abc"
// takes 4 code units, hence length 8.
TEST(CRepositoryTest, SavesItemsInNameOrder)
{
    CRepository repository;
    repository.SetItem(u"b", _variant_t(u"abc"));
    repository.SetItem(u"a", _variant_t(u"x"));
    const IStreamPtr stream = StreamOf({});
    CStreamWrapper wrapper(stream);
    repository.Save(wrapper);
    EXPECT_EQ(AllBytes(stream), kTwoItems);
    EXPECT_TRUE(repository.IsDirty()); // saving leaves the flag

    CRepository empty;
    const IStreamPtr emptyStream = StreamOf({});
    CStreamWrapper emptyWrapper(emptyStream);
    empty.Save(emptyWrapper);
    // An empty repository still writes its count, four zero bytes.
    EXPECT_EQ(AllBytes(emptyStream), (Bytes{0, 0, 0, 0}));
}

TEST(CRepositoryTest, NamesInOrdinalOrderOfCodeUnits)
{
    CRepository repository;
    for (const char16_t* name : {u"ab", u"a", u"B", u"\u00E4", u""})
        repository.SetItem(name, _variant_t(LONG{1}));
    // Replaces the value 1 stored for the empty name just before, so five items are saved, not
    // six, and the last check finds 2.
    repository.SetItem(_bstr_t(), _variant_t(LONG{2})); // null is the empty name

    const IStreamPtr stream = StreamOf({});
    CStreamWrapper wrapper(stream);
    repository.Save(wrapper);
    LARGE_INTEGER start{};
    // Saving leaves the stream position behind the block, so it is moved back before reading.
    ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(wrapper.ReadDWORD(), 5u);
    std::vector<std::u16string> names;
    for (int i = 0; i < 5; ++i)
    {
        names.emplace_back(wrapper.ReadString().view());
        // The value is read and dropped to bring the stream to the next name.
        wrapper.ReadVariant();
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"", u"B", u"a", u"ab", u"\u00E4"}));
    EXPECT_EQ(static_cast<LONG>(repository.GetItem(u"")), 2);
}

// Loading replaces "a", adds "b" and leaves "c", which the block does not mention.
TEST(CRepositoryTest, LoadMergesIntoTheItemsHeld)
{
    CRepository repository;
    repository.SetItem(u"c", _variant_t(u"kept"));
    repository.SetItem(u"a", _variant_t(u"replaced"));
    const IStreamPtr stream = StreamOf(kTwoItems);
    CStreamWrapper wrapper(stream);
    repository.Load(wrapper);

    // The two SetItem calls had set the flag; a complete load clears it.
    EXPECT_FALSE(repository.IsDirty());
    EXPECT_EQ(TextOf(repository.GetItem(u"a")), u"x");
    EXPECT_EQ(TextOf(repository.GetItem(u"b")), u"abc");
    EXPECT_EQ(TextOf(repository.GetItem(u"c")), u"kept");

    const IStreamPtr saved = StreamOf({});
    CStreamWrapper savedWrapper(saved);
    repository.Save(savedWrapper);
    // The count is stored with its low byte first, so the first byte is enough to see three items.
    EXPECT_EQ(AllBytes(saved).at(0), 3u); // three items

    // Setting marks it dirty even for the same value.
    repository.SetItem(u"c", _variant_t(u"kept"));
    EXPECT_TRUE(repository.IsDirty());
    repository.ClearDirty();
    EXPECT_FALSE(repository.IsDirty());
}

// Copies are made in both directions: changing the variant after SetItem, or the one GetItem
// returned, does not reach the stored item.
TEST(CRepositoryTest, ItemsAreCopies)
{
    CRepository repository;
    _variant_t value(u"first");
    repository.SetItem(u"name", value);
    value = _variant_t(u"changed");
    _variant_t got = repository.GetItem(u"name");
    got = _variant_t(u"changed too");
    EXPECT_EQ(TextOf(repository.GetItem(u"name")), u"first");
}

TEST(CRepositoryTest, MissingNameThrows)
{
    CRepository repository;
    repository.SetItem(u"a", _variant_t(LONG{1}));
    try
    {
        // Differs from the stored "a" in case alone, so the exception also shows that names are
        // case-sensitive.
        repository.GetItem(u"A");
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "CRepository: Item not found");
    }
}

TEST(CRepositoryTest, ALoadThatFailsHalfwayKeepsWhatItReadAndStaysDirty)
{
    // Of the 8 bytes announced for "abc" just 4 remain, so the load reads all of "a" and the name
    // "b" before it fails.
    Bytes truncated(kTwoItems.begin(), kTwoItems.end() - 4); // the value of b is cut short
    CRepository repository;
    repository.SetItem(u"c", _variant_t(u"kept"));
    // The flag starts clean, so the dirty state found afterwards was set by the failed load
    // itself.
    repository.ClearDirty();
    const IStreamPtr stream = StreamOf(truncated);
    CStreamWrapper wrapper(stream);
    try
    {
        repository.Load(wrapper);
        ADD_FAILURE() << "no exception";
    }
    catch (const CBaseException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), ERR_STREAM_ERROR);
    }
    // A failed load is not rolled back: "a" is already stored, "c" is untouched, and "b" is absent
    // because its value never arrived whole. The set flag records that the contents have changed.
    EXPECT_TRUE(repository.IsDirty());
    EXPECT_EQ(TextOf(repository.GetItem(u"a")), u"x");
    EXPECT_EQ(TextOf(repository.GetItem(u"c")), u"kept");
    EXPECT_THROW(repository.GetItem(u"b"), std::runtime_error);
}

} // namespace
