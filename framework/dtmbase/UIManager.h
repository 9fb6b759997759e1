// CUIManager: a DTM instance's registry of its open user-interface controls
// and the one road by which the business object talks to them.
//
// A control registers on the frame's thread under the invoke id the frame gave
// it and a registration text; the manager keeps it only as a cookie of the
// Global Interface Table. Any thread of the business object hands the manager
// a reason and a text for every control (NotifyAll) or for the control of one
// registration text (Notify); the sender never waits for a control: the
// manager's worker, a single-threaded apartment of its own, delivers the
// notifications one at a time in queue order through each control's
// IUpdateUI, a call into the frame's apartment. The manager also asks the frame
// to open a function's user interface and to close a control, counts the open
// controls, and on the DTM's release drops what is queued, asks the frame to
// close every control and stops its worker (CNotificationWorker: one the frame's
// thread runs nested inside is left to end by itself).
//
//   CUIManager manager;                                   // a member of the framework implementation
//   manager.Initialize(containerServices, notification);  // starts the worker
//   manager.RegisterControl(u"PrjTMX330DTM.UserCntrl", invokeId, control);
//   manager.NotifyAll(600, answer);                       // from a request thread
//   manager.Shutdown();                                   // on the frame's thread, before the release
#pragma once

#include "framework/dtmbase/IContainerServices.h"
#include "framework/dtmbase/IDTMNotification.h"
#include "framework/dtmbase/IFunction.h"
#include "framework/dtmbase/NotificationWorker.h"

#include "platform/com/Bstr.h"
#include "platform/fdt/FdtControlInterfaces.h"
#include "platform/win32/CriticalSection.h"

#include <atomic>
#include <list>
#include <memory>
#include <vector>

class CCloseRequestGate;

/// The reasons of the notifications the framework itself sends; the device
/// parts add the reasons of their views. The manager passes every reason on as
/// it was given.
enum class UpdateReason : LONG
{
    OnlineState = 0,
    DtmInfo = 1,
    ViewNotice = 3,
    ResponseCode = 3000,
};

/// One registered control: its Global Interface Table cookie (0 for none), its
/// invoke id and its registration text. Owned by the manager.
class _RegisteredUserControl
{
public:
    _RegisteredUserControl() = default;
    virtual ~_RegisteredUserControl() = default;
    _RegisteredUserControl(const _RegisteredUserControl&) = delete;
    _RegisteredUserControl& operator=(const _RegisteredUserControl&) = delete;

    /// Keeps both texts and registers a non-null `control` in the table as its
    /// IDtmActiveXControl; the given reference is released in every case. A failure
    /// leaves as CBaseException (548 when the table refuses the interface).
    void Initialize(const _bstr_t& progId, const _bstr_t& invokeId, IDtmActiveXControlPtr control);
    /// Revokes a cookie other than 0 (the table releases the control) and sets it to 0.
    void Uninitialize();

    DWORD GetCookie() const noexcept { return m_cookie; }
    const _bstr_t& GetInvokeId() const noexcept { return m_invokeId; }
    const _bstr_t& GetProgId() const noexcept { return m_progId; }

private:
    DWORD m_cookie = 0;
    _bstr_t m_invokeId;
    _bstr_t m_progId;
};

/// The frame's thread registers and unregisters controls, opens and closes them,
/// shuts the manager down and destroys it; any thread may notify and read the
/// open state. The worker only delivers and never takes the manager lock. Lock
/// order: the manager lock, then the worker's control lock, then its queue lock.
class CUIManager
{
public:
    /// No services, no controls, the worker made but not started.
    CUIManager();
    /// Removes what is queued, stops a running worker as Shutdown does (one still
    /// in a delivery then ends by itself, keeping what it uses), closes the
    /// close-request gate, and revokes every control still registered with a
    /// level-2 entry each, without telling the frame.
    virtual ~CUIManager();
    CUIManager(const CUIManager&) = delete;
    CUIManager& operator=(const CUIManager&) = delete;

    /// Keeps both pointers (borrowed for the manager's life) and starts the worker.
    /// Throws std::runtime_error "CWorkerQueue: Thread creation failed!" when no
    /// thread starts; the pointers stay kept.
    void Initialize(IContainerServices* containerServices, IDTMNotification* notification);

