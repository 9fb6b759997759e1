// XmlSourceText: decoding of source bytes and positions in the source.
#include "platform/xml/XmlSourceText.h"

#include "platform/com/Utf.h"

#include <algorithm>

namespace {

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

/// The encoding an 8-bit text's XML declaration names; empty without one.
std::string DeclaredEncoding(std::string_view bytes)
{
    if (bytes.substr(0, 5) != "<?xml")
        return {};
    std::string_view declaration = bytes.substr(0, bytes.find("?>"));
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return {};
    at += 8;
    auto skipBlanks = [&] {
        while (at < declaration.size() && (declaration[at] == ' ' || declaration[at] == '\t' ||
                                           declaration[at] == '\r' || declaration[at] == '\n'))
            ++at;
    };
    skipBlanks();
    if (at >= declaration.size() || declaration[at] != '=')
        return {};
    ++at;
    skipBlanks();
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return {};
    char quote = declaration[at++];
    std::size_t end = declaration.find(quote, at);
    return end == std::string_view::npos ? std::string() : std::string(declaration.substr(at, end - at));
}

std::string Utf16BytesToUtf8(std::string_view bytes, bool bigEndian)
{
    std::u16string text;
    text.reserve(bytes.size() / 2 + 1);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    {
        auto first = static_cast<unsigned char>(bytes[i]);
        auto second = static_cast<unsigned char>(bytes[i + 1]);
        text.push_back(static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
    }
    if (bytes.size() % 2 != 0)
        text.push_back(u'\xFFFD');
    return Utf16ToUtf8(text);
}

std::string Latin1ToUtf8(std::string_view bytes)
{
    std::string utf8;
    utf8.reserve(bytes.size());
    for (char c : bytes)
    {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
        {
            utf8.push_back(c);
        }
        else
        {
            utf8.push_back(static_cast<char>(0xC0 | (b >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return utf8;
}

} // namespace

XmlSourceText::XmlSourceText(std::u16string_view text) : m_utf8(Utf16ToUtf8(text)) {}

std::optional<XmlSourceText> XmlSourceText::FromBytes(std::string_view bytes, std::u16string& reason)
{
    auto startsWith = [&bytes](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
    if (startsWith("\xEF\xBB\xBF"))
        return XmlSourceText(std::string(bytes.substr(3)));
    if (startsWith("\xFF\xFE"))
        return XmlSourceText(Utf16BytesToUtf8(bytes.substr(2), false));
    if (startsWith("\xFE\xFF"))
        return XmlSourceText(Utf16BytesToUtf8(bytes.substr(2), true));
    if (startsWith(std::string_view("<\0?\0", 4)))
        return XmlSourceText(Utf16BytesToUtf8(bytes, false));
    if (startsWith(std::string_view("\0<\0?", 4)))
        return XmlSourceText(Utf16BytesToUtf8(bytes, true));

    std::string encoding = DeclaredEncoding(bytes);
    if (encoding.empty() || EqualsIgnoringCase(encoding, "UTF-8") || EqualsIgnoringCase(encoding, "US-ASCII") ||
        EqualsIgnoringCase(encoding, "ASCII"))
        return XmlSourceText(std::string(bytes));
    if (EqualsIgnoringCase(encoding, "ISO-8859-1") || EqualsIgnoringCase(encoding, "latin1"))
        return XmlSourceText(Latin1ToUtf8(bytes));
    reason = u"The encoding \"" + Utf8ToUtf16(encoding) + u"\" is not supported.";
    return std::nullopt;
}

XmlSourceText::Position XmlSourceText::Locate(std::size_t byteIndex) const
{
    byteIndex = std::min(byteIndex, m_utf8.size());
    if (byteIndex < m_cursor.byte)
        m_cursor = Cursor{};
    Cursor& c = m_cursor;
    for (; c.byte < byteIndex; ++c.byte)
    {
        auto b = static_cast<unsigned char>(m_utf8[c.byte]);
        if (b == '\n')
        {
            if (!c.afterCarriageReturn)
            {
                ++c.line;
                c.column = 0;
            }
            c.afterCarriageReturn = false;
            ++c.offset;
        }
        else if (b == '\r')
        {
            ++c.line;
            c.column = 0;
            c.afterCarriageReturn = true;
            ++c.offset;
        }
        else
        {
            c.afterCarriageReturn = false;
            if ((b & 0xC0) != 0x80)
            {
                LONG units = b >= 0xF0 ? 2 : 1; // a four-byte sequence is a surrogate pair
                c.column += units;
                c.offset += units;
            }
        }
    }
    return Position{c.line, c.column + 1, c.offset};
}

std::u16string XmlSourceText::LineText(LONG line, LONG* lineOffset) const
{
    std::size_t start = 0;
    for (LONG current = 1; current < line && start < m_utf8.size(); ++current)
    {
        std::size_t end = m_utf8.find_first_of("\r\n", start);
        if (end == std::string::npos)
        {
            start = m_utf8.size();
            break;
        }
        start = end + (m_utf8.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    if (lineOffset)
        *lineOffset = Locate(start).filepos;
    std::size_t end = std::min(m_utf8.find_first_of("\r\n", start), m_utf8.size());
    return Utf8ToUtf16(std::string_view(m_utf8).substr(start, end - start));
}
