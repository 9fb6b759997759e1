// Fuzz target: the command-line frame's readers of a script text and of a
// --fault SWITCH (CFrameScript::ReadFault, CFrameScript::Read), nothing run.
//
// The input is the fault switch, a separator line "--", then the script text.
// Promises checked: each reader accepts its input or refuses it with
// CFrameUsageError, nothing else; an accepted script writes out to a text
// that reads back to the same steps.
#include "FuzzSupport.h"

#include "host/FrameScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> parts = fuzz::SplitParts(fuzz::BytesOf(data, size), 2);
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
