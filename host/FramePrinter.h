// CFramePrinter: what the command-line frame prints of a run.
//
// Every call on the business object is one line: its step, the interface and
// operation, the HRESULT and the result, with the text it returned indented
// below; every recorded frame event and control update is one line with its
// thread (marked "frame" when it ran on the frame thread), its texts below.
// A call or event that is not what the frame expected is marked FAIL. Quiet,
// only the failures, the summary and what was asked for (the form's
// description) are printed. One thread at a time: the script's.
//
//   CFramePrinter print(std::cout, quiet);
//   print.Call(step, "IDtm::Environment", hr, "VARIANT_TRUE", {}, true);
#pragma once

#include "host/CallLog.h"
#include "host/FrameScript.h"

#include "platform/win32/WinTypes.h"

#include <ostream>
#include <string>
#include <string_view>

class CFramePrinter
{
public:
    CFramePrinter(std::ostream& out, bool quiet) : m_out(out), m_quiet(quiet) {}

    void SetFrameThread(DWORD threadId) noexcept { m_frameThread = threadId; }
    /// The step that the lines from now on belong to.
    void BeginStep(size_t number, const CFrameStepLine& step);

    /// One call on the business object (or the control, or the registry); `text` is
    /// what it returned.
    void Call(std::string_view operation, HRESULT hr, std::string_view result, std::u16string_view text, bool ok);
    /// One recorded call of the frame (`source` "event") or the control ("update").
    void Recorded(std::string_view source, const CCall& call);
    /// A line of the frame's own (a check, a wait), marked FAIL when not `ok`.
    void Note(std::string_view text, bool ok = true);
    /// Lines that are not about a step (registration), printed unless quiet.
    void Plain(std::string_view text);
    /// A line with `text` indented below it that was asked for (the form's
    /// description), printed also when quiet.
    void Asked(std::string_view line, std::u16string_view text);
    void Summary(size_t steps, size_t failedSteps);

    /// "0x80004005".
    static std::string Hex(HRESULT hr);

private:
    void Line(std::string_view text, bool ok);
    /// `text` indented below the last line, line by line.
    void Indented(std::u16string_view text, bool ok, bool asked = false);

    std::ostream& m_out;
    const bool m_quiet;
    DWORD m_frameThread = 0;
    std::string m_step = "[setup]";
};
