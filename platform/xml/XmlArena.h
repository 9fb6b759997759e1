// XmlArena: the memory of one document's nodes, taken in chunks.
//
// A document allocates its nodes (with their initial texts) here, one after
// the other in 2 KB chunks; a block larger than a quarter of a chunk gets a
// heap block of its own. Each chunk counts the blocks in it
// that are still alive and is given back to the heap when the last of them is
// freed and the document has moved on to another chunk (or died). So memory
// lives exactly as long as what is in it, whichever document a node has moved
// to meanwhile, and a node dropped from a long-lived document frees its place
// once its chunk neighbours are gone too.
//
// Allocate is called by the thread that works on the document; Free may be
// called on any thread (a node is freed where its last reference is dropped).
//
//   XmlArena::Block block = arena.Allocate(sizeof(Thing) + extra);
//   Thing* thing = new (block.memory) Thing();
//   ...
//   thing->~Thing();
//   XmlArena::Free(thing, block.chunk);
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class XmlArena
{
public:
    /// Where a block lies: its offset in its chunk in 8-byte units, or kOwnBlock.
    using Chunk = std::uint16_t;
    static constexpr Chunk kOwnBlock = 0;

    struct Block
    {
        void* memory;
        Chunk chunk;
    };

    XmlArena() = default;
    /// Gives up the chunk being filled; it lives on while blocks in it do.
    ~XmlArena();
    XmlArena(const XmlArena&) = delete;
    XmlArena& operator=(const XmlArena&) = delete;

    /// `bytes` of memory aligned to 8; throws std::bad_alloc when there is none.
    Block Allocate(std::size_t bytes);
    /// Frees a block that Allocate gave (`chunk` as it answered).
    static void Free(void* memory, Chunk chunk) noexcept;

private:
    struct ChunkHeader;

public:
    /// Frees many blocks, counting each chunk down once per run of blocks from it
    /// (a tree's nodes mostly lie one after the other). The chunks go at the latest
    /// when the releaser ends.
    class Releaser
    {
    public:
        Releaser() = default;
        ~Releaser() { Flush(); }
        Releaser(const Releaser&) = delete;
        Releaser& operator=(const Releaser&) = delete;

        void Free(void* memory, Chunk chunk) noexcept;

    private:
        void Flush() noexcept;

        ChunkHeader* m_chunk = nullptr;
        std::int64_t m_count = 0; // blocks of m_chunk freed, not yet counted down
    };

private:
    /// Starts a new chunk and gives up the current one.
    void NewChunk();
    /// Gives up the current chunk: from now on it dies with its last block.
    void Retire() noexcept;

    ChunkHeader* m_current = nullptr;
    std::size_t m_used = 0;        // bytes of the current chunk handed out, header included
    std::uint32_t m_allocated = 0; // blocks handed out from the current chunk
};
