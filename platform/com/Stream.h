// Streams: ISequentialStream, IStream and the memory stream of CreateStreamOnHGlobal.
//
// The memory stream grows on write (a gap left by a seek past the end reads as
// zeros), answers a read with S_OK and the bytes it has (none at the end), and
// refuses a seek to a negative position with STG_E_INVALIDFUNCTION. Of the
// other IStream members only the ones listed do anything; the rest answer
// E_NOTIMPL.
//
//   IStream* stream = nullptr;
//   CreateStreamOnHGlobal(nullptr, TRUE, &stream);
//   stream->Write(bytes, 4, nullptr);
//   LARGE_INTEGER start{};
//   stream->Seek(start, STREAM_SEEK_SET, nullptr);
//   stream->Release();
#pragma once

#include "platform/com/ComTypes.h"

union LARGE_INTEGER
{
    struct
    {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

union ULARGE_INTEGER
{
    struct
    {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};

enum STREAM_SEEK : DWORD
{
    STREAM_SEEK_SET = 0,
    STREAM_SEEK_CUR = 1,
    STREAM_SEEK_END = 2,
};

/// Statistics of a stream; Stat is not supported, so the type stays incomplete.
struct STATSTG;

inline constexpr HRESULT STG_E_INVALIDPOINTER = HResult(0x80030009u);

struct ISequentialStream : IUnknown
{
    /// Reads up to `count` bytes; `*read` (when given) receives how many were read.
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    /// Writes `count` bytes; `*written` (when given) receives how many were written.
    virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;

protected:
    ~ISequentialStream() = default;
};
DTM_DECLARE_INTERFACE_ID(ISequentialStream, "0C733A30-2A1C-11CE-ADE5-00AA0044773D")

struct IStream : ISequentialStream
{
    /// Moves the position by `move` from the origin (a STREAM_SEEK value); `*newPosition`
    /// (when given) receives the new position.
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
    virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
    virtual HRESULT Stat(STATSTG* statistics, DWORD flags) = 0;
    virtual HRESULT Clone(IStream** copy) = 0;

protected:
    ~IStream() = default;
};
DTM_DECLARE_INTERFACE_ID(IStream, "0000000C-0000-0000-C000-000000000046")

using LPSTREAM = IStream*;
using HGLOBAL = void*;

/// A new, empty memory stream at position 0 with one reference in `*stream`. `memory`
/// must be null (there is no global memory here) and `deleteOnRelease` is implied:
/// the stream frees its bytes with its last reference. E_INVALIDARG for a memory
/// handle, E_POINTER for a null `stream`.
DTM_PLATFORM_API HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, LPSTREAM* stream);
