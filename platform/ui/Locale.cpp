// Locale: the user's separator through a locale object of its own (newlocale),
// so that the process's locale and other threads are left alone.
#include "platform/ui/Locale.h"

#include "platform/com/Utf.h"

#include <langinfo.h>
#include <locale.h>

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

} // namespace

Locale::~Locale() = default;

std::u16string UserLocale::DecimalSeparator() const
{
    locale_t user = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr))
        return u".";
    const char* radix = ::nl_langinfo_l(RADIXCHAR, user);
    const std::string separator(TrimBlanks(radix ? std::string_view(radix) : std::string_view()));
    ::freelocale(user);
    return separator.empty() ? u"." : Utf8ToUtf16(separator);
}

FixedLocale::FixedLocale(std::u16string decimalSeparator) : m_decimalSeparator(std::move(decimalSeparator)) {}

} // namespace ui