    /// Adds a registration at the end (also a second one under the same invoke id),
    /// counts it open and signals a function change. A failure leaves as the
    /// CBaseException of the registration record, with nothing added.
    void RegisterControl(const _bstr_t& progId, const _bstr_t& invokeId, IDtmActiveXControlPtr control);
    /// Removes the first registration whose invoke id equals `invokeId` ignoring case,
    /// with its queued notifications, tells the frame it closed and, unless shutting
    /// down, signals a function change. An unknown invoke id changes nothing.
    void UnregisterControl(const _bstr_t& invokeId);

    /// Queues the notification for the control FindControl finds for `progId` and
    /// the function id -1; nothing while shutting down or when none matches.
    void Notify(const _bstr_t& progId, LONG reason, const _bstr_t& text);
    void Notify(const _bstr_t& progId, UpdateReason reason, const _bstr_t& text)
    {
        Notify(progId, static_cast<LONG>(reason), text);
    }
    /// Queues one notification per registration, in registration order; nothing
    /// while shutting down.
    void NotifyAll(LONG reason, const _bstr_t& text);
    void NotifyAll(UpdateReason reason, const _bstr_t& text) { NotifyAll(static_cast<LONG>(reason), text); }

    /// True when a registration matches `progId` with `functionId` (see FindControl).
    bool IsOpen(const _bstr_t& progId, LONG functionId);
    /// True while the open-control count is above 0.
    bool HasOpenControls();
    /// Appends the invoke id of every registration, in registration order.
    void GetControlIds(std::vector<_bstr_t>& invokeIds);

    /// Asks the frame to close every open control, then waits, dispatching this
    /// thread's messages, until none is open or a little more than 100 ms have
    /// passed. Controls still open then stay registered.
    void CloseAll();
    /// Once: from now on nothing is queued; removes what is queued, closes every
    /// control (CloseAll), waits for the close requests under way and stops the
    /// worker, dispatching this thread's messages while it waits. Run inside a
    /// delivery (a control's UpdateUI releasing the DTM), it does not wait for the
    /// worker, which ends by itself once that delivery returns.
    void Shutdown();

    /// Asks the frame to open the user interface of `function`; false without
    /// container services, when the frame refuses and after any failure (logged).
    bool OpenFunctionUI(IFunction* function);
    /// Starts a thread that asks the frame to close the control of `invokeId` and
    /// answers whether it started; false without container services and after
    /// Shutdown. The request does nothing once the manager has shut down or ended.
    bool RequestClose(const _bstr_t& invokeId);

private:
    void AddControl(const _bstr_t& progId, const _bstr_t& invokeId, IDtmActiveXControlPtr control);
    void RemoveControl(const _bstr_t& invokeId);
    /// The first registration, in registration order, whose text matches: a text
    /// ending with "=FunctionId" must equal progId + "." + the id in decimal +
    /// "=FunctionId", any other text must equal `progId` (both exact). Null when none.
    /// The record stays the manager's: use it only under the manager lock.
    _RegisteredUserControl* FindControl(const _bstr_t& progId, LONG functionId);
    void QueueNotification(DWORD cookie, LONG reason, const _bstr_t& text);
    /// The notifications of `cookie`; all of them when no control is registered.
    void RemoveNotifications(DWORD cookie);
    /// Removes what `predicate` selects; a running worker is paused meanwhile.
    void RemoveNotificationsMatching(const PredicateRemoveNotification& predicate);
    /// Revokes and deletes `record`, lowers the count, tells the frame and traces.
    void DestroyControl(std::unique_ptr<_RegisteredUserControl> record);
    /// The destructor's part: revokes and deletes what is still registered.
    void ReleaseRemainingControls() noexcept;

    IContainerServices* m_containerServices = nullptr;             // not owned; set by Initialize
    IDTMNotification* m_notification = nullptr;                    // not owned; set by Initialize
    std::list<std::unique_ptr<_RegisteredUserControl>> m_controls; // guarded by m_cs
    CRITICAL_SECTION m_cs;                                         // recursive
    std::shared_ptr<CNotificationWorker> m_worker;  // shared with the worker thread, which may outlive the manager
    std::atomic<bool> m_shuttingDown{false};        // set once, by Shutdown or the destructor
    LONG m_openControls = 0;                        // guarded by m_cs
    std::shared_ptr<CCloseRequestGate> m_closeGate; // made by Initialize; shared with the close requests
};
