// HeapCounter: how many heap blocks and bytes the program holds, for the memory
// figures of the benchmarks.
//
// The benchmark program puts its own malloc family in front of the C library's
// (HeapCounter.cpp), so every allocation counts: operator new, BSTRs, expat's
// and pugixml's. A block counts with its usable size and the allocator's word of
// bookkeeping in front of it. Counting is atomic, so any thread may allocate.
//
//   HeapCounter::Snapshot before = HeapCounter::Now();
//   ...load a document...
//   HeapCounter::Snapshot kept = HeapCounter::Now() - before;
#pragma once

#include <cstdint>

class HeapCounter
{
public:
    struct Snapshot
    {
        std::int64_t blocks = 0;      // held now
        std::int64_t bytes = 0;       // held now
        std::int64_t allocations = 0; // made so far

        Snapshot operator-(const Snapshot& earlier) const
        {
            return {blocks - earlier.blocks, bytes - earlier.bytes, allocations - earlier.allocations};
        }
    };

    static Snapshot Now() noexcept;
};
