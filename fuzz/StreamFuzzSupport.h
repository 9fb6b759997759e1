// Memory streams for the fuzz targets of the persisted formats: a stream
// holding the input's bytes, its position, and the bytes written to one.
//
// Only the programs under fuzz/ include it.
//
//   IStreamPtr stream = fuzz::StreamOf(bytes);
//   ... read ...; const std::string written = fuzz::ContentOf(out);
#pragma once

#include "FuzzSupport.h"

#include "framework/foundation/StreamWrapper.h"

#include <string>
#include <string_view>

namespace fuzz {

/// A new memory stream holding `bytes`, at position 0.
inline IStreamPtr StreamOf(std::string_view bytes)
{
    IStreamPtr stream = CStreamWrapper::CreateMemoryStream();
    if (!bytes.empty())
        FUZZ_CHECK(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr) == S_OK,
                   "a memory stream takes no bytes");
    LARGE_INTEGER start{};
    FUZZ_CHECK(stream->Seek(start, STREAM_SEEK_SET, nullptr) == S_OK, "a memory stream does not rewind");
    return stream;
}

/// The stream's position.
inline ULONGLONG PositionOf(IStream* stream)
{
    LARGE_INTEGER none{};
    ULARGE_INTEGER position{};
    FUZZ_CHECK(stream->Seek(none, STREAM_SEEK_CUR, &position) == S_OK, "a memory stream has no position");
    return position.QuadPart;
}

/// The bytes from the start of the stream to its position.
inline std::string ContentOf(IStream* stream)
{
    const ULONGLONG size = PositionOf(stream);
    LARGE_INTEGER start{};
    FUZZ_CHECK(stream->Seek(start, STREAM_SEEK_SET, nullptr) == S_OK, "a memory stream does not rewind");
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ULONG got = 0;
    if (size > 0)
        FUZZ_CHECK(stream->Read(bytes.data(), static_cast<ULONG>(size), &got) == S_OK && got == size,
                   "a memory stream does not give back its bytes");
    return bytes;
}

} // namespace fuzz
