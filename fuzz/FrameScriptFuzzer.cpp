// Fuzz target: the command-line frame's readers of a script text, of a
// --fault SWITCH and of its command line (CFrameScript::ReadFault,
// CFrameScript::Read, CFrameOptions::Read), nothing run.
//
// The input is the fault switch, a separator line "--", the script text, a
// separator line, then the command line, one argument a line. Promises checked:
// each reader accepts its input or refuses it with CFrameUsageError, nothing
// else; an accepted script writes out to a text that reads back to the same
// steps; an accepted command line names a model (and on the offscreen platform
// bounds the time its window stays open), and its options make a run.
#include "FuzzSupport.h"

#include "host/FrameOptions.h"
#include "host/FrameScript.h"

#include <algorithm>

namespace {

/// The lines of `text`.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void CheckCommandLine(const std::string& text)
{
    static const CFrameDefaults kDefaults{.registry = "/nonexistent",
                                          .libraries = {"/nonexistent.so"},
                                          .controlLibraries = {"/nonexistent-control.so"},
                                          .qtPlatform = "offscreen"};
    CFrameOptions options;
    try
    {
        options = CFrameOptions::Read(LinesOf(text), kDefaults);
    }
    catch (const CFrameUsageError&)
    {
        return;
    }
    if (options.help)
        return;
    FUZZ_CHECK(options.model != nullptr, "an accepted command line names no model");
    FUZZ_CHECK(!options.ui || options.uiSeconds, "--ui on the offscreen platform accepted without --ui-seconds");
    // The step options' values are taken as they stand (a file name or a write
    // attribute may hold blanks), so the run is made, not written out.
    try
    {
        FUZZ_CHECK(!options.Script().Steps().empty(), "an accepted command line makes an empty run");
    }
    catch (const CFrameUsageError&)
    {
        FUZZ_CHECK(false, "an accepted command line makes no run");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> parts = fuzz::SplitParts(fuzz::BytesOf(data, size), 3);
    CheckCommandLine(parts[2]);
    try
    {
        (void)CFrameScript::ReadFault(parts[0]);
    }
    catch (const CFrameUsageError&)
    {}
    CFrameScript script;
    try
    {
        script = CFrameScript::Read(parts[1]);
    }
    catch (const CFrameUsageError&)
    {
        return 0;
    }
    CFrameScript again;
    try
    {
        again = CFrameScript::Read(script.Text());
    }
    catch (const CFrameUsageError&)
    {
        FUZZ_CHECK(false, "an accepted script writes a text that is refused");
    }
    FUZZ_CHECK(again.Steps() == script.Steps(), "an accepted script reads back to other steps");
    return 0;
}
