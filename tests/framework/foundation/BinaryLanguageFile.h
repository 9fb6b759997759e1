// BinaryLanguageFile: the bytes of a binary language file, appended piece by
// piece for the language loader's tests (whole, damaged or hostile files).
//
//   const std::string bytes = BinaryLanguageFile(1031).Record(u"IDS_A", u"Gerät").Bytes();
#pragma once

#include "framework/foundation/LittleEndian.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class BinaryLanguageFile
{
public:
    explicit BinaryLanguageFile(std::uint32_t lcid) { UInt32(lcid); }

    BinaryLanguageFile& UInt32(std::uint32_t value)
    {
        CLittleEndian::Append(m_bytes, value, 4);
        return *this;
    }
    /// The units of `text` without count or terminator.
    BinaryLanguageFile& Units(std::u16string_view text)
    {
        CLittleEndian::AppendUtf16(m_bytes, text);
        return *this;
    }
    /// A count of units, the units and a terminator.
    BinaryLanguageFile& String(std::u16string_view text)
    {
        UInt32(static_cast<std::uint32_t>(text.size()));
        return Units(text).Units(std::u16string_view(u"\0", 1));
    }
    BinaryLanguageFile& Record(std::u16string_view key, std::u16string_view text) { return String(key).String(text); }
    /// Drops the last `bytes` bytes.
    BinaryLanguageFile& Cut(std::size_t bytes)
    {
        m_bytes.resize(m_bytes.size() - bytes);
        return *this;
    }

    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};
