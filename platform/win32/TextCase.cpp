// The fixed simple case mapping of ASCII and Latin-1 letters.
#include "platform/win32/TextCase.h"

OLECHAR SimpleLowerCase(OLECHAR c)
{
    // U+00D7 is the multiplication sign, not a letter, though it lies among the capitals. Example:
    // U+00C4 becomes U+00E4.
    if ((c >= u'A' && c <= u'Z') || (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7))
        return static_cast<OLECHAR>(c + 0x20);
    return c;
}

OLECHAR SimpleUpperCase(OLECHAR c)
{
    // U+00F7 is the division sign. U+00FF stays as it is because its capital, U+0178, lies outside
    // Latin-1.
    if ((c >= u'a' && c <= u'z') || (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7))
        return static_cast<OLECHAR>(c - 0x20);
    return c;
}

DWORD CharLowerBuffW(LPWSTR text, DWORD length)
{
    if (!text)
        return 0;
    for (DWORD i = 0; i < length; ++i)
        text[i] = SimpleLowerCase(text[i]);
    return length;
}

DWORD CharUpperBuffW(LPWSTR text, DWORD length)
{
    if (!text)
        return 0;
    for (DWORD i = 0; i < length; ++i)
        text[i] = SimpleUpperCase(text[i]);
    return length;
}

int _wcsnicmp(const OLECHAR* a, const OLECHAR* b, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        // Testing only `a` for the NUL is enough: with no difference, `b` ends at the same place.
        // "B" against "a" gives 0x62 - 0x61 = 1.
        const int difference = static_cast<int>(SimpleLowerCase(a[i])) - static_cast<int>(SimpleLowerCase(b[i]));
        if (difference != 0 || a[i] == u'\0')
            return difference;
    }
    return 0;
}

int _wcsicmp(const OLECHAR* a, const OLECHAR* b)
{
    return _wcsnicmp(a, b, static_cast<std::size_t>(-1));
}
