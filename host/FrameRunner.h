// CFrameRunner: runs a CFrameScript as a frame application would, against a
// business object created through the class registry and a simulated device
// behind the stand-in parent HART channel.
//
// The frame is the kit's CStandInFrame on a CFrameThread; the business object
// is created there and every call on it is made there through Invoke, while
// the runner, on the calling (main) thread, waits for the frame's recorded
// events with CCallLog::WaitForCalls, each wait bounded by --wait-ms, so the
// frame thread keeps dispatching meanwhile. The user interface is the kit's
// CStandInControl with binding on. The parent channel lives on an apartment of
// its own. Nothing the business object answers is hidden: a failed HRESULT, a
// VARIANT_FALSE, an empty answer or an event that does not come in time is
// printed as a failure and fails its step. A step that needs an instance when
// there is none fails too; the run goes on with the next step. A call that
// does not come back from the frame thread within --wait-ms (the business
// object blocks the thread) is printed as a failure and ends the process with
// exit code 1, since nothing of the run can then be released.
//
// With --ui the frame's apartment is the calling (main) thread, adopted, since
// the toolkit's application and the window live there, and Run plays the
// script on a second thread while the main thread serves the frame's queue.
// Once a connect step has brought the DTM online, the business object's own
// control is opened and shown (CFrameUi); the kit's control stays bound beside
// it, so the script's requests keep their road and their answers reach the
// window too. Before the first release step (unbind, release-communication,
// release), or at the end of the run, the window is held open as --ui-seconds
// says, its screenshot saved and its form printed as asked, and it is closed.
//
//   CFramePrinter print(std::cout, options.quiet);
//   const int exitCode = CFrameRunner(options, print).Run(options.Script());
#pragma once

#include "host/FrameOptions.h"
#include "host/FramePrinter.h"
#include "host/FrameThread.h"
#include "host/FrameUi.h"
#include "host/ParentHartChannel.h"
#include "host/StandInControl.h"
#include "host/StandInFrame.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CFrameRunner
{
public:
    CFrameRunner(const CFrameOptions& options, CFramePrinter& print);
    ~CFrameRunner();
    CFrameRunner(const CFrameRunner&) = delete;
    CFrameRunner& operator=(const CFrameRunner&) = delete;

    /// Runs every step; 0 when each answered as expected, else 1. With --ui it is
    /// called on the thread that made the runner, which serves the frame meanwhile.
    int Run(const CFrameScript& script);

    /// The channel, for a caller that wants its log (the benchmark).
    CParentHartChannel& Channel() { return *m_channel.Get(); }
    /// The frame's thread and the control, for a caller that hands in an instance
    /// made elsewhere (the tests' doubles live on the frame thread).
    CFrameThread& FrameThread() noexcept { return m_frameThread; }
    CStandInControl& Control() { return *m_control.Get(); }
    /// Takes `instance` (an object of the frame thread) as the current instance, in
    /// place of one the create step makes.
    void Adopt(IUnknown* instance);
    /// Runs one step; false when it did not answer as expected.
    bool RunStep(const CFrameStepLine& step);

private:
    /// Runs every step on the calling thread.
    int RunSteps(const CFrameScript& script);
    /// --ui: opens and shows the business object's control; false (printed) when it
    /// could not be opened.
    bool OpenUi();
    /// --ui: holds the window open, saves its screenshot, prints its form and closes
    /// it; true when nothing failed (also when none is open).
    bool CloseUi();
    /// A new control with binding on, in place of the one before (released).
    void NewControl();
    void ApplyFaults();
    /// Prints the frame's and the control's calls recorded since the last print.
    void PrintRecorded();
    /// Runs `call` on the frame thread; E_UNEXPECTED when it threw. A call that does not
    /// return within --wait-ms ends the run (Abandon).
    HRESULT OnFrame(const std::function<HRESULT()>& call);
    /// Prints the blocked call as a failure and the summary, and ends the process with
    /// exit code 1: the frame thread is stuck in the business object, so nothing of the
    /// run can be released.
    [[noreturn]] void Abandon();
    /// Runs `call` on the frame thread with the current instance's `I`, which is
    /// released there; `*reached` tells whether the call was made (without an
    /// instance the answer is E_UNEXPECTED, else the query's failure).
    template <class I>
    HRESULT WithFace(const std::function<HRESULT(I*)>& call, bool* reached);
    /// A call with a VARIANT_BOOL result, expected S_OK and VARIANT_TRUE.
    template <class I>
    bool Flag(std::string_view operation, const std::function<HRESULT(I*, VARIANT_BOOL*)>& call);
    /// A call with a text result, expected to succeed with a text that is not empty.
    template <class I>
    std::optional<std::u16string> Text(std::string_view operation, const std::function<HRESULT(I*, BSTR*)>& call);
    /// What a call that was not made says: "no instance", "interface not offered".
    static std::string Refusal(HRESULT hr);
    /// Waits for the `count`th call of `name` on the frame; false (printed) when it does not come.
    bool WaitForFrame(std::string_view name, size_t count);
    std::optional<std::u16string> GetParameters();

    bool Create(const CFrameStepLine& step);
    bool New();
    bool Load(const CFrameStepLine& step);
    bool Environment(const CFrameStepLine& step);
    bool Information();
    bool InitNew();
    bool Config(const CFrameStepLine& step);
    bool ActiveXProgId();
    bool Address(const CFrameStepLine& step);
    bool Connect();
    bool Bind();
    bool Request(const CFrameStepLine& step);
    bool Upload();
    bool Parameters();
    bool CompareParameters();
    bool Save(const CFrameStepLine& step);
    bool Unbind();
    bool ReleaseCommunication();
    bool Release();
    /// Drops the frame's reference to the instance (on the frame thread) and lets its
    /// release run.
    void DropInstance();

    const CFrameOptions& m_options;
    CFramePrinter& m_print;
    std::unique_ptr<CFrameThread> m_ownedFrameThread; // adopting the calling thread with --ui
    CFrameThread& m_frameThread;
    CFrameObjectRef<CStandInFrame> m_frame;
    std::unique_ptr<CFrameUi> m_ui; // with --ui
    bool m_uiOpen = false;          // the script's thread
    CFrameObjectRef<CStandInControl> m_control;
    CFrameObjectRef<CParentHartChannel> m_channel; // on an apartment of its own
    std::shared_ptr<CSimHartDevice> m_device;      // on the bus from the first connect on
    bool m_deviceAbsent = false;                   // --fault device:absent
    bool m_malfunction = false;                    // --fault device:malfunction

    IUnknownPtr m_dtm; // the current instance; frame thread only
    std::u16string m_systemTag = u"HOST-1";
    std::uint8_t m_address = 0;
    std::u16string m_information;
    std::vector<std::uint8_t> m_saved; // the data set saved last
    std::vector<std::u16string> m_parameters;
    size_t m_frameSeen = 0;   // frame calls printed so far
    size_t m_controlSeen = 0; // control calls printed so far
    int m_invokeCounter = 0;
    size_t m_stepNumber = 0;  // of the run so far
    size_t m_failedSteps = 0; // of the run so far
};
