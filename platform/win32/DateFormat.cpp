// Date formatting: a small picture formatter, and the environment's short-date
// form read through a locale object of its own (newlocale, strftime_l), so the
// process locale stays as it is.
#include "platform/win32/DateFormat.h"

#include "platform/com/Utf.h"
#include "platform/win32/LastError.h"

#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Turns a calendar date into UTF-16 text and copies it to the caller's buffer under a length-query
// protocol. GetDateFormatW first checks the arguments and the date, since the helpers index their
// month tables without bounds checks. An explicit picture goes straight to FormatPicture; the
// short-date form uses the process-wide test picture when one is set, else strftime_l with the
// environment's locale. That test picture is the only mutable state shared between calls, and both
// its setter and its reader take the lock.
std::mutex g_patternLock;
// No value means the environment's form; an empty string is still a picture and gives an empty
// date text.
std::optional<std::u16string> g_testPattern; // guarded by g_patternLock

constexpr const char16_t* kDayNames[7] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                          u"Thursday", u"Friday", u"Saturday"};
constexpr const char16_t* kMonthNames[12] = {u"January",   u"February", u"March",    u"April",
                                             u"May",       u"June",     u"July",     u"August",
                                             u"September", u"October",  u"November", u"December"};

bool IsLeapYear(int year)
{
    // Century years are leap only when divisible by 400: 2000 is, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(const SYSTEMTIME& date)
{
    // The day test must come last: DaysInMonth indexes its table with month - 1, and the short
    // circuit keeps a bad month away from it.
    return date.wYear >= 1 && date.wYear <= 9999 && date.wMonth >= 1 && date.wMonth <= 12 && date.wDay >= 1 &&
           date.wDay <= DaysInMonth(date.wYear, date.wMonth);
}

/// 0 = Sunday, for the proleptic Gregorian calendar.
int DayOfWeek(int year, int month, int day)
{
    static constexpr int kOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the previous year, so that a leap day affects only the dates
    // after it.
    if (month < 3)
        year -= 1;
    // For 14 March 2016: 2016 + 504 - 20 + 5 + 2 + 14 = 2521, and 2521 % 7 = 1, Monday.
    return (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
}

std::u16string Number(int value, std::size_t minimumDigits)
{
    std::u16string digits;
    // The body runs at least once so that 0 gives "0" and not an empty text.
    do
    {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value > 0);
    if (digits.size() < minimumDigits)
        digits.insert(0, minimumDigits - digits.size(), u'0');
    return digits;
}

/// The date by a picture; texts outside the fields and quotes stand as they are.
std::u16string FormatPicture(std::u16string_view picture, const SYSTEMTIME& date)
{
    std::u16string text;
    std::size_t i = 0;
    while (i < picture.size())
    {
        const char16_t c = picture[i];
        if (c == u'\'')
        {
            ++i;
            while (i < picture.size())
            {
                if (picture[i] == u'\'')
                {
                    // Inside quotes a doubled quote is one literal quote, so the picture ''''
                    // yields a single '. A section left open runs to the end of the picture.
                    if (i + 1 < picture.size() && picture[i + 1] == u'\'')
                    {
                        text += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += picture[i++];
            }
            continue;
        }
        if (c != u'd' && c != u'M' && c != u'y')
        {
            text += c;
            ++i;
            continue;
        }
        // The whole run of one letter is a single field, so its length picks the form; five or
        // more d or M still give the full name.
        std::size_t run = 0;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        i += run;
        if (c == u'd')
        {
            if (run <= 2)
                text += Number(date.wDay, run);
            else
            {
                const std::u16string_view name = kDayNames[DayOfWeek(date.wYear, date.wMonth, date.wDay)];
                text += run == 3 ? name.substr(0, 3) : name;
            }
        }
        else if (c == u'M')
        {
            if (run <= 2)
                text += Number(date.wMonth, run);
            else
            {
                const std::u16string_view name = kMonthNames[date.wMonth - 1];
                text += run == 3 ? name.substr(0, 3) : name;
            }
        }
        else if (run <= 2)
        {
            text += Number(date.wYear % 100, run); // "y" has no leading zero, "yy" two digits
        }
        else
        {
            text += Number(date.wYear, 4);
        }
    }
    return text;
}

/// The date in the short-date form of the environment's LC_TIME.
std::u16string FormatEnvironmentShortDate(const SYSTEMTIME& date)
{
    // LC_CTYPE is loaded along with LC_TIME because the CODESET query below depends on it.
    locale_t locale = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (!locale)
        locale = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    if (!locale)
        return FormatPicture(u"MM/dd/yy", date);
    std::tm time{};
    time.tm_year = date.wYear - 1900;
    time.tm_mon = date.wMonth - 1;
    time.tm_mday = date.wDay;
    time.tm_wday = DayOfWeek(date.wYear, date.wMonth, date.wDay);
    // tm_yday counts from 0: 14 March 2016 gives 31 + 29 + 13 = 73.
    for (int month = 1; month < date.wMonth; ++month)
        time.tm_yday += DaysInMonth(date.wYear, month);
    time.tm_yday += date.wDay - 1;
    char bytes[256] = {};
    const std::size_t length = strftime_l(bytes, sizeof bytes, nl_langinfo_l(D_FMT, locale), &time, locale);
    // Compared before freelocale, as the returned string may belong to the locale object.
    const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
    freelocale(locale);
    if (utf8)
        return Utf8ToUtf16(std::string_view(bytes, length));
    std::u16string text;
    // Going through unsigned char keeps byte 0xE4 at U+00E4; a signed char would extend to U+FFE4.
    for (std::size_t i = 0; i < length; ++i)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
    return text;
}

int Fail(DWORD error)
{
    // 0 can't be mistaken for success, because a successful result counts the terminator and is at
    // least 1.
    SetLastError(error);
    return 0;
}

} // namespace

int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR buffer, int capacity)
{
    if (locale != LOCALE_USER_DEFAULT || (format ? flags != 0 : flags != DATE_SHORTDATE) || capacity < 0 ||
        (!buffer && capacity > 0))
        return Fail(ERROR_INVALID_PARAMETER);
    SYSTEMTIME day{};
    if (date)
        day = *date;
    else
        GetLocalTime(&day);
    if (!IsValidDate(day))
        return Fail(ERROR_INVALID_PARAMETER);

    std::u16string text;
    if (format)
    {
        text = FormatPicture(format, day);
    }
    else
    {
        std::optional<std::u16string> pattern;
        {
            std::lock_guard<std::mutex> lock(g_patternLock);
            // Copied under the lock and formatted after its release, so a concurrent change of the
            // picture can't affect this call.
            pattern = g_testPattern;
        }
        text = pattern ? FormatPicture(*pattern, day) : FormatEnvironmentShortDate(day);
    }
    const std::size_t needed = text.size() + 1;
    if (capacity == 0)
        return static_cast<int>(needed);
    // Checked before any write, so a short buffer stays untouched: "14.03.2016" needs 11 units,
    // and a capacity of 10 fails.
    if (static_cast<std::size_t>(capacity) < needed)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    text.copy(buffer, text.size());
    buffer[text.size()] = u'\0';
    return static_cast<int>(needed);
}

void SetShortDatePatternForTesting(const OLECHAR* pattern)
{
    std::lock_guard<std::mutex> lock(g_patternLock);
    // Keeps its own copy, so the caller's string need not outlive the call.
    if (pattern)
        g_testPattern = std::u16string(pattern);
    else
        g_testPattern.reset();
}
