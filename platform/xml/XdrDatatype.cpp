// XdrDatatype: the lexical forms of the XDR datatypes.
#include "platform/xml/XdrDatatype.h"

#include "platform/xml/XmlNames.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace {

// Decides whether a text has the form of an XDR datatype. FromName looks the type name up in a
// table and keeps its kind and bit width; Accepts trims the text and hands it to the checker for
// that kind. The Take helpers share a position `at`: each reads one piece there, moves past what
// it took and returns false on a misfit, so they must run in text order. They ignore what follows,
// so a checker built on them has to confirm that the text ends where the last piece did.
struct NamedType
{
    std::u16string_view name;
    XdrDatatype::Kind kind;
    int bits;
};

// Signed and Unsigned entries need a width from 1 to 64, because the range checks shift by it. The
// Decimal names share one form check without a range, and the .tz names follow the same rules as
// their plain forms, so a zone stays optional in both.
constexpr std::array kTypes = {
    NamedType{u"enumeration", XdrDatatype::Kind::Enumeration, 0},
    NamedType{u"boolean", XdrDatatype::Kind::Boolean, 0},
    NamedType{u"int", XdrDatatype::Kind::Signed, 32},
    NamedType{u"i1", XdrDatatype::Kind::Signed, 8},
    NamedType{u"i2", XdrDatatype::Kind::Signed, 16},
    NamedType{u"i4", XdrDatatype::Kind::Signed, 32},
    NamedType{u"i8", XdrDatatype::Kind::Signed, 64},
    NamedType{u"ui1", XdrDatatype::Kind::Unsigned, 8},
    NamedType{u"ui2", XdrDatatype::Kind::Unsigned, 16},
    NamedType{u"ui4", XdrDatatype::Kind::Unsigned, 32},
    NamedType{u"ui8", XdrDatatype::Kind::Unsigned, 64},
    NamedType{u"number", XdrDatatype::Kind::Decimal, 0},
    NamedType{u"r4", XdrDatatype::Kind::Decimal, 0},
    NamedType{u"r8", XdrDatatype::Kind::Decimal, 0},
    NamedType{u"float", XdrDatatype::Kind::Decimal, 0},
    NamedType{u"fixed.14.4", XdrDatatype::Kind::Decimal, 0},
    NamedType{u"date", XdrDatatype::Kind::Date, 0},
    NamedType{u"dateTime", XdrDatatype::Kind::DateTime, 0},
    NamedType{u"dateTime.tz", XdrDatatype::Kind::DateTime, 0},
    NamedType{u"time", XdrDatatype::Kind::Time, 0},
    NamedType{u"time.tz", XdrDatatype::Kind::Time, 0},
    NamedType{u"uuid", XdrDatatype::Kind::Uuid, 0},
    NamedType{u"bin.hex", XdrDatatype::Kind::BinHex, 0},
    NamedType{u"id", XdrDatatype::Kind::Id, 0},
    NamedType{u"idref", XdrDatatype::Kind::Idref, 0},
    NamedType{u"idrefs", XdrDatatype::Kind::Idrefs, 0},
};

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsHexDigit(char16_t c)
{
    return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Returns a view into the caller's text, which must outlive it; a text of blanks alone comes back
// empty.
std::u16string_view Trimmed(std::u16string_view text)
{
    while (!text.empty() && XmlNames::IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && XmlNames::IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

/// Digits only, as an unsigned magnitude; false when empty or beyond 64 bits.
bool ParseMagnitude(std::u16string_view digits, std::uint64_t& value)
{
    // A sign with nothing after it also ends here, since IsSignedInRange has already removed the
    // sign.
    if (digits.empty())
        return false;
    value = 0;
    for (char16_t c : digits)
    {
        if (!IsDigit(c))
            return false;
        std::uint64_t digit = static_cast<std::uint64_t>(c - u'0');
        // Tests before multiplying, because unsigned overflow would wrap silently. With value
        // 1844674407370955161 a next digit 5 just fits the 64-bit maximum, while a 6 lowers the
        // bound to 1844674407370955160 and is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

bool IsSignedInRange(std::u16string_view text, int bits)
{
    bool negative = false;
    if (!text.empty() && (text[0] == u'+' || text[0] == u'-'))
    {
        negative = text[0] == u'-';
        text.remove_prefix(1);
    }
    std::uint64_t magnitude = 0;
    if (!ParseMagnitude(text, magnitude))
        return false;
    // For 8 bits the limit is 128, so "-128" fits and "128" does not. Comparing magnitudes lets 64
    // bits work without negating a value that has no positive counterpart.
    std::uint64_t limit = std::uint64_t(1) << (bits - 1); // |minimum|; the maximum is one less
    return negative ? magnitude <= limit : magnitude < limit;
}

bool IsUnsignedInRange(std::u16string_view text, int bits)
{
    std::uint64_t value = 0;
    if (!ParseMagnitude(text, value))
        return false;
    // The 64-bit case must come first: shifting a 64-bit value by 64 is undefined, and
    // ParseMagnitude has already bounded it. For 8 bits the bound is 256. A sign fails earlier, as
    // it is no digit.
    return bits == 64 || value < (std::uint64_t(1) << bits);
}

/// The digits at `at`, advancing past them; their count.
std::size_t TakeDigits(std::u16string_view text, std::size_t& at)
{
    std::size_t start = at;
    while (at < text.size() && IsDigit(text[at]))
        ++at;
    return at - start;
}

/// [sign] (digits [. digits] | . digits) [(e|E) [sign] digits]
bool IsDecimal(std::u16string_view text)
{
    std::size_t at = 0;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        ++at;
    std::size_t whole = TakeDigits(text, at);
    std::size_t fraction = 0;
    if (at < text.size() && text[at] == u'.')
    {
        ++at;
        fraction = TakeDigits(text, at);
    }
    // One side of the point may be empty, so "5." and ".5" pass, but "." and a lone sign do not.
    if (whole == 0 && fraction == 0)
        return false;
    if (at < text.size() && (text[at] == u'e' || text[at] == u'E'))
    {
        ++at;
        if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
            ++at;
        // An exponent mark needs digits after it: "1e" and "1e+" fail.
        if (TakeDigits(text, at) == 0)
            return false;
    }
    // Leftover characters fail the text: "1.2.3" stops at the second point.
    return at == text.size();
}

/// Exactly `count` digits at `at` as a number in [low, high]; advances past them.
bool TakeNumber(std::u16string_view text, std::size_t& at, std::size_t count, int low, int high, int& value)
{
    // The length is checked up front, so the loop can index without a further bound.
    if (at + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        if (!IsDigit(text[at + i]))
            return false;
        value = value * 10 + (text[at + i] - u'0');
    }
    at += count;
    return value >= low && value <= high;
}

bool TakeChar(std::u16string_view text, std::size_t& at, char16_t c)
{
    // A mismatch leaves `at` alone, which lets TakeTime probe for optional parts.
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

/// YYYY-MM-DD with a day that exists in that month.
bool TakeDate(std::u16string_view text, std::size_t& at)
{
    int year = 0, month = 0, day = 0;
    if (!TakeNumber(text, at, 4, 0, 9999, year) || !TakeChar(text, at, u'-') ||
        !TakeNumber(text, at, 2, 1, 12, month) || !TakeChar(text, at, u'-') || !TakeNumber(text, at, 2, 1, 31, day))
        return false;
    // February holds 29 here, and the leap test below takes that day away in common years:
    // 2000-02-29 passes, 1900-02-29 does not.
    constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[static_cast<std::size_t>(month - 1)] && !(month == 2 && day == 29 && !leap);
}

/// HH:MM[:SS[.fraction]]
bool TakeTime(std::u16string_view text, std::size_t& at)
{
    int hour = 0, minute = 0, second = 0;
    if (!TakeNumber(text, at, 2, 0, 23, hour) || !TakeChar(text, at, u':') || !TakeNumber(text, at, 2, 0, 59, minute))
        return false;
    // Without seconds the time ends here, and `at` stays on whatever follows: for "10:30+02:00"
    // that is the plus sign, left to IsZoneOrEnd.
    if (!TakeChar(text, at, u':'))
        return true;
    // Second 60 is let through for leap seconds, in any minute.
    if (!TakeNumber(text, at, 2, 0, 60, second))
        return false;
    if (TakeChar(text, at, u'.'))
        return TakeDigits(text, at) > 0;
    return true;
}

/// An optional zone at the end: Z or (+|-)HH:MM.
bool IsZoneOrEnd(std::u16string_view text, std::size_t at)
{
    if (at == text.size())
        return true;
    // Z must be upper case and the last character.
    if (text[at] == u'Z')
        return at + 1 == text.size();
    if (text[at] != u'+' && text[at] != u'-')
        return false;
    ++at;
    int hour = 0, minute = 0;
    return TakeNumber(text, at, 2, 0, 14, hour) && TakeChar(text, at, u':') && TakeNumber(text, at, 2, 0, 59, minute) &&
           at == text.size();
}

bool IsUuid(std::u16string_view text)
{
    // Hexadecimal digits per group, with a hyphen between groups: 36 characters in all and no
    // braces around them.
    constexpr std::array<std::size_t, 5> kGroups = {8, 4, 4, 4, 12};
    std::size_t at = 0;
    for (std::size_t group = 0; group < kGroups.size(); ++group)
    {
        if (group > 0 && !TakeChar(text, at, u'-'))
            return false;
        for (std::size_t i = 0; i < kGroups[group]; ++i, ++at)
            if (at >= text.size() || !IsHexDigit(text[at]))
                return false;
    }
    return at == text.size();
}

bool IsBinHex(std::u16string_view text)
{
    // Two digits make one byte, so an odd count cannot be whole bytes. An empty text passes as
    // zero bytes.
    if (text.size() % 2 != 0)
        return false;
    for (char16_t c : text)
        if (!IsHexDigit(c))
            return false;
    return true;
}

} // namespace

std::vector<std::u16string> XdrDatatype::Words(std::u16string_view text)
{
    std::vector<std::u16string> words;
    std::size_t at = 0;
    while (at < text.size())
    {
        while (at < text.size() && XmlNames::IsBlank(text[at]))
            ++at;
        std::size_t end = at;
        while (end < text.size() && !XmlNames::IsBlank(text[end]))
            ++end;
        // Trailing blanks leave an empty range at the end, which must not become a word: " a  b "
        // gives "a" and "b".
        if (end > at)
            words.emplace_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

XdrDatatype XdrDatatype::FromName(std::u16string_view name, std::u16string_view values)
{
    XdrDatatype type;
    // The name is kept even when the table lacks it, so a type of Kind::Any can still carry a
    // name.
    type.m_name = std::u16string(name);
    for (const NamedType& known : kTypes)
        if (known.name == name)
        {
            type.m_kind = known.kind;
            type.m_bits = known.bits;
        }
    if (type.m_kind == Kind::Enumeration)
        type.m_values = Words(values);
    return type;
}

bool XdrDatatype::Accepts(std::u16string_view raw) const
{
    // Blanks are dropped only at the ends; those inside stay and fail the number, date and uuid
    // forms.
    std::u16string_view text = Trimmed(raw);
    std::size_t at = 0;
    switch (m_kind)
    {
    case Kind::Any: return true;
    case Kind::Enumeration:
        // A list without words restricts nothing.
        if (m_values.empty())
            return true;
        for (const std::u16string& value : m_values)
            if (value == text)
                return true;
        return false;
    case Kind::Boolean: return text == u"0" || text == u"1" || text == u"true" || text == u"false";
    case Kind::Signed: return IsSignedInRange(text, m_bits);
    case Kind::Unsigned: return IsUnsignedInRange(text, m_bits);
    case Kind::Decimal: return IsDecimal(text);
    // The left-to-right order of && matters here: TakeDate moves `at` to where the zone may begin.
    case Kind::Date: return TakeDate(text, at) && IsZoneOrEnd(text, at);
    case Kind::DateTime:
        return TakeDate(text, at) && TakeChar(text, at, u'T') && TakeTime(text, at) && IsZoneOrEnd(text, at);
    case Kind::Time: return TakeTime(text, at) && IsZoneOrEnd(text, at);
    case Kind::Uuid: return IsUuid(text);
    case Kind::BinHex: return IsBinHex(text);
    case Kind::Id:
    case Kind::Idref:
        // One word; its form is not restricted further (channel ids are plain numbers).
        return !text.empty() && std::none_of(text.begin(), text.end(), XmlNames::IsBlank);
    // After trimming, a text that is not empty holds at least one word.
    case Kind::Idrefs: return !text.empty();
    }
    return false;
}
