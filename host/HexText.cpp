// Hexadecimal text of HART byte arrays.
#include "host/HexText.h"

#include "platform/win32/CrtText.h"

namespace {

// Converts bytes to hexadecimal text and back, two digits per byte, high half first; one bad
// character rejects the whole text.
constexpr char16_t kDigits[] = u"0123456789ABCDEF";

} // namespace

namespace HexText {

std::u16string FromBytes(std::span<const BYTE> bytes)
{
    std::u16string text;
    text.reserve(bytes.size() * 2);
    for (const BYTE value : bytes)
    {
        // 0xA4 splits into 10 and 4, which gives 'A' and then '4'.
        text.push_back(kDigits[value >> 4]);
        text.push_back(kDigits[value & 0x0F]);
    }
    return text;
}

std::optional<std::vector<BYTE>> ToBytes(std::u16string_view text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<BYTE> bytes;
    bytes.reserve(text.size() / 2);
    for (size_t index = 0; index < text.size(); index += 2)
    {
        const int high = HexDigitValue(text[index]);
        const int low = HexDigitValue(text[index + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // For "3F" high is 3 and low is 15, which makes 63.
        bytes.push_back(static_cast<BYTE>(high * 16 + low));
    }
    return bytes;
}

} // namespace HexText
