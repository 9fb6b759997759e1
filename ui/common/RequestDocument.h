// The request documents a user-interface control sends with every numbered
// read or write request, and the HART date bytes of its Information page.
//
// A request is the document of `CViewDataRequest` (the one definition of the
// format, which the business object reads back): eleven positional values,
// "None" where a position is unused. `ConvertDate` turns the date the page
// shows ("day/month/year") into the six hex digits of the HART date.
//
// Pure functions; any thread may call them.
//
//   _bstr_t read = RequestDocument::Build();                    // eleven "None"
//   _bstr_t fixed = RequestDocument::Build({u"00000000"});      // Attribute1 set, ten "None"
//   std::u16string date = RequestDocument::ConvertDate(u"1/3/2009");   // "01036D"
#pragma once

#include "framework/documents/ViewDataRequest.h"

#include "platform/com/Bstr.h"

#include <array>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace RequestDocument {

/// The value of an unused position.
inline constexpr std::u16string_view kNone = u"None";

/// The request text of the eleven values, in the order of their positions
/// (the control's `DocXML`). DOM failures leave as their COM error.
_bstr_t DocXML(const std::array<_bstr_t, CViewDataRequest::AttributeCount>& values);

/// The request text of `leading` in the first positions and "None" in the
/// others. std::invalid_argument for more than eleven values.
_bstr_t Build(std::initializer_list<std::u16string_view> leading = {});

/// A date text that cannot be read: a field is missing or empty, or not a number.
class UnreadableDate : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// A date whose day, month or year lies outside what the HART date holds.
class DateOutOfRange : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The HART date of a "day/month/year" text: day, month and year minus 1900,
/// two upper-case hex digits each ("1/3/2009" gives "01036D").
///
/// The text is walked from its start: characters up to a "/" make the day, then
/// the month, then the year; a "/" in the year ends the walk. Each field is a
/// decimal number (blanks around it allowed, a sign and a fraction too), taken to
/// the nearest integer, halves to even. UnreadableDate when a field is empty or
/// no number; DateOutOfRange unless the day lies in 1 to 31, the month in 1 to 12
/// and the year in 1900 to 2155, the years one byte holds.
std::u16string ConvertDate(std::u16string_view text);

} // namespace RequestDocument
