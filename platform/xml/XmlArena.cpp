// XmlArena: chunks, their counts of live blocks, and blocks of their own.
#include "platform/xml/XmlArena.h"

#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kChunkBytes = 2048;
constexpr std::size_t kUnit = 8;
/// Blocks above this size get a heap block of their own.
constexpr std::size_t kLargestShared = kChunkBytes / 4;

// While a chunk is being filled its count holds this claim besides one per freed
// block (counted down); the claim is exchanged for the number of blocks handed
// out when the arena moves on, so the allocating thread needs no atomic step.
constexpr std::int64_t kClaim = std::int64_t(1) << 40;

std::size_t RoundUp(std::size_t bytes)
{
    return (bytes + kUnit - 1) / kUnit * kUnit;
}

} // namespace

struct alignas(16) XmlArena::ChunkHeader
{
    /// kClaim while current; then the blocks not yet freed. Freed at zero.
    std::atomic<std::int64_t> live{kClaim};

    void Drop(std::int64_t count) noexcept
    {
        if (live.fetch_sub(count, std::memory_order_acq_rel) == count)
        {
            this->~ChunkHeader();
            std::free(this);
        }
    }
};

XmlArena::~XmlArena()
{
    Retire();
}

XmlArena::Block XmlArena::Allocate(std::size_t bytes)
{
    bytes = RoundUp(bytes == 0 ? 1 : bytes);
    if (bytes > kLargestShared)
    {
        void* own = std::malloc(bytes);
        if (!own)
            throw std::bad_alloc();
        return {own, kOwnBlock};
    }
    if (!m_current || m_used + bytes > kChunkBytes)
        NewChunk();
    const std::size_t offset = m_used;
    m_used += bytes;
    ++m_allocated;
    return {reinterpret_cast<char*>(m_current) + offset, static_cast<Chunk>(offset / kUnit)};
}

void XmlArena::Free(void* memory, Chunk chunk) noexcept
{
    Releaser releaser;
    releaser.Free(memory, chunk);
}

void XmlArena::Releaser::Free(void* memory, Chunk chunk) noexcept
{
    if (!memory)
        return;
    if (chunk == kOwnBlock)
    {
        std::free(memory);
        return;
    }
    auto* header = reinterpret_cast<ChunkHeader*>(static_cast<char*>(memory) - std::size_t(chunk) * kUnit);
    if (header != m_chunk)
    {
        Flush();
        m_chunk = header;
    }
    ++m_count;
}

void XmlArena::Releaser::Flush() noexcept
{
    if (m_chunk)
        m_chunk->Drop(m_count);
    m_chunk = nullptr;
    m_count = 0;
}

void XmlArena::NewChunk()
{
    void* memory = std::malloc(kChunkBytes);
    if (!memory)
        throw std::bad_alloc();
    Retire();
    m_current = new (memory) ChunkHeader();
    m_used = RoundUp(sizeof(ChunkHeader));
    m_allocated = 0;
}

void XmlArena::Retire() noexcept
{
    if (!m_current)
        return;
    ChunkHeader* retired = m_current;
    m_current = nullptr;
    retired->Drop(kClaim - m_allocated);
}
