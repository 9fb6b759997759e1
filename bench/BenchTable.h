// BenchTable: the summary the benchmark program prints after its runs: for each
// measure the median of the subject, the median of its anchor from the same run,
// their ratio, and the goal the ratio must meet where there is one.
//
// Benchmark files register their comparisons at start-up, next to the
// benchmarks they compare; figures that are no timings (memory) are added by
// the figure sources main() calls after the runs.
//
//   static const int kLoad = BenchTable::Compare({"load 8 KB", "Load/8KB/StandIn", "Load/8KB/Expat", 2.0});
//   BenchTable::AddFigures([] { BenchTable::Figure({"memory 2 MB", 9.1e6, 2.1e6, "B", 4.0}); });
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <ostream>
#include <string>

class BenchTable
{
public:
    struct Comparison
    {
        std::string measure;
        std::string subject; // benchmark names
        std::string anchor;
        double goal = 0; // the ratio not to exceed; 0 for none
    };
    struct Value
    {
        std::string measure;
        double subject = 0;
        double anchor = 0;
        std::string unit; // of subject and anchor
        double goal = 0;
    };

    static int Compare(Comparison comparison);
    static int AddFigures(std::function<void()> source);
    /// Adds a measured value (from a figure source).
    static void Figure(Value value);

    /// Reports every run on the console and keeps the medians of the repeated ones
    /// (the mean when a benchmark ran once).
    class Reporter : public benchmark::ConsoleReporter
    {
    public:
        /// Colours only on a terminal.
        Reporter();
        void ReportRuns(const std::vector<Run>& runs) override;
    };

    /// Runs the figure sources of the selected measures, then prints the table.
    static void Finish(std::ostream& out);
};
