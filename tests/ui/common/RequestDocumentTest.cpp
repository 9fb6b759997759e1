// RequestDocument: the request text the controls send, read back as the
// business object reads it, and the HART date of the Information page with
// its two kinds of failure.
#include "ui/common/RequestDocument.h"

#include "tests/ui/common/TextTrace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the request text built from attribute values and the conversion of a typed date to hex
// digits. One test pins the exact markup, the next sends values through Build and reads them back
// with CViewDataRequest::Read, so that writer and reader must agree. The date test is a table in
// which each row names its outcome, and that outcome selects the assertion.
TEST(RequestDocumentTest, DocXMLWritesTheElevenValuesInOrderAsTheFormatDefinesThem)
{
    std::array<_bstr_t, CViewDataRequest::AttributeCount> values;
    values.fill(_bstr_t(u"None"));
    values[0] = u"A";
    EXPECT_EQ(Narrow(RequestDocument::DocXML(values).view()),
              "<ViewData><ControlData Attribute1=\"A\" Attribute2=\"None\" Attribute3=\"None\" Attribute4=\"None\" "
              "Attribute5=\"None\" Attribute6=\"None\" Attribute7=\"None\" Attribute8=\"None\" Attribute9=\"None\" "
              "Attribute10=\"None\" Attribute11=\"None\"/></ViewData>");
    // A short list is padded with "None" up to eleven values, so one value through Build must
    // equal the full array filled above.
    EXPECT_EQ(Narrow(RequestDocument::Build({u"A"}).view()), Narrow(RequestDocument::DocXML(values).view()));
}

TEST(RequestDocumentTest, ValuesRoundTripThroughTheBusinessObjectsReader)
{
    // The first value holds characters that XML must escape, and they have to come back unchanged.
    // The second shows that an empty value stays empty and does not turn into "None".
    const _bstr_t request = RequestDocument::Build({u"a<b&\"c", u"", u"00000000"});
    const std::vector<_bstr_t> read = CViewDataRequest::Read(request, CViewDataRequest::WriteRequestCount);
    // Fatal on a wrong size, because the lines below index into the vector.
    ASSERT_EQ(read.size(), 11u);
    EXPECT_EQ(read[0].view(), u"a<b&\"c");
    EXPECT_EQ(read[1].view(), u"");
    EXPECT_EQ(read[2].view(), u"00000000");
    for (std::size_t position = 3; position < read.size(); ++position)
        EXPECT_EQ(read[position].view(), RequestDocument::kNone) << "position " << position + 1;

    // Twelve values are one more than a request holds; the surplus is refused, not cut off.
    EXPECT_THROW(RequestDocument::Build({u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11", u"12"}),
                 std::invalid_argument);
}

// The expected result of a date row. The row's digits are compared only for Digits; the other two
// each demand their own exception type.
enum class DateOutcome
{
    Digits,
    Unreadable,
    OutOfRange,
};

TEST(RequestDocumentTest, ConvertDateGivesDayMonthAndYearBytesOrFailsWithItsKind)
{
    struct Row
    {
        std::u16string_view text;
        DateOutcome outcome;
        std::u16string_view digits;
    };
    // Each number becomes one byte, and the year is counted from 1900: 2009 - 1900 = 109 = 6D, so
    // 1/3/2009 gives 01 03 6D. The last year that fits is 2155 (FF). Numbers are rounded before
    // the range check, so 1899.4 becomes 1899 and fails. A year typed as 10 means the year 10, not
    // 1910, and is out of range.
    const Row rows[] = {
        {u"1/3/2009", DateOutcome::Digits, u"01036D"},
        {u"31/12/1999", DateOutcome::Digits, u"1F0C63"},
        {u"15/10/1910", DateOutcome::Digits, u"0F0A0A"},
        {u"1/1/2155", DateOutcome::Digits, u"0101FF"},
        {u"1/1/1900", DateOutcome::Digits, u"010100"},
        {u" 5 / 03 /2009", DateOutcome::Digits, u"05036D"},    // blanks around a number
        {u"1/3/2009/ignored", DateOutcome::Digits, u"01036D"}, // a "/" in the year ends the walk
        {u"2.5/3.5/2009.4", DateOutcome::Digits, u"02046D"},   // nearest integer, halves to even
        {u"/3/2009", DateOutcome::Unreadable, {}},
        {u"1/x/2009", DateOutcome::Unreadable, {}},
        {u"1/3", DateOutcome::Unreadable, {}},
        {u"1/3/", DateOutcome::Unreadable, {}},
        {u"1/3/20 09", DateOutcome::Unreadable, {}},
        {u"1/3/2009x", DateOutcome::Unreadable, {}},
        {u"", DateOutcome::Unreadable, {}},
        {u"10/10/10", DateOutcome::OutOfRange, {}},
        {u"32/1/2000", DateOutcome::OutOfRange, {}},
        {u"1/13/2000", DateOutcome::OutOfRange, {}},
        {u"0/1/2000", DateOutcome::OutOfRange, {}},
        {u"1/0/2000", DateOutcome::OutOfRange, {}},
        {u"1/1/2156", DateOutcome::OutOfRange, {}},
        {u"1/1/1899.4", DateOutcome::OutOfRange, {}},
        {u"-1/1/2000", DateOutcome::OutOfRange, {}},
        {u"1/1/99999999999999999999", DateOutcome::OutOfRange, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Narrow(row.text));
        switch (row.outcome)
        {
        case DateOutcome::Digits: EXPECT_EQ(Narrow(RequestDocument::ConvertDate(row.text)), Narrow(row.digits)); break;
        case DateOutcome::Unreadable:
            EXPECT_THROW(RequestDocument::ConvertDate(row.text), RequestDocument::UnreadableDate);
            break;
        case DateOutcome::OutOfRange:
            EXPECT_THROW(RequestDocument::ConvertDate(row.text), RequestDocument::DateOutOfRange);
            break;
        }
    }
}

} // namespace
