// GetDateFormatW: pictures, the short-date form (fixed by the test seam and
// from the environment), the buffer contract and refused arguments.
#include "platform/win32/DateFormat.h"

#include "platform/com/Utf.h"
#include "platform/win32/LastError.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Formats dates through GetDateFormatW and compares the text or the error it leaves. Most tests go
// through one helper that turns a failure into a readable "error" text, so successes and refusals
// are compared the same way. The short-date pattern and the local time source are process-wide
// settings that tests may replace; the destructor puts both back, even after a failed assertion,
// so that no test affects the next.
class DateFormatTest : public testing::Test
{
protected:
    ~DateFormatTest() override
    {
        SetShortDatePatternForTesting(nullptr);
        ResetLocalTimeSourceForTesting();
    }

    /// The text GetDateFormatW writes; "error <last error>" when it fails.
    static std::string Format(const SYSTEMTIME* date, const OLECHAR* format, DWORD flags = 0,
                              LCID locale = LOCALE_USER_DEFAULT)
    {
        OLECHAR buffer[255] = {};
        // Cleared first, so the code reported on failure comes from this call.
        SetLastError(ERROR_SUCCESS);
        const int written = GetDateFormatW(locale, flags, date, format, buffer, 255);
        if (written == 0)
            return "error " + std::to_string(GetLastError());
        // The returned count includes the terminator, one more than the text's length.
        EXPECT_EQ(static_cast<std::size_t>(written), std::u16string(buffer).size() + 1);
        return Utf16ToUtf8(buffer);
    }

    static constexpr SYSTEMTIME kPiDay{2016, 3, 0, 14, 10, 20, 30, 0}; // a Monday; the weekday is not read
};

TEST_F(DateFormatTest, PicturesWriteTheirFields)
{
    // The weekday field is left at 0, yet "Wed" is expected below, so the name must be worked out
    // from the date itself.
    const SYSTEMTIME early{2005, 1, 0, 5, 0, 0, 0, 0};
    struct Case
    {
        const char16_t* picture;
        const SYSTEMTIME* date;
        std::string expected;
    };
    // One letter writes the number unpadded and two pad it to two digits; for the year 2005, "y"
    // gives 5 and "yy" gives 05. Quoted text is copied as it stands, and a doubled quote inside it
    // writes one quote.
    const Case cases[] = {
        {u"dd.MM.yyyy", &kPiDay, "14.03.2016"},
        {u"d/M/yy", &early, "5/1/05"},
        {u"d/M/y", &early, "5/1/5"},
        {u"dddd, MMMM d, yyyy", &kPiDay, "Monday, March 14, 2016"},
        {u"ddd MMM", &early, "Wed Jan"},
        {u"'Year' yyyy", &kPiDay, "Year 2016"},
        {u"'it''s' d", &kPiDay, "it's 14"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Utf16ToUtf8(c.picture));
        EXPECT_EQ(Format(c.date, c.picture), c.expected);
    }
}

TEST_F(DateFormatTest, ShortDateUsesTheFixedPatternUntilReset)
{
    SetShortDatePatternForTesting(u"dd.MM.yyyy");
    EXPECT_EQ(Format(&kPiDay, nullptr, DATE_SHORTDATE), "14.03.2016");
    SetShortDatePatternForTesting(nullptr);
    // The environment's form differs between machines; every form shows day and year.
    const std::string environment = Format(&kPiDay, nullptr, DATE_SHORTDATE);
    EXPECT_NE(environment.find("14"), std::string::npos) << environment;
    EXPECT_NE(environment.find("16"), std::string::npos) << environment;
}

TEST_F(DateFormatTest, NullDateIsToday)
{
    // A fixed time source makes the result independent of the day the test runs.
    SetLocalTimeSourceForTesting([] { return SYSTEMTIME{2024, 12, 3, 24, 9, 0, 0, 0}; });
    EXPECT_EQ(Format(nullptr, u"yyyy-MM-dd"), "2024-12-24");
}

TEST_F(DateFormatTest, BufferContract)
{
    // A null buffer of size 0 asks for the size: ten characters and the terminator make 11.
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &kPiDay, u"dd.MM.yyyy", nullptr, 0), 11);
    // Room for the ten characters but not for the terminator, which must count as too small.
    OLECHAR small[10] = {};
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &kPiDay, u"dd.MM.yyyy", small, 10), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(DateFormatTest, RefusedArguments)
{
    const SYSTEMTIME noSuchDay{2015, 2, 0, 29, 0, 0, 0, 0};
    const SYSTEMTIME noSuchMonth{2015, 13, 0, 1, 0, 0, 0, 0};
    const std::string invalid = "error " + std::to_string(ERROR_INVALID_PARAMETER);
    // In order: a locale other than the user default, neither a picture nor a flag, both at once,
    // 29 February in a year that is not a leap year, and month 13.
    EXPECT_EQ(Format(&kPiDay, u"d", 0, 0x409), invalid);
    EXPECT_EQ(Format(&kPiDay, nullptr, 0), invalid);
    EXPECT_EQ(Format(&kPiDay, u"d", DATE_SHORTDATE), invalid);
    EXPECT_EQ(Format(&noSuchDay, u"d"), invalid);
    EXPECT_EQ(Format(&noSuchMonth, nullptr, DATE_SHORTDATE), invalid);
}

} // namespace
