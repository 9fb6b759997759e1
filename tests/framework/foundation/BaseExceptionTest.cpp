// CBaseException: error texts from message, language and default table, the
// COM error object of ReportErrorInfo, location and COM report texts.
#include "framework/foundation/BaseException.h"

#include "framework/foundation/DefaultErrorTexts.h"
#include "framework/foundation/LanguageSupport.h"

#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

/// Leaves the process-wide language table empty before and after a test.
class ErrorTextTest : public testing::Test
{
protected:
    // The language table outlives a single test, and a text left under a key such as
    // ERROR_TEXT_526 would replace the default text that the tests here expect.
    void SetUp() override { GetLanguageSupport()->Clear(); }
    void TearDown() override { GetLanguageSupport()->Clear(); }
};

/// Takes the calling thread's error object out of its slot.
IErrorInfoPtr TakeErrorInfo()
{
    IErrorInfoPtr info;
    // GetErrorInfo hands over the object and empties the thread's slot, so a second call without a
    // new report in between yields S_FALSE and null.
    const HRESULT hr = GetErrorInfo(0, &info);
    // Result code and pointer have to agree: S_OK comes with an object, S_FALSE with null. A
    // caller can therefore judge by the pointer alone.
    EXPECT_EQ(hr == S_OK, info != nullptr);
    return info;
}

} // namespace

