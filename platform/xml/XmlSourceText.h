// XmlSourceText: the text a document is parsed from, in the UTF-8 the parser
// reads, and the positions of parse errors and elements in it.
//
// Text from loadXML arrives as UTF-16 and is taken as it is (its encoding
// declaration means nothing any more). A file's bytes are decoded by their
// byte order mark, else by the encoding of their XML declaration, else as
// UTF-8. Positions count UTF-16 code units, like the DOM's text: line and
// column are 1-based, the offset 0-based; a line ends at CR LF, CR or LF.
//
//   XmlSourceText source(u"<a>\n<b/></a>");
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
    explicit XmlSourceText(std::u16string_view text);

    /// Decodes file bytes. Null, with `reason` set, when they name an encoding other
    /// than UTF-8, UTF-16, ISO-8859-1 or US-ASCII.
    static std::optional<XmlSourceText> FromBytes(std::string_view bytes, std::u16string& reason);

    /// The whole text in UTF-8, without byte order mark.
    const std::string& Utf8() const noexcept { return m_utf8; }

    /// Where the byte at `byteIndex` of Utf8() lies (indices past the end give the end).
    /// Fast for indices that grow from call to call.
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

    std::string m_utf8;
    mutable Cursor m_cursor; // a cache; each source is used by one parse at a time
};
