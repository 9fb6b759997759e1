// CMessageDecoupler: the hidden window of one DTM instance, through which work
// is posted that must run only after the current call has returned and its
// stack has unwound.
//
// The window is a hidden top-level window (no parent, style 0, never shown)
// owned by the thread that creates it, the frame's apartment thread. Its two
// messages run when that thread's loop dispatches them, one at a time and in
// posting order:
//   WM_DECOUPLER_CLOSE    closes the window; once the outermost message of the
//                         window has returned, the sink's AsynchronousReleaseDTM
//                         runs and the decoupler deletes itself;
//   WM_DECOUPLED_MESSAGE  hands the invoke id the message owns to the sink's
//                         OnDecoupledMessage (a decoupled close request).
// The decoupler deletes itself after its window's final message, so its owner
// keeps the window handle (GetWindow), not the pointer: a post to a destroyed
// window fails cleanly. A DTM that ends without its release calls Discard.
//
//   auto* decoupler = new CMessageDecoupler;
//   if (!decoupler->Create(this)) { decoupler->Discard(); return false; }
//   HWND window = decoupler->GetWindow();
//   ...
//   CMessageDecoupler::PostDecoupledClose(window, invokeId);   // any thread
//   decoupler->PostClose();                                     // on the window's thread
#pragma once

#include "platform/com/Bstr.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/WindowImpl.h"

class IDecoupledMessages;

/// The decoupler window's two private messages.
enum DecouplerMessage : UINT
{
    WM_DECOUPLER_CLOSE = WM_APP + 99,    // close the window, then release the DTM (wParam, lParam 0)
    WM_DECOUPLED_MESSAGE = WM_APP + 100, // an invoke id the message owns to the sink (wParam, lParam 0)
};

/// The window implementation the decoupler is built on: the class library's, whose
/// standard procedure keeps the message being processed, clears m_hWnd at
/// WM_NCDESTROY and sends the final message only after the outermost message.
template <class T>
using CWindowImplSafe = CWindowImpl<T, CWindow, CNullTraits>;

/// A heap object that lives with its window; every member but PostDecoupledClose
/// is called on the thread that called Create (the window's thread).
class CMessageDecoupler : public CWindowImplSafe<CMessageDecoupler>
{
public:
    /// No window and no sink.
    CMessageDecoupler() = default;

    /// Creates the hidden window on the calling thread and then keeps `sink` (not
    /// owned; it must stay usable until AsynchronousReleaseDTM or Discard). False, with
    /// no sink kept, when no window could be made (or the decoupler already has one).
    [[nodiscard]] bool Create(IDecoupledMessages* sink);
    /// Posts WM_DECOUPLER_CLOSE to the window; false when there is none or the post fails.
    bool PostClose();
    /// The window; null before Create, after a failed Create and from the window's
    /// destruction on.
    HWND GetWindow() const noexcept { return m_hWnd; }
    /// Ends the decoupler without a release: forgets the sink and destroys the window,
    /// so that the final message only deletes the decoupler and messages still queued
    /// are dropped. Without a window the decoupler is deleted at once. The decoupler
    /// must not be used afterwards.
    void Discard();

    /// Posts WM_DECOUPLED_MESSAGE carrying a copy of `invokeId` (owned by the message)
    /// to the decoupler window `window`, from any thread. False when the window is
    /// null or gone; the copy is then freed at once.
    static bool PostDecoupledClose(HWND window, const _bstr_t& invokeId);

    /// Serves map 0 only: WM_DECOUPLER_CLOSE sends WM_CLOSE to the window, which is
    /// destroyed inside, and WM_DECOUPLED_MESSAGE calls the sink with the invoke id the
    /// message carries (one that carries none is dropped); both answer 1. Everything
    /// else is left to the default processing.
    BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId) override;
    /// After the outermost message of the destroyed window: the sink's
    /// AsynchronousReleaseDTM when a sink is kept, then the decoupler deletes itself.
    void OnFinalMessage(HWND window) override;

protected:
    /// Only the decoupler deletes itself (OnFinalMessage, Discard).
    ~CMessageDecoupler() override = default;

private:
    IDecoupledMessages* m_sink = nullptr; // not owned; null until Create and after the release or Discard
};