TEST_F(ErrorTextTest, TextComesFromMessageLanguageOrDefaultTable)
{
    struct Case
    {
        const char* name;
        CBaseException error;
        const OLECHAR* languageText; // stored under the code's key first, when not null
        const OLECHAR* expected;
    };
    // The rows follow the lookup. Code 512 returns the message it was built with, even if that is
    // empty or a language text exists for 512. For code 526 a language text wins over the default
    // text, and code 2402, which has neither, gives the marker "_not_found_".
    const Case cases[] = {
        {"512 with message", CBaseException(u"L", u"abc", u"d"), nullptr, u"abc"},
        {"512 without message", CBaseException(u"L", ERR_NOT_SPECIFIED, u"d"), nullptr, u""},
        {"512 ignores a language text", CBaseException(u"L", u"abc", u""), u"localised 512", u"abc"},
        {"526 default", CBaseException(u"L", ERR_INVALID_XML_FORMAT, u""), nullptr, u"Invalid XML format"},
        {"526 language", CBaseException(u"L", ERR_INVALID_XML_FORMAT, u""), u"XML ungültig", u"XML ungültig"},
        {"outside the family", CBaseException(u"L", 2402, u""), nullptr, u"_not_found_"},
        {"last code", CBaseException(u"L", ERR_USER_LEVEL_PERMISSION, u""), nullptr,
         u"Permission not granted due to user level"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this, a text stored by one row would still be in the table for the rows after
        // it.
        GetLanguageSupport()->Clear();
        // The key comes from the exception itself, so the text lands exactly where GetErrorText
        // will look, for example under ERROR_TEXT_526 for code 526.
        if (c.languageText)
            GetLanguageSupport()->AddText(c.error.GetErrorTextKey(), c.languageText);
        EXPECT_EQ(c.error.GetErrorText(), _bstr_t(c.expected));
    }
}

// The text is looked up at the time of the call and not frozen in the exception: one const object
// answers with the default, then the language text, then the default again.
TEST_F(ErrorTextTest, SameExceptionFollowsALanguageChange)
{
    const CBaseException error(u"L", ERR_INVALID_XML_FORMAT, u"");
    EXPECT_EQ(error.GetErrorTextKey(), _bstr_t(u"ERROR_TEXT_526"));
    EXPECT_EQ(error.GetErrorText(), _bstr_t(u"Invalid XML format"));
    GetLanguageSupport()->AddText(u"ERROR_TEXT_526", u"XML ungültig");
    EXPECT_EQ(error.GetErrorText(), _bstr_t(u"XML ungültig"));
    GetLanguageSupport()->Clear();
    EXPECT_EQ(error.GetErrorText(), _bstr_t(u"Invalid XML format"));
}

TEST(DefaultErrorTextsTest, HoldsEveryCodeOfTheFamily)
{
    CDefaultErrorTexts* texts = GetDefaultErrorTexts();
    // The loop runs over 512 to 585 without a gap. A code added after ERR_USER_LEVEL_PERMISSION
    // needs a default text, and both this bound and the 586 check below have to move with it.
    for (WORD code = ERR_NOT_SPECIFIED; code <= ERR_USER_LEVEL_PERMISSION; ++code)
    {
        SCOPED_TRACE(code);
        // An empty default text passes here, because only the marker for a missing entry counts as
        // a failure.
        EXPECT_NE(texts->GetText(code), _bstr_t(u"_not_found_"));
    }
    EXPECT_EQ(texts->GetText(511), _bstr_t(u"_not_found_"));
    EXPECT_EQ(texts->GetText(586), _bstr_t(u"_not_found_"));
    EXPECT_EQ(texts->GetText(ERR_COM_EXCEPTION), _bstr_t(u"Catched COM wrapper exception"));
    EXPECT_EQ(texts->GetText(ERR_FRAME_CALL_FAILED),
              _bstr_t(u"Call to Frame Application returned an error or was not accepted"));
}

TEST_F(ErrorTextTest, ReportErrorInfoPublishesTheErrorOnTheCallingThreadOnly)
{
    struct Case
    {
        CBaseException error;
        HRESULT expected;
        const OLECHAR* description;
    };
    // The expected HRESULT is 0x80040000 plus the error code: 585 is 0x249 and gives 0x80040249,
    // 526 is 0x20E and gives 0x8004020E. The description is the error text alone; the details "d"
    // do not appear in it.
    const Case cases[] = {
        {CBaseException(u"L", ERR_USER_LEVEL_PERMISSION, u"d"), HResult(0x80040249u),
         u"Permission not granted due to user level"},
        {CBaseException(u"L", u"abc", u"d"), HResult(0x80040200u), u"abc"},
        {CBaseException(u"L", ERR_INVALID_XML_FORMAT, u""), HResult(0x8004020Eu), u"Invalid XML format"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error.GetErrorCode());
        EXPECT_EQ(c.error.ReportErrorInfo(GUID_NULL, GUID_NULL), c.expected);

        // The probe runs before this thread takes the object, since taking it would empty the slot
        // and prove nothing about the other thread. Starting from true makes the check fail unless
        // the probe really found nothing.
        bool otherThreadSawOne = true;
        std::thread([&] {
            IErrorInfoPtr other;
            otherThreadSawOne = GetErrorInfo(0, &other) != S_FALSE || other != nullptr;
        }).join();
        EXPECT_FALSE(otherThreadSawOne);

        IErrorInfoPtr info = TakeErrorInfo();
        // The calls below go through the pointer, so a null has to end the test here.
        ASSERT_NE(info, nullptr);
        _bstr_t description;
        _bstr_t source;
        // A non-null start value shows that GetGUID really writes GUID_NULL, rather than leaving
        // the variable as it was.
        GUID guid = MakeGuid("01234567-89AB-CDEF-0123-456789ABCDEF");
        EXPECT_EQ(info->GetDescription(description.GetAddress()), S_OK);
        EXPECT_EQ(info->GetSource(source.GetAddress()), S_OK);
        EXPECT_EQ(info->GetGUID(&guid), S_OK);
        EXPECT_EQ(description, _bstr_t(c.description));
        EXPECT_EQ(source.length(), 0u);
        EXPECT_EQ(guid, GUID_NULL);
        EXPECT_EQ(TakeErrorInfo(), nullptr) << "the error object is read once";
    }
}

TEST(BaseExceptionTest, FormatLocation)
{
    struct Case
    {
        const OLECHAR* function;
        const OLECHAR* file;
        int line;
        const OLECHAR* expected;
    };
    // An empty function name still leaves the blank before the bracket, and the line number is
    // printed as signed, so -1 stays visible.
    const Case cases[] = {
        {u"", u"f", 7, u" (f:7)"},
        {u"CDTMBaseImpl::Load", u"DTMBaseImpl.cpp", 1204, u"CDTMBaseImpl::Load (DTMBaseImpl.cpp:1204)"},
        {u"X", u"F", -1, u"X (F:-1)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(FormatLocation(c.function, c.file, c.line), _bstr_t(c.expected));
    }
}

TEST(BaseExceptionTest, ComErrorReportWithAndWithoutErrorObject)
{
    // Without an error object the description and source lines stay, but empty. The number in the
    // message is the distance from 0x80040200, so 0x8004020E gives 14 and 0x80040201 below gives
    // 1.
    EXPECT_EQ(FormatComErrorReport(_com_error(HResult(0x8004020Eu))),
              _bstr_t(u"Report:\nDescription: \nError Message: IDispatch error #14\nSource: \n"));

    ICreateErrorInfoPtr created;
    ASSERT_EQ(CreateErrorInfo(&created), S_OK);
    // The COM setters take a non-const LPOLESTR, hence the casts on the literals here and in the
    // next call.
    ASSERT_EQ(created->SetDescription(const_cast<LPOLESTR>(u"Parser failed")), S_OK);
    ASSERT_EQ(created->SetSource(const_cast<LPOLESTR>(u"Parser.1")), S_OK);
    // This assignment between different interface pointers asks the created object for IErrorInfo,
    // which can fail and leave null; the next line checks that.
    IErrorInfoPtr info = created;
    ASSERT_NE(info, nullptr);
    // The last argument makes _com_error add a reference of its own. With false it would take over
    // the reference that info still holds, and the object would be released once too often.
    const _com_error error(HResult(0x80040201u), info, true);
    EXPECT_EQ(FormatComErrorReport(error),
              _bstr_t(u"Report:\nDescription: Parser failed\nError Message: IDispatch error #1\nSource: Parser.1\n"));
}

TEST(BaseExceptionTest, CopiesShareTextsAcrossThreads)
{
    CBaseException original(u"Site (A.cpp:1)", ERR_STREAM_ERROR, u"details");
    CBaseException copied;
    // The copy is changed and assigned out inside a thread that then ends, so the texts in copied
    // have to outlive both inThread and the thread that made them.
    std::thread([&] {
        CBaseException inThread(original);
        inThread.AddLocation(u"Thread (A.cpp:2)");
        copied = inThread;
    }).join();
    // AddLocation on the copy must not reach the original, even if both share their texts. The new
    // location goes in front of the older one, separated by a line break.
    EXPECT_EQ(original.GetLocation(), _bstr_t(u"Site (A.cpp:1)"));
    EXPECT_EQ(copied.GetLocation(), _bstr_t(u"Thread (A.cpp:2)\nSite (A.cpp:1)"));
    EXPECT_EQ(copied.GetDetails(), _bstr_t(u"details"));
    EXPECT_TRUE(copied.HasError());
    EXPECT_FALSE(CBaseException().HasError());
}
