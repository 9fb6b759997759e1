// _com_error: accessors with and without an error object, message texts and
// the error object taken over by _com_issue_errorex.
#include "platform/com/ComError.h"

#include "platform/com/ComPtr.h"
#include "tests/platform/com/CountingObject.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Any value other than GUID_NULL serves, since GUID_NULL is what an error without an error object
// reports.
constexpr GUID kSomeInterface = MakeGuid("6E3A61C2-1D0B-4C57-9E0A-2F4B7C1A0DFE");

// Builds an error object through ICreateErrorInfo and returns it by its IErrorInfo interface. The
// local pointer drops its reference on return, so the caller holds the only one. The strings come
// by value so that data() gives a writable pointer. EXPECT is used because ASSERT cannot return
// from a function with a result.
IErrorInfoPtr MakeErrorInfo(std::u16string description, std::u16string source, const GUID& guid)
{
    ICreateErrorInfoPtr create;
    EXPECT_EQ(CreateErrorInfo(&create), S_OK);
    create->SetGUID(guid);
    create->SetDescription(description.data());
    create->SetSource(source.data());
    return IErrorInfoPtr(create);
}

// Reads the reference count without changing it: Release returns what is left after the AddRef is
// undone, which is the count on entry. A smart pointer passed here lends its pointer and adds
// nothing to the result.
ULONG RefsOf(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

TEST(ComErrorTest, AccessorsWithoutErrorObject)
{
    _com_error e(E_FAIL);
    EXPECT_EQ(e.Error(), E_FAIL);
    EXPECT_EQ(e.ErrorInfo(), nullptr);
    EXPECT_EQ(e.Description().GetBSTR(), nullptr);
    EXPECT_EQ(e.Source().GetBSTR(), nullptr);
    EXPECT_EQ(e.GUID(), GUID_NULL);
}

TEST(ComErrorTest, AccessorsWithErrorObjectAndPairedReferences)
{
    IErrorInfoPtr info = MakeErrorInfo(u"DTM is busy", u"Korvalent.TMX330", kSomeInterface);
    {
        // True makes the error add its own reference, so info holds one and e the second.
        _com_error e(DISP_E_TYPEMISMATCH, info, true);
        EXPECT_EQ(RefsOf(info), 2u);
        EXPECT_EQ(e.Description(), u"DTM is busy");
        EXPECT_EQ(e.Source(), u"Korvalent.TMX330");
        EXPECT_EQ(e.GUID(), kSomeInterface);

        // False adopts the reference that ErrorInfo already added; adding another here would leak
        // one.
        IErrorInfoPtr carried(e.ErrorInfo(), false);
        EXPECT_TRUE(carried == info);
        EXPECT_EQ(RefsOf(info), 3u) << "ErrorInfo hands out a reference of its own";

        std::optional<_com_error> copy(e);
        _com_error assigned(E_FAIL);
        assigned = *copy;
        // Self assignment must keep the error object alive and the count unchanged. The five
        // references are info, e, carried, copy and assigned.
        assigned = assigned;
        EXPECT_EQ(RefsOf(info), 5u);
        copy.reset();
        EXPECT_EQ(assigned.Description(), u"DTM is busy");
        EXPECT_EQ(assigned.Error(), DISP_E_TYPEMISMATCH);
        // Dropping copy left four references; overwriting assigned with an error that has no
        // object brings the count to three.
        assigned = _com_error(E_FAIL);
        EXPECT_EQ(RefsOf(info), 3u);
    }
    EXPECT_EQ(RefsOf(info), 1u);

    info.AddRef(); // a reference the next _com_error takes over (addRef false)
    {
        _com_error adopting(E_FAIL, info, false);
    }
    EXPECT_EQ(RefsOf(info), 1u);
}

TEST(ComErrorTest, ErrorMessages)
{
    // Codes from 0x80040201 to 0x8004FFFF are numbered by their low 16 bits minus 0x200: 0x20E -
    // 0x200 = 14 and 0xFFFF - 0x200 = 65023. 0x80040200 itself falls outside that range. Unknown
    // codes print in hex without leading zeros, so 0x00012345 becomes 0x12345.
    struct Case
    {
        std::uint32_t hr;
        std::u16string_view expected;
    };
    constexpr Case cases[] = {
        {0x8004020Eu, u"IDispatch error #14"},
        {0x80040201u, u"IDispatch error #1"},
        {0x80040249u, u"IDispatch error #73"},
        {0x8004FFFFu, u"IDispatch error #65023"},
        {0x80040200u, u"Unknown error 0x80040200"},
        {0x80040001u, u"Unknown error 0x80040001"},
        {0x80050000u, u"Unknown error 0x80050000"},
        {0xDEADBEEFu, u"Unknown error 0xDEADBEEF"},
        {0x00012345u, u"Unknown error 0x12345"},
        {0x80004003u, u"Invalid pointer"},
        {0x80040154u, u"Class not registered"},
        {0x80070002u, u"File not found"},
        {0x80020005u, u"Type mismatch"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.hr));
        EXPECT_EQ(std::u16string_view(_com_error(HResult(c.hr)).ErrorMessage()), c.expected);
    }
}

