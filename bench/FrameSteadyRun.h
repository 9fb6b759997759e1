// FrameSteadyRun: runs a steady frame script again and again on one connected,
// bound business object through the command-line frame's runner, the simulated
// device answering at once, for the benchmarks of bench/ that time whole requests.
//
// Each iteration's manual time is the wall time of the steady script, less the
// time the stand-in channel spent on its own share of the data exchanges (reading
// the request, the simulated device's command, the answer), divided by the HART
// transactions it carried: the DTM side's cost per transaction; the channel's
// share is a figure apart. Benchmark files of bench/ register theirs at start-up.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

/// A steady frame benchmark: its name, its measure's label and the script
/// each iteration runs.
struct FrameSteadyBench
{
    std::string name;    // "Transmitter/PollRoundPerTransaction"
    std::string measure; // "poll round"
    std::string_view steady;
};

/// Registers `bench` on one connected, bound TMX330 (set up and torn down by
/// the frame's script), its comparison with the bare thread hand-off of the same
/// run, and the figures of the DTM side's and the channel's time per
/// transaction against the 50 us goal. For a start-up initializer.
int RegisterFrameSteady(FrameSteadyBench bench);
