// BenchTable: keeping medians and printing the summary table.
#include "BenchTable.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <unistd.h>
#include <vector>

namespace {

// Collects comparisons, figure sources and measured times in one registry, then prints them as
// rows of a table. Comparisons and sources arrive before the runs; ReportRuns stores seconds under
// each benchmark's name while they go on; Finish comes last, calls the sources and looks the names
// up. All times are converted to seconds on the way in, so benchmarks with different units can be
// divided by each other.
struct Registry
{
    std::vector<BenchTable::Comparison> comparisons;
    std::vector<std::function<void()>> sources;
    std::vector<BenchTable::Value> figures;
    std::map<std::string, double> seconds; // per benchmark: median (or single) CPU or real time
    std::map<std::string, bool> repeated;
};

// The registry is built on first use because initializers in other source files call Compare
// before main, in an order the language leaves open.
Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// Units change at a tenth of the larger one: 0.5 prints as "0.5 s", 0.05 as "50 ms" and 0.00005 as
// "50 us".
std::string Duration(double seconds)
{
    char text[32];
    if (seconds >= 1e-1)
        std::snprintf(text, sizeof text, "%.3g s", seconds);
    else if (seconds >= 1e-4)
        std::snprintf(text, sizeof text, "%.3g ms", seconds * 1e3);
    else if (seconds >= 1e-7)
        std::snprintf(text, sizeof text, "%.3g us", seconds * 1e6);
    else
        std::snprintf(text, sizeof text, "%.3g ns", seconds * 1e9);
    return text;
}

// Only the unit "B" is scaled, in decimal steps: 9.1e6 prints as "9.1 MB" and 1500 as "1.5 KB".
// Other units keep the value as it is.
std::string Amount(double value, const std::string& unit)
{
    char text[32];
    if (unit == "B" && value >= 1e6)
        std::snprintf(text, sizeof text, "%.3g MB", value / 1e6);
    else if (unit == "B" && value >= 1e3)
        std::snprintf(text, sizeof text, "%.3g KB", value / 1e3);
    else
        std::snprintf(text, sizeof text, "%.4g %s", value, unit.c_str());
    return text;
}

double Seconds(const benchmark::BenchmarkReporter::Run& run)
{
    // GetAdjusted* answer the time in the run's own unit.
    double scale = 1e-9;
    switch (run.time_unit)
    {
    case benchmark::kNanosecond: scale = 1e-9; break;
    case benchmark::kMicrosecond: scale = 1e-6; break;
    case benchmark::kMillisecond: scale = 1e-3; break;
    case benchmark::kSecond: scale = 1; break;
    }
    // Manual time is reported through the real-time field, so both kinds read it; other benchmarks
    // use CPU time. A real time of 12.5 in microseconds becomes 1.25e-5.
    const bool real = run.run_name.time_type == "real_time" || run.run_name.time_type == "manual_time";
    return (real ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime()) * scale;
}

void Row(std::ostream& out, const std::string& measure, const std::string& subject, const std::string& anchor,
         double ratio, double goal)
{
    char line[256];
    std::string verdict = "-";
    // A ratio equal to the goal still meets it. For 9.1e6 against 2.1e6 with goal 4, the row shows
    // 4.33x, "<= 4x" and "missed".
    if (goal > 0)
        verdict = ratio <= goal ? "met" : "missed";
    char goalText[16] = "-";
    if (goal > 0)
        std::snprintf(goalText, sizeof goalText, "<= %.3gx", goal);
    std::snprintf(line, sizeof line, "%-44s %12s %12s %8.2fx %9s %7s\n", measure.c_str(), subject.c_str(),
                  anchor.c_str(), ratio, goalText, verdict.c_str());
    out << line;
}

} // namespace

// The result is a constant 0, there so that a namespace-scope variable can be initialized by the
// call.
int BenchTable::Compare(Comparison comparison)
{
    TheRegistry().comparisons.push_back(std::move(comparison));
    return 0;
}

int BenchTable::AddFigures(std::function<void()> source)
{
    TheRegistry().sources.push_back(std::move(source));
    return 0;
}

void BenchTable::Figure(Value value)
{
    TheRegistry().figures.push_back(std::move(value));
}

BenchTable::Reporter::Reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

void BenchTable::Reporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    Registry& registry = TheRegistry();
    for (const Run& run : runs)
    {
        if (run.error_occurred)
            continue;
        // The name is rebuilt from function and arguments because the full run name also carries
        // suffixes such as "/real_time", which the names given to Compare lack.
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty())
            name += "/" + run.run_name.args;
        if (run.run_type == Run::RT_Aggregate)
        {
            if (run.aggregate_name == "median")
            {
                registry.seconds[name] = Seconds(run);
                registry.repeated[name] = true;
            }
        }
        else if (!registry.repeated[name])
        {
            // Without a median the latest plain run stands; once a median is stored, plain runs no
            // longer replace it.
            registry.seconds[name] = Seconds(run);
        }
    }
}

void BenchTable::Finish(std::ostream& out)
{
    Registry& registry = TheRegistry();
    // The sources must run before the rows are printed, since they fill the figures. A second
    // Finish would add those figures again.
    for (const auto& source : registry.sources)
        source();

    char header[256];
    std::snprintf(header, sizeof header, "%-44s %12s %12s %9s %9s %7s\n", "measure (medians)", "subject", "anchor",
                  "ratio", "goal", "");
    out << "\n" << header << std::string(98, '-') << "\n";
    for (const Comparison& comparison : registry.comparisons)
    {
        auto subject = registry.seconds.find(comparison.subject);
        auto anchor = registry.seconds.find(comparison.anchor);
        if (subject == registry.seconds.end() || anchor == registry.seconds.end())
            continue; // filtered out
        Row(out, comparison.measure, Duration(subject->second), Duration(anchor->second),
            subject->second / anchor->second, comparison.goal);
    }
    for (const Value& figure : registry.figures)
        Row(out, figure.measure, Amount(figure.subject, figure.unit), Amount(figure.anchor, figure.unit),
            figure.subject / figure.anchor, figure.goal);
}
