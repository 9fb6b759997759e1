// Formatting a calendar date as text for the user's locale.
//
// GetDateFormatW writes a SYSTEMTIME's date either by an explicit picture
// (the fields d, dd, ddd, dddd, M, MM, MMM, MMMM, y, yy, yyyy and literal
// text in single quotes, '' for a quote; names are English) or, with
// DATE_SHORTDATE, in the short-date form of the process environment's LC_TIME
// (LC_ALL, LC_TIME, LANG; the "C" form "%m/%d/%y" when none is installed). The
// process locale is never changed. Tests fix the short-date form for the whole
// process with a picture and restore it:
//
//   SetShortDatePatternForTesting(u"dd.MM.yyyy");
//   OLECHAR text[255];
//   GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, text, 255);   // "14.03.2016"
//   SetShortDatePatternForTesting(nullptr);
#pragma once

#include "platform/win32/LocalTime.h"
#include "platform/win32/WinTypes.h"

using LCID = DWORD;

/// The locale of the calling user; the only locale the stand-in knows.
inline constexpr LCID LOCALE_USER_DEFAULT = 0x400;

/// GetDateFormatW flag: the locale's short-date form.
inline constexpr DWORD DATE_SHORTDATE = 0x1;

/// Writes the date of `date` (the current local date when null) into
/// `buffer` of `capacity` code units, terminated, and answers the number of
/// code units written with the terminator; with `capacity` 0 the number
/// needed. Exactly one of `format` and the flag DATE_SHORTDATE chooses the
/// form. 0 with the last error ERROR_INVALID_PARAMETER for another locale,
/// another flag or a missing choice, an invalid date (month 1 to 12, a day of
/// that month, years 1 to 9999) or a null `buffer` with a capacity;
/// ERROR_INSUFFICIENT_BUFFER when the text does not fit.
DTM_PLATFORM_API int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR buffer,
                                    int capacity);

/// Makes DATE_SHORTDATE use the picture `pattern` on every thread; null
/// returns to the environment's form.
DTM_PLATFORM_API void SetShortDatePatternForTesting(const OLECHAR* pattern);
