// Error objects and the per-thread slot: read once, on the thread that set
// them, and released when that thread ends.
#include "platform/com/ErrorInfo.h"

#include "platform/com/ComPtr.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Checks that an error object built through ICreateErrorInfo can be installed in a slot private to
// the calling thread, read back once, and released by the slot on replacement, clearing or thread
// end. MakeErrorInfo builds the objects and RefsOf exposes their counts, so a test can tell who
// holds a reference at each step. The fixture empties the slot before and after its tests because
// they share the runner's thread, and an object left behind would be read by the next one. The
// last test works on the object alone and leaves the slot out.
constexpr GUID kSomeInterface = MakeGuid("6E3A61C2-1D0B-4C57-9E0A-2F4B7C1A0DFF");

/// A new error object with a description and no source, as a framework error reports it.
IErrorInfoPtr MakeErrorInfo(const OLECHAR* description, const GUID& guid = GUID_NULL)
{
    ICreateErrorInfoPtr create;
    EXPECT_EQ(CreateErrorInfo(&create), S_OK);
    EXPECT_EQ(create->SetGUID(guid), S_OK);
    // The zero fill supplies the terminator that the copy leaves out, so a description may have at
    // most 63 characters.
    OLECHAR text[64] = {};
    std::char_traits<OLECHAR>::copy(text, description, std::char_traits<OLECHAR>::length(description));
    EXPECT_EQ(create->SetDescription(text), S_OK);
    // `create` gives up its reference on return, which leaves the caller with the only one. The
    // slot test depends on that starting count of 1.
    IErrorInfoPtr info(create);
    EXPECT_TRUE(info);
    return info;
}

/// The reference count of `info` apart from the probe itself.
ULONG RefsOf(IErrorInfo* info)
{
    // Release reports the count that remains after it, so the pair reads the count and leaves it
    // unchanged.
    info->AddRef();
    return info->Release();
}

class ErrorInfoTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(SetErrorInfo(0, nullptr), S_OK); }
    void TearDown() override { SetErrorInfo(0, nullptr); }
};

TEST_F(ErrorInfoTest, SetThenReadOnSameThreadTakesItOut)
{
    IErrorInfoPtr info = MakeErrorInfo(u"Invalid XML format");
    ASSERT_EQ(SetErrorInfo(0, info), S_OK);

    IErrorInfoPtr read;
    ASSERT_EQ(GetErrorInfo(0, &read), S_OK);
    EXPECT_TRUE(read == info);
    BSTR description = nullptr;
    ASSERT_EQ(read->GetDescription(&description), S_OK);
    EXPECT_EQ(BstrView(description), u"Invalid XML format");
    SysFreeString(description);
    // Starts from a GUID that is not null, so the comparison proves that GetGUID wrote GUID_NULL
    // and did not just leave the variable alone.
    GUID guid = kSomeInterface;
    ASSERT_EQ(read->GetGUID(&guid), S_OK);
    EXPECT_EQ(guid, GUID_NULL);
    // The out pointer starts non-null, so only a call that writes it can pass the null check.
    // `stale` is an ordinary array and must not go to SysFreeString.
    OLECHAR stale[] = u"stale";
    BSTR source = stale;
    ASSERT_EQ(read->GetSource(&source), S_OK);
    EXPECT_EQ(source, nullptr) << "no source was set";

    IErrorInfoPtr again;
    EXPECT_EQ(GetErrorInfo(0, &again), S_FALSE) << "the slot was emptied by the first read";
    EXPECT_FALSE(again);
}

TEST_F(ErrorInfoTest, AbsentOnAnotherThread)
{
    IErrorInfoPtr info = MakeErrorInfo(u"mine");
    ASSERT_EQ(SetErrorInfo(0, info), S_OK);
    HRESULT elsewhere = E_FAIL;
    bool elsewhereNull = false;
    // join returns before the captured locals are read, so they need no lock.
    std::thread([&] {
        IErrorInfo* read = nullptr;
        elsewhere = GetErrorInfo(0, &read);
        elsewhereNull = read == nullptr;
    }).join();
    EXPECT_EQ(elsewhere, S_FALSE);
    EXPECT_TRUE(elsewhereNull);

    IErrorInfoPtr read;
    EXPECT_EQ(GetErrorInfo(0, &read), S_OK) << "the other thread left this thread's object alone";
    EXPECT_TRUE(read == info);
}

TEST_F(ErrorInfoTest, SlotKeepsOneReferenceAndDropsItAtThreadEnd)
{
    IErrorInfoPtr first = MakeErrorInfo(u"first");
    IErrorInfoPtr second = MakeErrorInfo(u"second");
    ASSERT_EQ(RefsOf(first), 1u);

    ASSERT_EQ(SetErrorInfo(0, first), S_OK);
    EXPECT_EQ(RefsOf(first), 2u);
    ASSERT_EQ(SetErrorInfo(0, second), S_OK);
    EXPECT_EQ(RefsOf(first), 1u) << "replacing releases the old object";
    EXPECT_EQ(RefsOf(second), 2u);
    ASSERT_EQ(SetErrorInfo(0, nullptr), S_OK);
    EXPECT_EQ(RefsOf(second), 1u) << "null clears the slot";

    // The new thread ends with `first` still in its own slot and does not clear it, so only the
    // cleanup at thread end can bring the count back from 2 to 1.
    std::thread([&] { EXPECT_EQ(SetErrorInfo(0, first), S_OK); }).join();
    EXPECT_EQ(RefsOf(first), 1u) << "the ended thread's slot released its reference";
}

TEST_F(ErrorInfoTest, ArgumentErrors)
{
    IErrorInfoPtr info = MakeErrorInfo(u"x");
    EXPECT_EQ(SetErrorInfo(1, info), E_INVALIDARG);
    EXPECT_EQ(GetErrorInfo(0, nullptr), E_INVALIDARG);
    EXPECT_EQ(CreateErrorInfo(nullptr), E_INVALIDARG);
    IErrorInfo* read = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &read), S_FALSE) << "a refused SetErrorInfo installed nothing";
}

TEST(ErrorObjectTest, KeepsEveryField)
{
    ICreateErrorInfoPtr create;
    ASSERT_EQ(CreateErrorInfo(&create), S_OK);
    OLECHAR source[] = u"Korvalent.TMX330";
    OLECHAR description[] = u"DTM is busy";
    ASSERT_EQ(create->SetGUID(kSomeInterface), S_OK);
    ASSERT_EQ(create->SetSource(source), S_OK);
    ASSERT_EQ(create->SetDescription(description), S_OK);
    source[0] = u'X'; // the object keeps its own copy

    IErrorInfoPtr info(create);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info == create) << "both interfaces belong to one object";
    GUID guid{};
    ASSERT_EQ(info->GetGUID(&guid), S_OK);
    EXPECT_EQ(guid, kSomeInterface);
    _bstr_t readSource;
    ASSERT_EQ(info->GetSource(readSource.GetAddress()), S_OK);
    EXPECT_EQ(readSource, u"Korvalent.TMX330");
    _bstr_t readDescription;
    ASSERT_EQ(info->GetDescription(readDescription.GetAddress()), S_OK);
    EXPECT_EQ(readDescription, u"DTM is busy");

    // `info` was obtained before this change and still sees it, because both pointers work on the
    // same object.
    ASSERT_EQ(create->SetDescription(nullptr), S_OK);
    ASSERT_EQ(info->GetDescription(readDescription.GetAddress()), S_OK);
    EXPECT_EQ(readDescription.GetBSTR(), nullptr) << "a null text stays null";
}

} // namespace
