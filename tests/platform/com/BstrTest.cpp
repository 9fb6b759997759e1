// BSTR and _bstr_t: null versus empty texts, odd byte counts, UTF-8 round
// trips, concatenation and order, buffer sharing, and copies that cross
// threads inside thrown texts.
#include "platform/com/Bstr.h"
#include "platform/com/ComError.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(BstrTest, NullAndEmptyStayDistinct)
{
    // An empty text is a real allocation of length 0, while a null source yields a null BSTR. The
    // length query and SysFreeString must both accept null, because null is a valid text here.
    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    SysFreeString(empty);
    SysFreeString(nullptr);

    _bstr_t nullText;
    _bstr_t emptyText(u"");
    EXPECT_EQ(nullText.GetBSTR(), nullptr);
    EXPECT_NE(emptyText.GetBSTR(), nullptr);
    // Equality cannot tell null from empty, so the difference shows only through GetBSTR.
    EXPECT_EQ(nullText, emptyText) << "null and empty compare equal";
}

TEST(BstrTest, OddByteCountsAreKept)
{
    // The length is kept in bytes: 3 bytes give 3 / 2 = 1 whole code unit, and the terminator
    // starts at byte 3.
    BSTR b = SysAllocStringByteLen("abc", 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringByteLen(b), 3u);
    EXPECT_EQ(SysStringLen(b), 1u);
    EXPECT_EQ(reinterpret_cast<const char*>(b)[3], '\0');
    // With true the wrapper makes its own copy, so b still belongs to the test and is freed below.
    _bstr_t copy(b, true);
    EXPECT_EQ(SysStringByteLen(copy.GetBSTR()), 3u);
    SysFreeString(b);

    // A null source reserves 4 units plus a terminator, so index 4 still lies inside the buffer.
    BSTR zeroed = SysAllocStringLen(nullptr, 4);
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(SysStringLen(zeroed), 4u);
    EXPECT_EQ(zeroed[0], 0);
    EXPECT_EQ(zeroed[4], 0);
    SysFreeString(zeroed);
}

TEST(BstrTest, Utf8RoundTrip)
{
    // The literal is split because a hex escape swallows any hex digits after it: 9F followed
    // directly by e would be read as one escape.
    const char* text = "Gr\xC3\xBC\xC3\x9F"
                       "e \xE2\x82\xAC \xF0\x9F\x98\x80";
    _bstr_t b(text);
    EXPECT_EQ(b.length(), 10u) << "the emoji takes two code units";
    EXPECT_STREQ(static_cast<const char*>(b), text);
    EXPECT_EQ(b, _bstr_t(u"Gr\u00FC\u00DFe \u20AC \U0001F600"));

    // 0xD800 opens a surrogate pair that b cannot close, so it turns into U+FFFD, the bytes EF BF
    // BD. In the other direction the invalid byte FF also becomes one U+FFFD.
    const OLECHAR lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_STREQ(static_cast<const char*>(_bstr_t(lone)), "a\xEF\xBF\xBD"
                                                          "b");
    EXPECT_EQ(_bstr_t("a\xFF"
                      "b"),
              _bstr_t(u"a\uFFFDb"));
}

TEST(BstrTest, ConcatenationAndOrder)
{
    _bstr_t a(u"TMX330");
    a += u".DTMCore";
    EXPECT_EQ(a, _bstr_t(u"TMX330.DTMCore"));
    EXPECT_EQ(_bstr_t() + _bstr_t(), _bstr_t());
    // Null plus null stays null. The comparison above would pass for an empty result too, so the
    // pointer is checked.
    EXPECT_EQ((_bstr_t() + _bstr_t()).GetBSTR(), nullptr);
    EXPECT_EQ(u"x" + _bstr_t(u"y"), _bstr_t(u"xy"));
    EXPECT_LT(_bstr_t(u"ab"), _bstr_t(u"abc"));
    EXPECT_LT(_bstr_t(), _bstr_t(u"a"));
    EXPECT_FALSE(_bstr_t(u"b") < _bstr_t(u"a"));
}

TEST(BstrTest, CopyAttachDetachShareOneBuffer)
{
    _bstr_t a(u"value");
    _bstr_t b = a;
    EXPECT_EQ(a.GetBSTR(), b.GetBSTR()) << "copies share the buffer";

    BSTR detached = b.Detach();
    EXPECT_EQ(b.GetBSTR(), nullptr);
    EXPECT_NE(detached, a.GetBSTR()) << "a shared buffer is copied before it is handed out";
    EXPECT_EQ(BstrView(detached), u"value");

    _bstr_t c;
    // Attach takes over the detached buffer, so the test must not free it. The result of copy()
    // below is the caller's own and is freed.
    c.Attach(detached);
    EXPECT_EQ(c.GetBSTR(), detached);

    BSTR fresh = c.copy();
    EXPECT_NE(fresh, c.GetBSTR());
    SysFreeString(fresh);

    _bstr_t out(u"old");
    *out.GetAddress() = SysAllocString(u"new");
    EXPECT_EQ(out, _bstr_t(u"new"));
}

TEST(BstrTest, CopiesInsideExceptionsCrossThreads)
{
    _bstr_t shared(u"thrown text");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        // The lambda captures by value, so each thread holds its own wrapper while the text buffer
        // is shared. Throwing, catching and copying then change the buffer's reference count from
        // 8 threads at once.
        threads.emplace_back([shared] {
            for (int i = 0; i < 1000; ++i)
            {
                try
                {
                    throw _bstr_t(shared);
                }
                catch (const _bstr_t& caught)
                {
                    _bstr_t kept = caught;
                    if (kept != shared)
                        ADD_FAILURE();
                    (void)static_cast<const char*>(kept);
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_STREQ(static_cast<const char*>(shared), "thrown text");
}
