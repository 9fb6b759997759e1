// Dates in VARIANTs: the stored date texts converted to VT_DATE, and VT_DATE
// values split into calendar fields.
#include "platform/com/Variant.h"

#include "platform/com/Utf.h"
#include "platform/win32/LocalTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Converts texts to VT_DATE with VariantChangeType and splits date values with
// VariantTimeToSystemTime. A date counts days from 1899-12-30 and carries the time of day as its
// fraction. ToDate does the first step and ExpectFields checks the outcome of the second; accepted
// texts pass through both, rejected ones stop after the first. In the table of accepted texts, the
// text, the number and the fields of a row describe the same moment and must change together.
struct Fields
{
    int year, month, day, dayOfWeek, hour, minute, second;
};

void ExpectFields(const SYSTEMTIME& time, const Fields& expected)
{
    EXPECT_EQ(time.wYear, expected.year);
    EXPECT_EQ(time.wMonth, expected.month);
    EXPECT_EQ(time.wDay, expected.day);
    EXPECT_EQ(time.wDayOfWeek, expected.dayOfWeek);
    EXPECT_EQ(time.wHour, expected.hour);
    EXPECT_EQ(time.wMinute, expected.minute);
    EXPECT_EQ(time.wSecond, expected.second);
    EXPECT_EQ(time.wMilliseconds, 0);
}

HRESULT ToDate(const char16_t* text, VARIANT& out)
{
    _variant_t source(text);
    // Callers pass an uninitialised VARIANT, and VariantChangeType releases what its destination
    // held, so the type code must be valid first.
    VariantInit(&out);
    return VariantChangeType(&out, &source, 0, VT_DATE);
}

TEST(VariantDateTest, StoredDateTextsBecomeDatesOfTheirDay)
{
    struct Case
    {
        const char16_t* text;
        double date;
        Fields fields;
    };
    // Before day 0 the fraction still adds to the size of the number: 06:00 on day -1 is -1.25,
    // not -0.75. The fourth field is the day of the week with Sunday as 0, so 2016-03-14 has 1, a
    // Monday.
    const Case cases[] = {
        {u"2016-03-14", 42443.0, {2016, 3, 14, 1, 0, 0, 0}},
        {u"2017-02-13T12:00:00", 42779.5, {2017, 2, 13, 1, 12, 0, 0}},
        {u"2016-02-29", 42429.0, {2016, 2, 29, 1, 0, 0, 0}},
        {u"1899-12-30", 0.0, {1899, 12, 30, 6, 0, 0, 0}},
        {u"1899-12-29T06:00:00", -1.25, {1899, 12, 29, 5, 6, 0, 0}},
        {u"0100-01-01", -657434.0, {100, 1, 1, 5, 0, 0, 0}},
        {u"9999-12-31T23:59:59", 2958465.0 + 86399.0 / 86400.0, {9999, 12, 31, 5, 23, 59, 59}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        VARIANT date;
        ASSERT_EQ(ToDate(c.text, date), S_OK);
        EXPECT_EQ(date.vt, VT_DATE);
        EXPECT_DOUBLE_EQ(date.date, c.date);
        SYSTEMTIME time{};
        ASSERT_TRUE(VariantTimeToSystemTime(date.date, &time));
        ExpectFields(time, c.fields);
    }
}

TEST(VariantDateTest, AnyOtherTextIsNoDate)
{
    // Fields must have their full width, blanks are refused, and a time needs the T and its
    // seconds. The day must exist too: 2015-02-29 fails, while 2016-02-29 converts in the test
    // above.
    const char16_t* const texts[] = {
        u"14/03/2016",
        u"2016-3-14",
        u" 2016-03-14",
        u"2016-03-14 ",
        u"2016-03-14T10:20",
        u"2016-03-14 10:20:30",
        u"2016-02-30",
        u"2015-02-29",
        u"2016-13-01",
        u"2016-00-10",
        u"0099-12-31",
        u"2016-03-14T24:00:00",
        u"2016-03-14T10:60:00",
        u"",
        u"45000",
        u"+016-03-14",
    };
    for (const char16_t* text : texts)
    {
        SCOPED_TRACE(Utf16ToUtf8(text));
        VARIANT date;
        EXPECT_EQ(ToDate(text, date), DISP_E_TYPEMISMATCH);
        EXPECT_EQ(date.vt, VT_EMPTY);
    }
}

TEST(VariantDateTest, SystemTimeRoundsToTheSecondAndRefusesValuesOutsideTheYears)
{
    SYSTEMTIME time{};
    // 0.999999999 of a day is about 86399.9999 seconds, which rounds to 86400 and so carries into
    // the next day.
    ASSERT_TRUE(VariantTimeToSystemTime(0.999999999, &time)); // rounds up to the next midnight
    ExpectFields(time, {1899, 12, 31, 0, 0, 0, 0});
    ASSERT_TRUE(VariantTimeToSystemTime(-0.5, &time)); // before day 0 the time still counts forward
    // The day part is 0 and the fraction is 12 hours, so -0.5 means noon of 1899-12-30, just as
    // 0.5 would.
    ExpectFields(time, {1899, 12, 30, 6, 12, 0, 0});

    // The first two values lie one day before 0100-01-01 (-657434) and one day after 9999-12-31
    // (2958465). NaN compares false with everything, so a range check has to be phrased to refuse
    // it.
    for (double outside :
         {-657435.0, 2958466.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    {
        SCOPED_TRACE(outside);
        EXPECT_FALSE(VariantTimeToSystemTime(outside, &time));
    }
    EXPECT_FALSE(VariantTimeToSystemTime(42443.0, nullptr));
}

} // namespace
