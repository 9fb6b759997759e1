// Shared pieces of the fuzz targets: the input as text, inputs in parts or
// taken byte by byte, and the check that turns a broken promise of the code into a crash libFuzzer
// reports and keeps. Readers that take a path read files of a TempDirectory
// (tests/framework/foundation/TempDirectory.h).
//
// Only the programs under fuzz/ include it; each calls it from its one
// LLVMFuzzerTestOneInput, on libFuzzer's one thread.
//
//   const std::u16string text = fuzz::TextOf(data, size);
//   FUZZ_CHECK(again == first, "the text reloads to another text");
#pragma once

#include "framework/foundation/LittleEndian.h"

#include "platform/com/Utf.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

/// The input as UTF-16 text. After the bytes FF FE the rest are UTF-16LE code units
/// (an odd last byte is dropped), so any code unit, an unpaired surrogate too, can
/// be reached; otherwise the input is UTF-8, whose bad bytes read as U+FFFD, so
/// the seeds and dictionaries stay readable text.
inline std::u16string TextOf(const std::uint8_t* data, std::size_t size)
{
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE)
        return CLittleEndian::ReadUtf16(data + 2, (size - 2) / 2);
    return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
}

/// The input as bytes.
inline std::string_view BytesOf(const std::uint8_t* data, std::size_t size)
{
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

/// The parts of `text` between the separator lines "\n--\n"; the last part runs to
/// the end. Always as many parts as asked for (missing ones are empty).
template <class Char>
std::vector<std::basic_string<Char>> SplitParts(std::basic_string_view<Char> text, std::size_t parts)
{
    static constexpr Char kSeparator[] = {'\n', '-', '-', '\n'};
    const std::basic_string_view<Char> separator(kSeparator, 4);
    std::vector<std::basic_string<Char>> result;
    while (result.size() + 1 < parts)
    {
        const std::size_t at = text.find(separator);
        if (at == std::basic_string_view<Char>::npos)
            break;
        result.emplace_back(text.substr(0, at));
        text.remove_prefix(at + separator.size());
    }
    result.emplace_back(text);
    result.resize(parts);
    return result;
}

/// The input taken from the front, a byte or a run of bytes at a time; what is
/// missing at the end reads as zeros and empty runs.
class ByteInput
{
public:
    ByteInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Empty() const { return m_size == 0; }
    std::uint8_t Byte()
    {
        if (m_size == 0)
            return 0;
        --m_size;
        return *m_data++;
    }
    /// Up to `count` bytes.
    std::vector<std::uint8_t> Bytes(std::size_t count)
    {
        const std::size_t taken = count < m_size ? count : m_size;
        std::vector<std::uint8_t> bytes(m_data, m_data + taken);
        m_data += taken;
        m_size -= taken;
        return bytes;
    }
    /// The rest, as TextOf reads it.
    std::u16string RestAsText()
    {
        std::u16string text = TextOf(m_data, m_size);
        m_data += m_size;
        m_size = 0;
        return text;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

/// Reports a broken promise and aborts, so that libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* file, int line, const char* what, std::u16string_view detail)
{
    std::fprintf(stderr, "%s:%d: %s\n", file, line, what);
    if (!detail.empty())
        std::fprintf(stderr, "  %s\n", Utf16ToUtf8(detail).c_str());
    std::abort();
}

} // namespace fuzz

/// Fails the run: a place the code must never reach.
#define FUZZ_FAIL(what) ::fuzz::Fail(__FILE__, __LINE__, what, {})

/// Fails the run when `condition` does not hold; `what` says which promise broke.
#define FUZZ_CHECK(condition, what)                                                                                    \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(condition))                                                                                              \
            ::fuzz::Fail(__FILE__, __LINE__, what, {});                                                                \
    } while (false)

/// FUZZ_CHECK with a text that shows the values involved.
#define FUZZ_CHECK_TEXT(condition, what, detail)                                                                       \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(condition))                                                                                              \
            ::fuzz::Fail(__FILE__, __LINE__, what, detail);                                                            \
    } while (false)
