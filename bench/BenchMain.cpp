// The benchmark program: runs the selected benchmarks (Google Benchmark's own
// options apply), then prints the table of medians and ratios (BenchTable).
//
//   dtm_bench --benchmark_repetitions=5 --benchmark_filter=Load
#include "BenchTable.h"

#include <iostream>

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    BenchTable::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchTable::Finish(std::cout);
    benchmark::Shutdown();
    return 0;
}
