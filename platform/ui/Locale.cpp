// Locale: the user's separator through a locale object of its own (newlocale),
// so that the process's locale and other threads are left alone.
#include "platform/ui/Locale.h"

#include "platform/com/Utf.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <mutex>

#include <string_view>
#include <utility>

namespace ui {

namespace {

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

/// The settings newlocale reads for the numeric category: where locales lie, then
/// the names in the order it takes them.
std::string NumericSettings()
{
    std::string settings;
    for (const char* name : {"LOCPATH", "LC_ALL", "LC_NUMERIC", "LANG"})
    {
        const char* value = std::getenv(name);
        settings += value ? value : "";
        settings += '\0';
    }
    return settings;
}

std::u16string ReadDecimalSeparator()
{
    locale_t user = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr))
        return u".";
    const char* radix = ::nl_langinfo_l(RADIXCHAR, user);
    const std::string separator(TrimBlanks(radix ? std::string_view(radix) : std::string_view()));
    ::freelocale(user);
    return separator.empty() ? u"." : Utf8ToUtf16(separator);
}

} // namespace

Locale::~Locale() = default;

std::u16string UserLocale::DecimalSeparator() const
{
    // Reading a locale opens files: the separator is read again only when the
    // settings it comes from have changed since the last number.
    static std::mutex s_mutex;
    static std::string s_settings;     // guarded by s_mutex
    static std::u16string s_separator; // guarded by s_mutex
    const std::string settings = NumericSettings();
    const std::lock_guard lock(s_mutex);
    if (s_separator.empty() || settings != s_settings)
    {
        s_separator = ReadDecimalSeparator();
        s_settings = settings;
    }
    return s_separator;
}

FixedLocale::FixedLocale(std::u16string decimalSeparator) : m_decimalSeparator(std::move(decimalSeparator)) {}

} // namespace ui
