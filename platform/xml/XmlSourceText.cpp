// XmlSourceText: decoding of source bytes and positions in the source.
#include "platform/xml/XmlSourceText.h"

#include "platform/com/Utf.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Turns a document's source bytes into one UTF-8 text and maps byte indices of that text back to
// line, column and offset in UTF-16 units. FromBytes picks a decoder from the leading bytes, and
// only then from the encoding name in the XML declaration. Borrowed UTF-16 text takes the other
// path: WriteUtf8 must have run before Locate has any bytes to scan for it. Locate resumes from a
// cursor shared between calls, while LineText looks for its line from the start each time.
char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// std::equal reads as many characters of `b` as `a` has, so the sizes must be compared first.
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
    // Without a closing "?>", find gives npos and the whole text is searched.
    std::string_view declaration = bytes.substr(0, bytes.find("?>"));
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return {};
    // Steps over the eight letters of "encoding".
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
    // The value ends at the same kind of quote that opened it; if that is missing, the result is
    // empty.
    char quote = declaration[at++];
    std::size_t end = declaration.find(quote, at);
    return end == std::string_view::npos ? std::string() : std::string(declaration.substr(at, end - at));
}

/// Sixteen bytes at `at`, none of them a line end or beyond ASCII (GCC's vector
/// types compile to the machine's own vector instructions).
bool IsPlainRun(const char* at)
{
    using Bytes = unsigned char __attribute__((vector_size(16)));
    Bytes bytes;
    // Copying allows `at` to have any alignment.
    std::memcpy(&bytes, at, sizeof bytes);
    // Each comparison fills a byte with ones where it holds and zeros elsewhere, so one odd byte
    // makes the halves below nonzero.
    const auto odd = (bytes >= 0x80) | (bytes == '\n') | (bytes == '\r');
    std::uint64_t halves[2];
    std::memcpy(halves, &odd, sizeof halves);
    return (halves[0] | halves[1]) == 0;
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
    // The loop takes whole pairs only; a leftover last byte becomes one replacement character.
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
            // A Latin-1 byte is its own code point, so two UTF-8 bytes suffice: 0xE9 becomes 0xC3
            // 0xA9.
            utf8.push_back(static_cast<char>(0xC0 | (b >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return utf8;
}

} // namespace

std::optional<XmlSourceText> XmlSourceText::FromBytes(std::string_view bytes, std::u16string& reason)
{
    auto startsWith = [&bytes](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
    if (startsWith("\xEF\xBB\xBF"))
        return XmlSourceText(std::string(bytes.substr(3)));
    if (startsWith("\xFF\xFE"))
        return XmlSourceText(Utf16BytesToUtf8(bytes.substr(2), false));
    if (startsWith("\xFE\xFF"))
        return XmlSourceText(Utf16BytesToUtf8(bytes.substr(2), true));
    // The explicit length is needed because the literal holds zero bytes, at which a plain
    // conversion would stop. Nothing is cut off here, as these bytes belong to the declaration
    // itself.
    if (startsWith(std::string_view("<\0?\0", 4)))
        return XmlSourceText(Utf16BytesToUtf8(bytes, false));
    if (startsWith(std::string_view("\0<\0?", 4)))
        return XmlSourceText(Utf16BytesToUtf8(bytes, true));

    std::string encoding = DeclaredEncoding(bytes);
    // ASCII is a subset of UTF-8, so these bytes are kept unchanged.
    if (encoding.empty() || EqualsIgnoringCase(encoding, "UTF-8") || EqualsIgnoringCase(encoding, "US-ASCII") ||
        EqualsIgnoringCase(encoding, "ASCII"))
        return XmlSourceText(std::string(bytes));
    if (EqualsIgnoringCase(encoding, "ISO-8859-1") || EqualsIgnoringCase(encoding, "latin1"))
        return XmlSourceText(Latin1ToUtf8(bytes));
    reason = u"The encoding \"" + Utf8ToUtf16(encoding) + u"\" is not supported.";
    return std::nullopt;
}

std::size_t XmlSourceText::Utf8Size() const noexcept
{
    return m_isUtf16 ? Utf8Length(m_utf16) : m_utf8.size();
}

void XmlSourceText::WriteUtf8(char* out) const noexcept
{
    if (!m_isUtf16)
    {
        std::copy(m_utf8.begin(), m_utf8.end(), out);
        return;
    }
    m_written = std::string_view(out, Utf16ToUtf8(m_utf16, out));
    // The cursor described the bytes scanned before; the new buffer has to be counted from its
    // start.
    m_cursor = Cursor{};
}

XmlSourceText::Position XmlSourceText::Locate(std::size_t byteIndex) const
{
    const std::string_view text = m_isUtf16 ? m_written : std::string_view(m_utf8);
    byteIndex = std::min(byteIndex, text.size());
    // The cursor only moves forward, so a smaller index starts over.
    if (byteIndex < m_cursor.byte)
        m_cursor = Cursor{};
    Cursor& c = m_cursor;
    const char* bytes = text.data();
    while (c.byte < byteIndex)
    {
        // Runs of ASCII other than line ends move the column only.
        std::size_t plain = 0;
        // A run must end at or before the target. For index 40 in plain text two runs cover 32
        // bytes and the last 8 go one by one.
        while (c.byte + plain + 16 <= byteIndex && IsPlainRun(bytes + c.byte + plain))
            plain += 16;
        if (plain != 0)
        {
            c.byte += plain;
            c.column += static_cast<LONG>(plain);
            c.offset += static_cast<LONG>(plain);
            c.afterCarriageReturn = false;
            continue;
        }
        auto b = static_cast<unsigned char>(bytes[c.byte]);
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
            // Continuation bytes add nothing, since the lead byte has counted the whole character.
            if ((b & 0xC0) != 0x80)
            {
                LONG units = b >= 0xF0 ? 2 : 1; // a four-byte sequence is a surrogate pair
                c.column += units;
                c.offset += units;
            }
        }
        ++c.byte;
    }
    // The cursor's column counts the units before the index, hence the 1 added.
    return Position{c.line, c.column + 1, c.offset};
}

std::u16string XmlSourceText::LineText(LONG line, LONG* lineOffset) const
{
    if (m_isUtf16)
    {
        // The line as the parser read it: an unpaired surrogate is U+FFFD.
        const std::u16string_view text = m_utf16;
        std::size_t start = 0;
        // When the text has too few lines, `start` ends at its size and the result is empty.
        for (LONG current = 1; current < line && start < text.size(); ++current)
        {
            std::size_t end = text.find_first_of(u"\r\n", start);
            if (end == std::u16string_view::npos)
            {
                start = text.size();
                break;
            }
            start = end + (text.substr(end, 2) == u"\r\n" ? 2 : 1);
        }
        if (lineOffset)
            *lineOffset = static_cast<LONG>(start);
        // On the last line find_first_of gives npos, which min turns into the text's end.
        const std::size_t end = std::min(text.find_first_of(u"\r\n", start), text.size());
        return Utf8ToUtf16(Utf16ToUtf8(text.substr(start, end - start)));
    }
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
    // `start` is a byte index here, so Locate converts it to UTF-16 units; this also moves the
    // shared cursor.
    if (lineOffset)
        *lineOffset = Locate(start).filepos;
    std::size_t end = std::min(m_utf8.find_first_of("\r\n", start), m_utf8.size());
    return Utf8ToUtf16(std::string_view(m_utf8).substr(start, end - start));
}
