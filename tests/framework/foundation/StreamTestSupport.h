// Streams for the stream tests: a memory stream filled with given bytes, the bytes
// a stream holds, and a stream whose every call answers a chosen HRESULT.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/Stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

DTM_SMARTPTR_TYPEDEF(IStream);

using Bytes = std::vector<BYTE>;

/// A new memory stream holding `bytes`, at position 0.
inline IStreamPtr StreamOf(const Bytes& bytes)
{
    IStreamPtr stream;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    if (!bytes.empty())
    {
        EXPECT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr), S_OK);
    }
    LARGE_INTEGER start{};
    EXPECT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    return stream;
}

/// Every byte of the stream; its position is left at the end.
inline Bytes AllBytes(IStream* stream)
{
    LARGE_INTEGER start{};
    EXPECT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    Bytes bytes;
    BYTE chunk[256];
    ULONG got = 0;
    while (stream->Read(chunk, sizeof chunk, &got) == S_OK && got > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    return bytes;
}

/// The stream's position.
inline ULONGLONG PositionOf(IStream* stream)
{
    LARGE_INTEGER none{};
    ULARGE_INTEGER position{};
    EXPECT_EQ(stream->Seek(none, STREAM_SEEK_CUR, &position), S_OK);
    return position.QuadPart;
}

/// Answers `m_result` to every Read, Write and Seek, delivering and taking nothing.
class FailingStream final : public IStream
{
public:
    explicit FailingStream(HRESULT result) : m_result(result) {}

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        *object = nullptr;
        if (riid != IID_IUnknown && riid != IID_ISequentialStream && riid != IID_IStream)
            return E_NOINTERFACE;
        *object = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT Read(void*, ULONG, ULONG* read) override
    {
        if (read)
            *read = 0;
        return m_result;
    }
    HRESULT Write(const void*, ULONG, ULONG* written) override
    {
        if (written)
            *written = 0;
        return m_result;
    }
    HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER* position) override
    {
        if (position)
            position->QuadPart = 0;
        return m_result;
    }
    HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }

private:
    ~FailingStream() = default;

    std::atomic<ULONG> m_refs{1};
    const HRESULT m_result;
};

/// A stream failing with `result`, with one reference the pointer owns.
inline IStreamPtr FailingStreamOf(HRESULT result)
{
    return IStreamPtr(new FailingStream(result), false);
}
