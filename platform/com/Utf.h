// Lossless conversions between the platform's UTF-16 text and UTF-8.
//
// UTF-8 is this stand-in's 8-bit code page (log files, narrow _bstr_t texts,
// debug output). An unpaired surrogate becomes U+FFFD; an invalid UTF-8
// sequence becomes U+FFFD, one per bad byte.
#pragma once

#include "platform/PlatformApi.h"

#include <string>
#include <string_view>

DTM_PLATFORM_API std::string Utf16ToUtf8(std::u16string_view text);
DTM_PLATFORM_API std::u16string Utf8ToUtf16(std::string_view text);

// The same into a buffer the caller provides, for text that is converted in bulk.
/// The bytes Utf16ToUtf8 gives for `text`.
DTM_PLATFORM_API std::size_t Utf8Length(std::u16string_view text) noexcept;
/// Writes Utf8Length(text) bytes at `out`; answers that count.
DTM_PLATFORM_API std::size_t Utf16ToUtf8(std::u16string_view text, char* out) noexcept;
/// Writes at most text.size() code units at `out` (never more units than bytes); answers the count.
DTM_PLATFORM_API std::size_t Utf8ToUtf16(std::string_view text, char16_t* out) noexcept;
