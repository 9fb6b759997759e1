// The memory stream of CreateStreamOnHGlobal: a growing byte vector and a
// 64-bit position that may lie past its end.
#include "platform/com/Stream.h"

#include "platform/com/RefCountedObject.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

// The largest size a memory stream grows to, as on the original's 32-bit heap.
constexpr ULONGLONG kMaximumSize = 0xFFFFFFFFull;

// Holds a stream's bytes in a vector with one position that Read, Write and Seek share. Seek may
// park the position past the end without growing anything; a Read there delivers nothing, and the
// next non-empty Write extends the vector to reach it. CreateStreamOnHGlobal hands out the object
// with its first reference. Only the reference count is atomic, so calls that touch the bytes or
// the position must not overlap.
class MemoryStream final : public CRefCountedObject<IStream>
{
public:
    /// IStream is also the stream's ISequentialStream.
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        // The base compares riid with IStream and IUnknown alone, so the parent interface's IID is
        // mapped to IStream, whose pointer serves for both.
        return CRefCountedObject::QueryInterface(riid == IID_ISequentialStream ? IID_IStream : riid, object);
    }

    HRESULT Read(void* buffer, ULONG count, ULONG* read) override
    {
        if (read)
            *read = 0;
        if (!buffer)
            return STG_E_INVALIDPOINTER;
        // The comparison comes first because the unsigned subtraction would wrap when the position
        // is past the end. With 10 bytes, position 7 and count 5 deliver 3; position 12 delivers
        // 0.
        const ULONGLONG available = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
        const ULONG delivered = static_cast<ULONG>(std::min<ULONGLONG>(count, available));
        if (delivered > 0)
            std::memcpy(buffer, m_bytes.data() + m_position, delivered);
        m_position += delivered;
        if (read)
            *read = delivered;
        return S_OK;
    }

    HRESULT Write(const void* buffer, ULONG count, ULONG* written) override
    {
        if (written)
            *written = 0;
        if (!buffer)
            return STG_E_INVALIDPOINTER;
        // Returning here keeps an empty write after a seek past the end from growing the stream.
        if (count == 0)
            return S_OK;
        // The first test guards the subtraction in the second, and comparing with the room left
        // avoids an overflowing sum.
        if (m_position > kMaximumSize || count > kMaximumSize - m_position)
            return STG_E_MEDIUMFULL;
        const ULONGLONG end = m_position + count;
        try
        {
            if (end > m_bytes.size())
                m_bytes.resize(end); // a gap left by a seek past the end reads as zeros
        }
        catch (const std::bad_alloc&)
        {
            return E_OUTOFMEMORY;
        }
        std::memcpy(m_bytes.data() + m_position, buffer, count);
        // Moved only after the copy, so a write that fails leaves position and bytes as they were.
        m_position = end;
        if (written)
            *written = count;
        return S_OK;
    }

    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override
    {
        ULONGLONG base = 0;
        switch (origin)
        {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = m_position; break;
        case STREAM_SEEK_END: base = m_bytes.size(); break;
        default: return STG_E_INVALIDFUNCTION;
        }
        ULONGLONG position = 0;
        if (move.QuadPart < 0)
        {
            // Negated as unsigned because the lowest LONGLONG has no positive counterpart; a move
            // of -3 gives 3.
            const ULONGLONG back = 0 - static_cast<ULONGLONG>(move.QuadPart);
            if (back > base)
                return STG_E_INVALIDFUNCTION; // before the start
            position = base - back;
        }
        else
        {
            const auto forward = static_cast<ULONGLONG>(move.QuadPart);
            // Keeps the position within LONGLONG, which also keeps this subtraction from wrapping
            // on the next relative seek.
            if (forward > static_cast<ULONGLONG>(std::numeric_limits<LONGLONG>::max()) - base)
                return STG_E_INVALIDFUNCTION;
            position = base + forward;
        }
        m_position = position;
        if (newPosition)
            newPosition->QuadPart = position;
        return S_OK;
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
    // Private, so the object can't live on the stack or be deleted directly; the last Release
    // destroys it through the base's virtual destructor.
    ~MemoryStream() = default;

    std::vector<BYTE> m_bytes;
    ULONGLONG m_position = 0; // may lie past the end of m_bytes
};

} // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL, LPSTREAM* stream)
{
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    if (memory)
        return E_INVALIDARG;
    *stream = new (std::nothrow) MemoryStream;
    // The nothrow new turns a failed allocation into null, reported here instead of thrown.
    return *stream ? S_OK : E_OUTOFMEMORY;
}