TEST(ComErrorTest, MessageOfCopyOutlivesOriginal)
{
    std::optional<_com_error> original(_com_error(HResult(0x8004020Eu)));
    _com_error copy(*original);
    _com_error assigned(E_FAIL);
    assigned = *original;
    // The messages are first requested after the original is destroyed, so neither copy may depend
    // on its storage.
    original.reset();
    EXPECT_EQ(std::u16string_view(copy.ErrorMessage()), u"IDispatch error #14");
    EXPECT_EQ(std::u16string_view(assigned.ErrorMessage()), u"IDispatch error #14");
}

TEST(ComErrorTest, IssueErrorExTakesErrorObjectOnlyWhenObjectSupportsIt)
{
    struct Case
    {
        const char* name;
        bool object;
        HRESULT supports; // E_NOINTERFACE: no ISupportErrorInfo
        bool carries;
    };
    const Case cases[] = {
        {"supported", true, S_OK, true},
        {"not for this interface", true, S_FALSE, false},
        {"no ISupportErrorInfo", true, E_NOINTERFACE, false},
        {"no object", false, S_OK, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        IErrorInfoPtr info = MakeErrorInfo(u"left behind", u"", GUID_NULL);
        // The error object waits in the slot that _com_issue_errorex reads. It may be taken only
        // if the object answers S_OK for the given interface.
        ASSERT_EQ(SetErrorInfo(0, info), S_OK);
        // A new CountingThing already has one reference, so false adopts it instead of adding a
        // second.
        ITestThingPtr object(c.object ? new CountingThing(0, c.supports) : nullptr, false);
        try
        {
            _com_issue_errorex(E_INVALIDARG, object, IID_ITestThing);
        }
        catch (const _com_error& e)
        {
            EXPECT_EQ(e.Error(), E_INVALIDARG);
            // Without an error object the description is null, which compares equal to the empty
            // text.
            EXPECT_EQ(e.Description(), c.carries ? u"left behind" : u"");
            IErrorInfoPtr carried(e.ErrorInfo(), false);
            EXPECT_EQ(carried == info, c.carries);
        }
        IErrorInfoPtr rest;
        // GetErrorInfo also empties the slot, so an object left behind cannot reach the next case.
        EXPECT_EQ(GetErrorInfo(0, &rest), c.carries ? S_FALSE : S_OK) << "only a carried error object leaves the slot";
        // Both pointers are cleared before the count is read; rest may still hold a reference to
        // info.
        rest = nullptr;
        object = nullptr;
        EXPECT_EQ(RefsOf(info), 1u);
    }
    EXPECT_EQ(CountingThing::Live(), 0);
}

} // namespace
