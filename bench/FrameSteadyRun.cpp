// FrameSteadyRun: the frame runner driven in a timed loop (see the header).
#include "FrameSteadyRun.h"

#include "BenchTable.h"

#include "host/FrameOptions.h"
#include "host/FramePrinter.h"
#include "host/FrameRunner.h"
#include "platform/dtmreg/RegistrationTool.h"

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Measures what one device transaction costs by running a script in a loop and subtracting the
// channel's own time. Each benchmark call registers the libraries, runs the set-up script, times
// the steady script per iteration and runs the tear-down script. The sums go into totals shared
// with a figure source, which turns them into table rows after the runs. A failed step ends the
// measurement and passes the printed text on as the reason.
constexpr double kGoalMicroseconds = 50.0;

// One step per line, run in this order before timing starts, so connecting and binding are not
// measured.
constexpr std::string_view kSetUp = "create\nnew\nenvironment HOST-1\ninformation\ninit-new\nconfig\nconnect\nbind\n";
constexpr std::string_view kTearDown = "unbind\nrelease-communication\nrelease\n";

/// Totals over every measured iteration, for the figures.
struct FrameSteadyTotals
{
    double dtmSeconds = 0;
    double channelSeconds = 0;
    double transactions = 0;
};

std::vector<std::string> Libraries()
{
    std::vector<std::string> paths;
    std::string_view list = DTM_BENCH_FRAME_LIBRARIES;
    while (!list.empty())
    {
        // Without a further colon, find answers npos and the minimum makes the rest of the list
        // the last path. "a.so:b.so" gives "a.so", drops five characters, then gives "b.so"; the
        // second minimum stops the removal at the end of the list.
        const size_t end = std::min(list.find(':'), list.size());
        paths.emplace_back(list.substr(0, end));
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return paths;
}

/// Runs `script`; false, with the printed failures in `why`, when a step failed.
bool RunAll(CFrameRunner& runner, CFramePrinter& print, std::string_view script, const std::ostringstream& printed,
            std::string& why)
{
    const CFrameScript steps = CFrameScript::Read(script);
    size_t number = 0;
    for (const CFrameStepLine& step : steps.Steps())
    {
        print.BeginStep(++number, step);
        if (!runner.RunStep(step))
        {
            // The stream must be the one the printer writes to; the reason is all the text it has
            // gathered so far.
            why = printed.str();
            return false;
        }
    }
    return true;
}

void Skip(benchmark::State& state, std::string_view what, const std::string& why)
{
    std::string message(what);
    message += why;
    state.SkipWithError(message.c_str());
}

void Figures(const std::string& measure, const FrameSteadyTotals& totals)
{
    // Nothing was counted if the benchmark was filtered out or failed first; returning avoids a
    // division by zero and leaves out both rows.
    if (totals.transactions == 0)
        return;
    std::string dtm = measure;
    dtm += ": DTM side per transaction";
    std::string channel = measure;
    channel += ": simulator per transaction";
    // A total of 0.002 s over 100 transactions is 20 us, a ratio of 0.4 against 50 us, which meets
    // the goal of 1.0.
    BenchTable::Figure({dtm, totals.dtmSeconds / totals.transactions * 1e6, kGoalMicroseconds, "us", 1.0});
    BenchTable::Figure({channel, totals.channelSeconds / totals.transactions * 1e6, kGoalMicroseconds, "us", 0});
}

// The library may call this several times while settling the iteration count and for repetitions;
// the totals add up over all those calls.
void RunFrameSteady(benchmark::State& state, std::string_view steady, FrameSteadyTotals& totals)
{
    std::vector<std::string> registration{"register", "--registry", DTM_BENCH_REGISTRY};
    const std::vector<std::string> libraries = Libraries();
    registration.insert(registration.end(), libraries.begin(), libraries.end());
    std::ostringstream registered;
    if (CRegistrationTool().Run(registration, registered, registered) != 0)
    {
        Skip(state, "registration failed: ", registered.str());
        return;
    }
    const CFrameOptions options = CFrameOptions::Read(
        {"--quiet", "--wait-ms", "10000"},
        {.registry = DTM_BENCH_REGISTRY, .libraries = libraries, .controlLibraries = {}, .qtPlatform = ""});
    // Declared before the printer and the runner, so it is destroyed after both.
    std::ostringstream printed;
    CFramePrinter print(printed, true);
    CFrameRunner runner(options, print);
    std::string why;
    if (!RunAll(runner, print, kSetUp, printed, why))
    {
        Skip(state, "not connected and bound: ", why);
        return;
    }
    CChannelLog& log = runner.Channel().ChannelLog();
    for (auto _ : state)
    {
        // Clearing makes the count and exchange time read below belong to this iteration alone.
        log.Clear();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = RunAll(runner, print, steady, printed, why);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        const double transactions = static_cast<double>(log.TimedExchanges());
        if (!ok || transactions == 0)
        {
            Skip(state, "a request failed: ", why);
            break;
        }
        const double channel = std::chrono::duration<double>(log.ExchangeTime()).count();
        // With 1.2 ms elapsed, 0.2 ms in the channel and 5 transactions, the iteration counts as
        // 200 us.
        state.SetIterationTime((elapsed.count() - channel) / transactions);
        totals.dtmSeconds += elapsed.count() - channel;
        totals.channelSeconds += channel;
        totals.transactions += transactions;
    }
    (void)RunAll(runner, print, kTearDown, printed, why);
}

} // namespace

// Only the view of the steady script is kept, so its characters must live until the benchmarks
// have run, as a string literal's do.
int RegisterFrameSteady(FrameSteadyBench bench)
{
    // Shared ownership keeps the totals alive for the benchmark and the figure source, which both
    // run after this function has returned.
    auto totals = std::make_shared<FrameSteadyTotals>();
    benchmark::RegisterBenchmark(
        bench.name.c_str(),
        [totals, steady = bench.steady](benchmark::State& state) { RunFrameSteady(state, steady, *totals); })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    std::string measure = bench.measure;
    measure += " per transaction (vs hand-off)";
    BenchTable::Compare({measure, bench.name, "Apartment/ConditionRoundTrip", 0});
    return BenchTable::AddFigures([totals, measure = bench.measure] { Figures(measure, *totals); });
}
