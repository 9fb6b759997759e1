// Windows-1252 to UTF-16: one table for the bytes 0x80 to 0x9F, every other
// byte stands for the code point of its value.
#include "platform/win32/CodePage.h"

#include "platform/win32/LastError.h"

#include <cstddef>
#include <cstring>

namespace {

// 0x80 to 0x9F; the unassigned 0x81, 0x8D, 0x8F, 0x90 and 0x9D keep their value.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t FromWindows1252(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : static_cast<char16_t>(byte);
}

int Fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

} // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int count, LPWSTR wide, int capacity)
{
    if (codePage != CP_WINDOWS_1252 || flags != 0 || !text || count == 0 || count < -1 || capacity < 0 ||
        (!wide && capacity > 0))
        return Fail(ERROR_INVALID_PARAMETER);
    // One byte gives one code unit, so the length of the input is the answer.
    const std::size_t length = count == -1 ? std::strlen(text) + 1 : static_cast<std::size_t>(count);
    if (length > static_cast<std::size_t>(0x7FFFFFFF))
        return Fail(ERROR_INVALID_PARAMETER);
    if (capacity == 0)
        return static_cast<int>(length);
    if (static_cast<std::size_t>(capacity) < length)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    for (std::size_t i = 0; i < length; ++i)
        wide[i] = FromWindows1252(static_cast<unsigned char>(text[i]));
    return static_cast<int>(length);
}
