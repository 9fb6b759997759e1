// HeapCounter: the counting malloc family of the benchmark program. It forwards
// to the C library's own entry points and counts on the way.
#include "HeapCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <malloc.h>

extern "C" {
// Replaces the malloc family with functions that call the C library's internal entry points and
// keep three atomic totals. Allocating functions pass their result through Counted, free goes
// through Uncount, and realloc adjusts the totals itself. Calling the internal names avoids
// re-entering these replacements.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

constexpr std::int64_t kChunkHeader = sizeof(std::size_t);

// Constant initialization makes the counters ready before any constructor runs, when allocations
// may already happen.
std::atomic<std::int64_t> g_blocks{0};
std::atomic<std::int64_t> g_bytes{0};
std::atomic<std::int64_t> g_allocations{0};

void* Counted(void* block) noexcept
{
    if (block)
    {
        g_blocks.fetch_add(1, std::memory_order_relaxed);
        g_allocations.fetch_add(1, std::memory_order_relaxed);
        g_bytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(block)) + kChunkHeader,
                          std::memory_order_relaxed);
    }
    return block;
}

// Must run before the block is freed, because it asks the allocator for the block's size.
void Uncount(void* block) noexcept
{
    if (block)
    {
        g_blocks.fetch_sub(1, std::memory_order_relaxed);
        g_bytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)) + kChunkHeader,
                          std::memory_order_relaxed);
    }
}

} // namespace

// The three loads are separate, so allocations on other threads may fall between them.
HeapCounter::Snapshot HeapCounter::Now() noexcept
{
    return {g_blocks.load(), g_bytes.load(), g_allocations.load()};
}

extern "C" {

void* malloc(std::size_t size)
{
    return Counted(__libc_malloc(size));
}

void* calloc(std::size_t count, std::size_t size)
{
    return Counted(__libc_calloc(count, size));
}

void* realloc(void* block, std::size_t size)
{
    if (!block)
        return malloc(size);
    if (size == 0)
    {
        free(block);
        return nullptr;
    }
    // Read first, since the old block may be gone after the call.
    const std::int64_t before = static_cast<std::int64_t>(malloc_usable_size(block));
    void* moved = __libc_realloc(block, size);
    if (moved)
    {
        // The block count and header stay the same: growing from 24 to 40 usable bytes adds 16. On
        // failure the old block remains valid and counted.
        g_allocations.fetch_add(1, std::memory_order_relaxed);
        g_bytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(moved)) - before, std::memory_order_relaxed);
    }
    return moved;
}

void free(void* block)
{
    Uncount(block);
    __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    return Counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    return Counted(__libc_memalign(alignment, size));
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size)
{
    // An alignment of 24 is a multiple of 8 but no power of two (24 & 23 is 16), so it is refused.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* made = Counted(__libc_memalign(alignment, size));
    if (!made)
        return ENOMEM;
    *block = made;
    return 0;
}

} // extern "C"
