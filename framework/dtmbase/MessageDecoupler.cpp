// The decoupler window: creation, its two messages, the final message and Discard.
#include "framework/dtmbase/MessageDecoupler.h"

#include "framework/dtmbase/IDecoupledMessages.h"

#include "platform/win32/Window.h"

#include <memory>
#include <utility>

namespace {

/// The invoke id a WM_DECOUPLED_MESSAGE owns.
class CInvokeIdPayload final : public CMessagePayload
{
public:
    explicit CInvokeIdPayload(const _bstr_t& invokeId) : m_invokeId(invokeId) {}

    const _bstr_t m_invokeId;
};

} // namespace

bool CMessageDecoupler::Create(IDecoupledMessages* sink)
{
    if (!CWindowImplSafe<CMessageDecoupler>::Create(nullptr))
        return false;
    m_sink = sink;
    return true;
}

bool CMessageDecoupler::PostClose()
{
    // Without this check a null window would post a thread message instead.
    return m_hWnd && PostMessage(WM_DECOUPLER_CLOSE, 0, 0);
}

void CMessageDecoupler::Discard()
{
    m_sink = nullptr;
    if (m_hWnd)
    {
        // The final message deletes the decoupler, now or when the outermost message of
        // the window returns: no member may be touched after this call.
        ::DestroyWindow(m_hWnd);
        return;
    }
    if (!m_hWndDestroyed) // no final message is pending: none will come
        delete this;
}

bool CMessageDecoupler::PostDecoupledClose(HWND window, const _bstr_t& invokeId)
{
    if (!window)
        return false;
    return PostMessageWithPayload(window, WM_DECOUPLED_MESSAGE, 0, 0, std::make_unique<CInvokeIdPayload>(invokeId));
}

BOOL CMessageDecoupler::ProcessWindowMessage(HWND /*window*/, UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/,
                                             LRESULT& result, DWORD mapId)
{
    if (mapId != 0)
        return FALSE;
    switch (message)
    {
    case WM_DECOUPLER_CLOSE:
        SendMessage(WM_CLOSE); // the default processing destroys the window inside this call
        result = 1;
        return TRUE;
    case WM_DECOUPLED_MESSAGE:
        // Only the invoke id the message owns is handed on: a number posted by anyone
        // else is never taken for an address.
        if (const auto* payload = dynamic_cast<const CInvokeIdPayload*>(GetDispatchedMessagePayload()))
        {
            if (m_sink)
                m_sink->OnDecoupledMessage(WM_DECOUPLED_MESSAGE, reinterpret_cast<WPARAM>(&payload->m_invokeId), 0);
        }
        result = 1;
        return TRUE;
    }
    return FALSE;
}

void CMessageDecoupler::OnFinalMessage(HWND /*window*/)
{
    // Deletes the decoupler also when the release throws.
    struct DeleteOnExit
    {
        CMessageDecoupler* self;
        ~DeleteOnExit() { delete self; }
    } deleteOnExit{this};
    if (IDecoupledMessages* sink = std::exchange(m_sink, nullptr))
        sink->AsynchronousReleaseDTM();
}
