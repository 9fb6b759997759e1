// Frame scenario benchmark: the steady part of the command-line frame's default
// run (reads of groups 1, 2, 6 and 12, then write 4) repeated on one connected
// TMX330 business object, the simulated device answering at once.
//
// Each iteration's time is the wall time of its five requests, less the time
// the stand-in channel spent on its own share of the data exchanges (reading
// the request, the simulated device's command, the answer), divided by the
// HART transactions it carried: the DTM side's cost per transaction, set as
// the iteration's manual time. The channel's share is reported apart. The
// anchor in the same run is the bare thread hand-off of ApartmentBench.
#include "BenchTable.h"

#include "host/FrameOptions.h"
#include "host/FramePrinter.h"
#include "host/FrameRunner.h"
#include "platform/dtmreg/RegistrationTool.h"

#include <chrono>
#include <sstream>

namespace {

constexpr double kGoalMicroseconds = 50.0;

constexpr std::string_view kSetUp = "create\nnew\nenvironment HOST-1\ninformation\ninit-new\nconfig\nconnect\nbind\n";
constexpr std::string_view kSteady = "read 1\nread 2\nread 6\nread 12\nwrite 4 00 20 43160000 00000000 3F800000\n";
constexpr std::string_view kTearDown = "unbind\nrelease-communication\nrelease\n";

// Totals over every measured iteration, for the figures.
double gDtmSeconds = 0;
double gChannelSeconds = 0;
double gTransactions = 0;

std::vector<std::string> Libraries()
{
    std::vector<std::string> paths;
    std::string_view list = DTM_BENCH_FRAME_LIBRARIES;
    while (!list.empty())
    {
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
            why = printed.str();
            return false;
        }
    }
    return true;
}

void SteadyRun(benchmark::State& state)
{
    std::vector<std::string> registration{"register", "--registry", DTM_BENCH_REGISTRY};
    const std::vector<std::string> libraries = Libraries();
    registration.insert(registration.end(), libraries.begin(), libraries.end());
    std::ostringstream registered;
    if (CRegistrationTool().Run(registration, registered, registered) != 0)
    {
        state.SkipWithError(("registration failed: " + registered.str()).c_str());
        return;
    }
    const CFrameOptions options = CFrameOptions::Read({"--quiet", "--wait-ms", "10000"},
                                                      {.registry = DTM_BENCH_REGISTRY, .libraries = libraries});
    std::ostringstream printed;
    CFramePrinter print(printed, true);
    CFrameRunner runner(options, print);
    std::string why;
    if (!RunAll(runner, print, kSetUp, printed, why))
    {
        state.SkipWithError(("not connected and bound: " + why).c_str());
        return;
    }
    CChannelLog& log = runner.Channel().ChannelLog();
    for (auto _ : state)
    {
        log.Clear();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = RunAll(runner, print, kSteady, printed, why);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        const double transactions = static_cast<double>(log.TimedExchanges());
        if (!ok || transactions == 0)
        {
            state.SkipWithError(("a request failed: " + why).c_str());
            break;
        }
        const double channel = std::chrono::duration<double>(log.ExchangeTime()).count();
        state.SetIterationTime((elapsed.count() - channel) / transactions);
        gDtmSeconds += elapsed.count() - channel;
        gChannelSeconds += channel;
        gTransactions += transactions;
    }
    (void)RunAll(runner, print, kTearDown, printed, why);
}

void Figures()
{
    if (gTransactions == 0)
        return;
    const double dtm = gDtmSeconds / gTransactions * 1e6;
    const double channel = gChannelSeconds / gTransactions * 1e6;
    BenchTable::Figure({"DTM side per HART transaction (vs 50 us goal)", dtm, kGoalMicroseconds, "us", 1.0});
    BenchTable::Figure({"simulator's share per transaction (vs 50 us)", channel, kGoalMicroseconds, "us", 0});
}

const int kRegistered = [] {
    benchmark::RegisterBenchmark("Frame/SteadyRunPerTransaction", &SteadyRun)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    BenchTable::Compare({"DTM side per HART transaction (vs hand-off)", "Frame/SteadyRunPerTransaction",
                         "Apartment/ConditionRoundTrip", 0});
    return BenchTable::AddFigures(&Figures);
}();

} // namespace
