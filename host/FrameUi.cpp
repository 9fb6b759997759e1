// The command-line frame's hosted user interface in its window.
#include "host/FrameUi.h"

#include "host/FrameThread.h"

#include "platform/com/Bstr.h"
#include "platform/com/Utf.h"
#include "platform/ui/Form.h"
#include "platform/ui/UiFormAccess.h"

#include <chrono>
#include <thread>

namespace {

/// The form of `control`; null when it offers none.
ui::Form* FormOf(IUnknown* control)
{
    IUiFormAccessPtr access;
    ui::Form* form = nullptr;
    if (!control || FAILED(control->QueryInterface(uuidof<IUiFormAccess>(), reinterpret_cast<void**>(&access))) ||
        FAILED(access->GetForm(&form)))
        return nullptr;
    return form;
}

} // namespace

CFrameUi::CFrameUi(CFrameThread& frame, CFrameUiOptions options) : m_frame(frame), m_options(std::move(options)) {}

CFrameUi::~CFrameUi()
{
    // The control belongs to the frame thread, so it is closed there; m_frame must therefore
    // outlive this object.
    if (m_hosted)
        m_frame.Invoke([&] { Close(); });
}

CFrameUi::COpened CFrameUi::Open(IUnknown* dtm, CCallScript& frameScript)
{
    COpened opened;
    if (m_hosted)
        return opened;
    // Kept local until it has opened, so a failed Open leaves m_hosted empty and can be tried
    // again; the progId is reported even then.
    auto hosted = std::make_shared<CHostedControl>();
    opened.hr = hosted->Open(dtm);
    opened.progId = hosted->ProgId();
    if (FAILED(opened.hr))
        return opened;
    hosted->CloseOnRequest(frameScript);
    m_hosted = hosted;

    // A fresh list for each Open, shared with the hook so that the form holds no pointer to this
    // object.
    m_failures = std::make_shared<std::vector<std::u16string>>();
    if (ui::Form* form = FormOf(hosted->Control()))
    {
        form->SetFailureHook([failures = m_failures](const ui::HandlerFailure& failure) {
            failures->push_back(failure.event + u": " + failure.text);
        });
    }

    IUiWindowPtr window;
    VARIANT_BOOL shown = VARIANT_FALSE;
    if (FAILED(opened.hr = hosted->Control()->QueryInterface(uuidof<IUiWindow>(), reinterpret_cast<void**>(&window))) ||
        FAILED(opened.hr = window->ShowWindow(&shown)))
    {
        // The toolkit failed: the control is closed again.
        Close();
        return opened;
    }
    opened.shown = shown == VARIANT_TRUE;
    // Headless is no failure: hr stays a success and the control stays hosted, only without a
    // window or a loop.
    if (!opened.shown)
        return opened;
    m_window = window;
    {
        // Marked before the loop is posted, so that a Hold that starts first waits for the window
        // instead of finding nothing running.
        std::lock_guard lock(m_loop->lock);
        m_loop->shown = true;
        m_loop->running = true;
    }
    // The toolkit's loop runs on the frame thread until the window closes; it serves
    // the thread's queue meanwhile. The window's reference keeps the control alive
    // while its loop runs.
    m_frame.Post([window, loop = m_loop] {
        window->RunUntilClosed();
        {
            std::lock_guard lock(loop->lock);
            loop->running = false;
        }
        loop->ended.notify_all();
    });
    return opened;
}

bool CFrameUi::IsOpen() const
{
    return static_cast<bool>(m_hosted);
}

bool CFrameUi::Hold()
{
    std::unique_lock lock(m_loop->lock);
    const auto closed = [&] { return !m_loop->running; };
    if (!m_options.seconds)
    {
        // Headless, running is false and this returns at once with shown false. After the user
        // closes the window shown is still true, since only Close clears it.
        m_loop->ended.wait(lock, closed);
        return m_loop->shown;
    }
    const auto time = std::chrono::seconds(*m_options.seconds);
    // wait_for returns the predicate, so the result is false when the time runs out with the
    // window still open.
    if (m_loop->running)
        return m_loop->ended.wait_for(lock, time, closed);
    // Headless: the control goes on working for the time given.
    lock.unlock();
    std::this_thread::sleep_for(time);
    return false;
}

CFrameUi::CClosed CFrameUi::Close()
{
    CClosed closed;
    if (!m_hosted)
        return closed;
    if (!m_options.screenshot.empty())
    {
        VARIANT_BOOL saved = VARIANT_FALSE;
        // Once a path is set this gets a value in every case: false when headless or when saving
        // failed. Without a path it stays empty.
        closed.screenshotSaved =
            m_window &&
            SUCCEEDED(m_window->SaveScreenshot(_bstr_t(Utf8ToUtf16(m_options.screenshot)).GetBSTR(), &saved)) &&
            saved == VARIANT_TRUE;
    }
    if (m_options.dump)
    {
        if (const ui::Form* form = FormOf(m_hosted->Control()))
            closed.description = form->Describe();
    }
    // Comes after the screenshot and the description, which need the open window and the live
    // control.
    if (m_window)
        m_window->CloseWindow();
    m_window = nullptr;
    closed.hr = m_hosted->Close();
    m_hosted.reset();
    {
        std::lock_guard lock(m_loop->lock);
        m_loop->shown = false;
    }
    closed.failures = std::move(*m_failures);
    return closed;
}
