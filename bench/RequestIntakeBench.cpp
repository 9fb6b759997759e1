// Request intake benchmark: what the frame's thread pays to take in one read
// request, the request record made from its document and handed to a request
// runner whose handler returns at once, against reading the same document
// alone, in the same run: the intake should cost little beyond the parse.
#include "BenchTable.h"

#include "devices/transmitter/RequestRunner.h"
#include "devices/transmitter/UIRequest.h"

#include "framework/documents/ViewDataRequest.h"
#include "framework/foundation/BaseException.h"

#include "platform/com/Bstr.h"
#include "platform/win32/Threads.h"
#include "platform/win32/TickCount.h"

#include <array>
#include <atomic>
#include <memory>
#include <stdexcept>

namespace {

/// A read request as the control sends it: the first position set, the others "None".
const _bstr_t& ReadDocument()
{
    static const _bstr_t document = [] {
        std::array<_bstr_t, CViewDataRequest::AttributeCount> values;
        values.fill(_bstr_t(u"None"));
        values[0] = _bstr_t(u"1");
        return CViewDataRequest::Build(values);
    }();
    return document;
}

void IntakeOfARead(benchmark::State& state)
{
    std::atomic<std::size_t> handled{0};
    CRequestRunner runner([&](const UIRequest&) { ++handled; });
    std::size_t refused = 0;
    for (auto _ : state)
    {
        auto request = std::make_unique<UIRequest>(UIRequest::Take(UIRequest::Kind::Read, u"6", ReadDocument()));
        try
        {
            runner.Submit(std::move(request));
        }
        catch (const CBaseException&)
        {
            // The runner is behind by 32: let it catch up (rare; counted).
            ++refused;
            while (runner.Waiting() > 0)
                Sleep(0);
        }
    }
    // Stop drops what still waits: let the runner finish first.
    const auto taken = static_cast<std::size_t>(state.iterations()) - refused;
    const DWORD start = GetTickCount();
    while (handled < taken && GetTickCount() - start < 10000)
        Sleep(0);
    runner.Stop(false);
    state.counters["refused"] = static_cast<double>(refused);
    if (handled != taken)
        throw std::runtime_error("the runner lost a request");
}

void ReadAlone(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto attributes = CViewDataRequest::Read(ReadDocument(), CViewDataRequest::ReadRequestCount);
        benchmark::DoNotOptimize(attributes.data());
    }
}

int RegisterAll()
{
    benchmark::RegisterBenchmark("Request/Read/Intake", &IntakeOfARead);
    benchmark::RegisterBenchmark("Request/Read/ReadAlone", &ReadAlone);
    BenchTable::Compare(
        {"read request intake (vs reading its document)", "Request/Read/Intake", "Request/Read/ReadAlone", 1.5});
    return 0;
}

const int kRegistered = RegisterAll();

} // namespace
