// The benchmark program: runs the selected benchmarks (Google Benchmark's own
// options apply), then prints the table of medians and ratios (BenchTable).
//
// Memory freed by a benchmark stays in the process (the C library's allocator
// neither trims its heap nor maps large blocks), so that each contender is
// measured on its own work rather than on the kernel handing the same pages out
// again, whose cost depends on what ran before. --allocator=default keeps the
// library's own policy, to see that cost.
//
//   dtm_bench --benchmark_repetitions=5 --benchmark_filter=Load
//   dtm_bench --allocator=default --benchmark_filter=Load
#include "BenchTable.h"

#include <cstring>
#include <iostream>
#include <malloc.h>

int main(int argc, char** argv)
{
    bool keepFreedMemory = true;
    int kept = 1;
    for (int at = 1; at < argc; ++at)
    {
        if (std::strcmp(argv[at], "--allocator=default") == 0)
            keepFreedMemory = false;
        else
            argv[kept++] = argv[at];
    }
    argc = kept;
    if (keepFreedMemory)
    {
        mallopt(M_TRIM_THRESHOLD, -1);
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    BenchTable::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchTable::Finish(std::cout);
    benchmark::Shutdown();
    return 0;
}
