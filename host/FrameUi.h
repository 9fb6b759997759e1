// CFrameUi: the user interface the command-line frame opens with --ui: the
// business object's control hosted as a frame hosts it (CHostedControl) and
// shown in a window of its own through IUiWindow (on screen when a display is
// there, else on the platform QT_QPA_PLATFORM names; a control that cannot be
// shown goes on headless).
//
// Open, Close and the control belong to the frame thread, which must be the
// program's main thread, since the toolkit's application lives there. A shown
// window gets the toolkit's loop (IUiWindow::RunUntilClosed) posted to the frame
// thread: that loop serves the thread's queue, so the frame's calls and the
// business object's answers go on while the window is open, and it ends when the
// window closes. Hold waits on another thread (the script's) until the window is
// closed, at most `seconds` when given. Close saves the screenshot, describes the
// form, closes the window and then the control. The form's handler failures are
// collected and handed out by Close.
//
//   CFrameUi ui(frameThread, {.seconds = 5, .screenshot = "ui.png", .dump = true});
//   frameThread.Invoke([&] { opened = ui.Open(dtm, frame->Script()); });
//   ui.Hold();                                  // not on the frame thread
//   frameThread.Invoke([&] { closed = ui.Close(); });
#pragma once

#include "host/CallScript.h"
#include "host/HostedControl.h"

#include "platform/ui/UiWindow.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CFrameThread;

struct CFrameUiOptions
{
    std::optional<std::uint32_t> seconds; // the longest Hold; none: until the window is closed
    std::string screenshot;               // saved by Close when not empty
    bool dump = false;                    // Close describes the form
};

class CFrameUi
{
public:
    /// What Open did.
    struct COpened
    {
        HRESULT hr = E_UNEXPECTED; // CHostedControl::Open's, or IUiWindow::ShowWindow's failure
        bool shown = false;        // in a window; false: headless
        std::u16string progId;     // the control's
    };
    /// What Close did.
    struct CClosed
    {
        HRESULT hr = S_FALSE;                 // CHostedControl::Close's
        std::optional<bool> screenshotSaved;  // none when no screenshot was asked for
        std::u16string description;           // the form's, when a dump was asked for
        std::vector<std::u16string> failures; // the handler failures since Open ("event: text")
    };

    CFrameUi(CFrameThread& frame, CFrameUiOptions options);
    ~CFrameUi();
    CFrameUi(const CFrameUi&) = delete;
    CFrameUi& operator=(const CFrameUi&) = delete;

    /// Frame thread: opens the control of `dtm` and shows it; the business object's
    /// CloseActiveXControlRequest for it, answered through `frameScript`, closes it.
    COpened Open(IUnknown* dtm, CCallScript& frameScript);
    /// Frame thread: true from an Open that opened the control until Close.
    bool IsOpen() const;
    /// Any thread but the frame thread: waits until the window is closed, at most the
    /// seconds of the options; without them at once when no window is shown. True
    /// when a shown window was closed (by its user) before any time was up.
    bool Hold();
    /// Frame thread: the screenshot, the description, the window closed, the control
    /// closed (PrepareToRelease and released).
    CClosed Close();

private:
    /// The window's loop, shared with the function posted to run it.
    struct CLoop
    {
        std::mutex lock;
        std::condition_variable ended;
        bool shown = false;   // guarded by lock; from Open to Close
        bool running = false; // guarded by lock; while the loop runs
    };

    CFrameThread& m_frame;
    const CFrameUiOptions m_options;
    std::shared_ptr<CHostedControl> m_hosted; // frame thread only
    IUiWindowPtr m_window;                    // frame thread only; null when headless
    std::shared_ptr<CLoop> m_loop = std::make_shared<CLoop>();
    std::shared_ptr<std::vector<std::u16string>> m_failures; // frame thread only
};
