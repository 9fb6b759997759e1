// IUiWindow: how a host or a test shows the form of a control object on screen.
//
// A user-interface control answers it (through a window host that only the
// deliverable libraries fill, so the headless control libraries and their tests
// stay free of any toolkit). It is called on the control's apartment thread,
// which must be the thread of the toolkit's application (the main thread); it
// never crosses apartments. ui::WindowHost is the toolkit-neutral side a control
// holds; libdtmuiqt's MakeQtWindowHost makes the Qt one.
//
//   IUiWindowPtr window = control;                    // QueryInterface
//   VARIANT_BOOL shown = VARIANT_FALSE;
//   if (window && SUCCEEDED(window->ShowWindow(&shown)) && shown) window->RunUntilClosed();
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/ComTypes.h"

#include <string_view>

struct IUiWindow : IUnknown
{
    /// Shows the control's form in a window of its own: VARIANT_TRUE when shown,
    /// VARIANT_FALSE when no display can be used (the control goes on headless).
    /// E_POINTER for a null `shown`.
    virtual HRESULT ShowWindow(VARIANT_BOOL* shown) = 0;
    /// Runs the toolkit's loop, which also serves the thread's message queue, until
    /// the window is closed; S_FALSE at once when no window is shown.
    virtual HRESULT RunUntilClosed() = 0;
    /// Closes the window; S_FALSE when none is shown.
    virtual HRESULT CloseWindow() = 0;
    /// Saves what the window shows as a PNG file at `path` (its folders made):
    /// VARIANT_TRUE when written. E_POINTER for a null `saved`.
    virtual HRESULT SaveScreenshot(BSTR path, VARIANT_BOOL* saved) = 0;

protected:
    ~IUiWindow() = default;
};

// Generated once for this interface; never change it.
DTM_DECLARE_INTERFACE_ID(IUiWindow, "7BCD975D-C6FA-481F-80C6-F8779310F9F2")
DTM_SMARTPTR_TYPEDEF(IUiWindow);

namespace ui {

/// The window of one form, as a toolkit shows it; IUiWindow's methods map onto it.
/// Used on the form's thread only.
class WindowHost
{
public:
    virtual ~WindowHost() = default;
    /// False when no display can be used.
    virtual bool ShowWindow() = 0;
    /// False at once when no window is shown.
    virtual bool RunUntilClosed() = 0;
    /// False when no window is shown.
    virtual bool CloseWindow() = 0;
    virtual bool SaveScreenshot(std::u16string_view path) = 0;
};

} // namespace ui
