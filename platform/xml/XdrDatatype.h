// XdrDatatype: the datatype of an XDR attribute or text-only element (its
// dt:type and dt:values), and which texts fit it.
//
// Known types check their lexical form (booleans, integers in range, decimal
// numbers, ISO dates and times, uuids, hexadecimal binary, enumerations);
// every other type name accepts any text. Uniqueness of ids and the targets
// of idrefs are document-wide, so they are left to the validator: Accepts()
// only says whether the text could be one.
//
//   XdrDatatype type = XdrDatatype::FromName(u"ui1", {});
//   type.Accepts(u"255");   // true
//   type.Accepts(u"256");   // false
#pragma once

#include <string>
#include <string_view>
#include <vector>

class XdrDatatype
{
public:
    enum class Kind
    {
        Any,
        Enumeration,
        Boolean,
        Signed,
        Unsigned,
        Decimal,
        Date,
        DateTime,
        Time,
        Uuid,
        BinHex,
        Id,
        Idref,
        Idrefs
    };

    /// Any text (no dt:type).
    XdrDatatype() = default;
    /// The type of dt:type `name`; `values` is dt:values (blank-separated words),
    /// which only an enumeration uses. An unknown name gives Kind::Any.
    static XdrDatatype FromName(std::u16string_view name, std::u16string_view values);

    /// The blank-separated words of `text` (the values of dt:values, of idrefs, ...).
    static std::vector<std::u16string> Words(std::u16string_view text);

    Kind GetKind() const noexcept { return m_kind; }
    /// The dt:type name as written; empty for Kind::Any without a name.
    const std::u16string& Name() const noexcept { return m_name; }

    /// True when `text`, less leading and trailing blanks, has the type's form.
    /// Enumerations compare whole words, case-sensitively.
    bool Accepts(std::u16string_view text) const;

private:
    Kind m_kind = Kind::Any;
    std::u16string m_name;
    int m_bits = 0;                       // Signed and Unsigned: the width
    std::vector<std::u16string> m_values; // Enumeration: the words of dt:values
};
