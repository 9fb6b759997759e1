// XmlSourceText: the text a document is parsed from, in the UTF-8 the parser
// reads, and the positions of parse errors and elements in it.
//
// Text from loadXML arrives as UTF-16 and is taken as it is (its encoding
// declaration means nothing any more); it is borrowed, and written as UTF-8
// straight into the parser's buffer (WriteUtf8), whose bytes then serve
// Locate until the parse ends. A file's bytes are decoded by their byte order
// mark, else by the encoding of their XML declaration, else as UTF-8, and
// kept. Positions count UTF-16 code units, like the DOM's text: line and
// column are 1-based, the offset 0-based; a line ends at CR LF, CR or LF. An
// object is used by one parse at a time.
//
//   XmlSourceText source(u"<a>\n<b/></a>");
//   std::string bytes(source.Utf8Size(), '\0');
//   source.WriteUtf8(bytes.data());
//   source.Locate(4);     // {line 2, linepos 1, filepos 4}
//   source.LineText(2);   // u"<b/></a>"
#pragma once

#include "platform/com/ComTypes.h"

#include <optional>
#include <string>
#include <string_view>

class XmlSourceText
{
public:
    struct Position
    {
        LONG line = 1;
        LONG linepos = 1;
        LONG filepos = 0;
    };

    XmlSourceText() = default;
    /// Borrows `text`, which must outlive this object.
    explicit XmlSourceText(std::u16string_view text) : m_utf16(text), m_isUtf16(true) {}

    /// Decodes file bytes. Null, with `reason` set, when they name an encoding other
    /// than UTF-8, UTF-16, ISO-8859-1 or US-ASCII.
    static std::optional<XmlSourceText> FromBytes(std::string_view bytes, std::u16string& reason);

    /// The text in UTF-8, without byte order mark, when it is kept (file sources);
    /// null for a loadXML text, which WriteUtf8 writes out.
    const std::string* KeptUtf8() const noexcept { return m_isUtf16 ? nullptr : &m_utf8; }
    /// The size of the UTF-8 text.
    std::size_t Utf8Size() const noexcept;
    /// Writes the UTF-8 text (Utf8Size() bytes) at `out`, where Locate reads it from
    /// then on: `out` must stay as it is until Parsed().
    void WriteUtf8(char* out) const noexcept;
    /// The bytes WriteUtf8 wrote are gone; Locate answers the start from now on.
    void Parsed() const noexcept { m_written = {}; }

    /// Where the byte at `byteIndex` of the UTF-8 text lies (indices past the end give the
    /// end). Fast for indices that grow from call to call.
    Position Locate(std::size_t byteIndex) const;
    /// The text of line `line` (1-based) without its line end; empty past the last line.
    /// `lineOffset` receives the character offset of the line's start.
    std::u16string LineText(LONG line, LONG* lineOffset = nullptr) const;

private:
    explicit XmlSourceText(std::string utf8) : m_utf8(std::move(utf8)) {}

    // Where the last Locate ended.
    struct Cursor
    {
        std::size_t byte = 0;
        LONG line = 1;
        LONG column = 0;
        LONG offset = 0;
        bool afterCarriageReturn = false;
    };

    std::string m_utf8;          // file sources, without byte order mark
    std::u16string_view m_utf16; // loadXML sources: borrowed
    bool m_isUtf16 = false;
    mutable std::string_view m_written; // where WriteUtf8 wrote m_utf16, during the parse
    mutable Cursor m_cursor;            // a cache; each source is used by one parse at a time
};
