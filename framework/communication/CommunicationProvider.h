// CCommunicationProvider: one DTM instance's client of its parent channel's FDT
// communication.
//
// It sends the parent's IFdtCommunication the connect, disconnect, transaction
// and abort requests, pairs each answer with its request by the invoke id,
// keeps the communication reference the parent hands out on connection and the
// parent's FDT version, and tells the DTM's state machine (IDTMStatus) every
// change of the connection. The device part owns one provider per instance,
// initialises it when the frame sets the communication, terminates it when the
// communication is released and destroys it with the instance.
//
// Requests run on any thread (the device part's request threads, its command
// worker, the frame's apartment thread); each throws CBaseException. A request
// registers its pending record, then calls the parent with no provider lock
// held, so the answer may come before the call returns. Answers arrive on the
// provider's own events thread (CommunicationEventsThread.h), complete the
// matching record and hand it to the response queue, where the requesting
// thread waits for it (WaitForResponse). Events never fail towards the parent:
// they log and return. Each requesting thread fetches the parent once per
// connection and keeps it (CParentPerThread) until the next connect, a
// disconnect or abort it sends, or Terminate.
//
// Locks: the state lock (active flag, status, connection state, reference,
// parent version, and a request's steps up to the parent call), then the
// pending lock (the pending map), then the response queue's own lock; never
// the other way round.
//
//   provider.Initialize(status, nullptr);      // the access is found behind the status
//   provider.ConnectRequest(invokeId, kHartProtocolId, request);
//   CCommunicationTransaction answer;
//   if (provider.WaitForResponse(invokeId, answer, 50000) == WaitResult::Response && !answer.IsFailed()) ...
//   provider.Terminate();
#pragma once

#include "framework/communication/CommunicationEvents.h"
#include "framework/communication/CommunicationEventsThread.h"
#include "framework/communication/CommunicationTransaction.h"
#include "framework/communication/IOptimizable.h"
#include "framework/communication/ParentPerThread.h"
#include "framework/communication/ResponseQueue.h"

#include "framework/dtmbase/DTMStateTypes.h"

#include "framework/foundation/GIT.h"
#include "framework/foundation/SchemaVersion.h"
#include "framework/foundation/StandardCatchSet.h"

#include "platform/com/Bstr.h"
#include "platform/fdt/FdtCommunicationInterfaces.h"
#include "platform/win32/CriticalSection.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class IDTMStatus;
class IFdtInterfaceAccess;

/// The provider's own view of the connection; each value is told to the DTM's
/// state machine as the state in brackets.
enum class ConnectionState : std::int32_t
{
    Aborted = 0,       ///< CommunicationSet, with the abort notice
    Connected = 1,     ///< Online
    Disconnected = 2,  ///< CommunicationSet
    Connecting = 3,    ///< GoingOnline
    Disconnecting = 4, ///< GoingOffline
};

/// The protocol id of FDT HART, which the HART access connects with.
inline constexpr const char16_t* kHartProtocolId = u"036D1498-387B-11D4-86E1-00E0987270B9";

/// The error of a connect while a reference is held or a connect or disconnect
/// is under way (outside the framework's own family of codes).
inline constexpr WORD kErrorAlreadyConnected = 2402;

class CCommunicationProvider : public _IFdtCommunicationEvents, public _IFdtCommunicationEvents2, public IOptimizable
{
public:
    /// Not active, Disconnected, no events thread yet.
    CCommunicationProvider();
    /// Test seam: the events proxy is registered in, and fetched from, `git`
    /// (which outlives this object).
    explicit CCommunicationProvider(CGIT& git);
    /// Stops and joins the events thread first, so that no event reaches the
    /// members being freed; does not terminate.
    ~CCommunicationProvider() override;
    CCommunicationProvider(const CCommunicationProvider&) = delete;
    CCommunicationProvider& operator=(const CCommunicationProvider&) = delete;

    // The parent's answers, on the events thread. Each copies its texts, drops
    // the event (level-2 entry) while the provider is inactive, and logs what
    // fails, prefixed with the DTM's tag.
    void OnAbort(BSTR communicationReference) override;
    void OnConnectResponse(BSTR invokeId, BSTR response) override;
    void OnDisconnectResponse(BSTR invokeId, BSTR response) override;
    void OnTransactionResponse(BSTR invokeId, BSTR response) override;

protected:
    /// Aborted when the text equals the held reference (exact; empty equals
    /// empty): every pending request is cancelled.
    virtual void HandleAbort(const _bstr_t& communicationReference);
    /// HandleConnectResponse2 with the parent version 0.0.0.0.
    virtual void HandleConnectResponse(const _bstr_t& invokeId, const _bstr_t& response);
    /// Completes a pending disconnect: Disconnected, or back to Connected for a
    /// response with a communication error. False when nothing was delivered.
    virtual bool HandleDisconnectResponse(const _bstr_t& invokeId, const _bstr_t& response);
    /// Completes a pending transaction; the connection state stays. False when
    /// nothing was delivered.
    virtual bool HandleTransactionResponse(const _bstr_t& invokeId, const _bstr_t& response);
    /// Stores the parent's version and completes a pending connect: Connected
    /// with the response's reference, else Disconnected.
    virtual void HandleConnectResponse2(const _bstr_t& invokeId, const _bstr_t& parentVersion, const _bstr_t& response);

public:
    // Requests, on any thread. Each refuses with 528 while inactive, lets the
    // state machine refuse it (525) and gives 542 without a parent; a parent
    // that fails the call gives 549 (the HRESULT as details), one that refuses
    // it 567, and neither leaves a pending record behind.

    /// Cancels every pending request, hands `document` to the parent's Abort and
    /// enters Disconnected.
    virtual void Abort(const _bstr_t& document);
    /// Enters Connecting and hands the request and the events callback to the
    /// parent. 2402 while a reference is held or a connect or disconnect is
    /// under way; a refusal enters Disconnected.
    virtual void ConnectRequest(const _bstr_t& invokeId, const _bstr_t& protocolId, const _bstr_t& document);
    /// Enters Disconnecting; 546 without a reference; a refusal goes back to
    /// Connected.
    virtual void DisconnectRequest(const _bstr_t& invokeId, const _bstr_t& document);
    /// 546 without a reference. With `keepRegistered` the record stays after an
    /// answer and copies are delivered.
    virtual void TransactionRequest(const _bstr_t& invokeId, const _bstr_t& document, bool keepRegistered);
    /// The parent's protocol document, passed through.
    virtual _bstr_t GetSupportedProtocols();
    /// 531 (not supported) after the state machine's check, whether active or not.
    virtual void SequenceBegin();
    virtual void SequenceStart();
    virtual void SequenceEnd();
    /// True when "//@communicationError" of `document` is not empty, or when the
    /// document cannot be read (logged).
    virtual bool HasCommunicationError(const _bstr_t& document);
    /// Sets `reference` to the document's communication reference and answers
    /// false; answers true, with `reference` empty, when there is none usable
    /// (missing, empty, all-zero, or a document that cannot be read).
    virtual bool GetCommunicationReference(const _bstr_t& document, _bstr_t& reference);

    // IFdtCommunicationEvents2
    void OnConnectResponse2(BSTR invokeId, BSTR parentVersion, BSTR response) override;

    // IOptimizable: the kept parent only holds it alive; requests use their own.
    void Optimize() override;
    void EndOptimize() override;

    /// Binds the provider to its DTM, starts the events thread (once; 544 when
    /// it cannot start, the provider then stays inactive), enables the response
    /// queue and makes the provider active. `access` null: the IFdtInterfaceAccess
    /// of the object behind `status`. 551 without status or access.
    void Initialize(IDTMStatus* status, IFdtInterfaceAccess* access);
    /// Aborts an open connection (ends one under way as Disconnected), stops the
    /// delivery of answers (waiters wake with Stopped), frees every pending
    /// record and queued answer, forgets the status and ends Optimize. Nothing
    /// while inactive. The events thread runs on until destruction.
    void Terminate();

    /// Waits up to `milliseconds` for the answer with `invokeId` and copies it
    /// into `record` (Response; failed set when the request was cancelled). A
    /// request whose wait ends with Timeout or Busy is withdrawn: its record is
    /// completed (undoing Connecting or Disconnecting) and a late answer dropped.
    WaitResult WaitForResponse(const _bstr_t& invokeId, CCommunicationTransaction& record, DWORD milliseconds);

    bool IsActive();
    /// Active and the DTM's state Online.
    bool IsConnected();
    ConnectionState GetConnectionState();
    /// A copy of the held reference; empty while not connected.
    _bstr_t GetCurrentReference();
    /// The version of the last connect response; 0.0.0.0 at first.
    SchemaVersion GetParentFdtVersion();
    /// Frees every pending record and queued answer; while a connect or a
    /// disconnect is under way it leaves everything in place (level-2 entry).
    void ResetPending();

    /// Test seam: the number of pending records.
    size_t CountPendingForTesting();

private:
    using PendingMap = std::map<_bstr_t, std::unique_ptr<CCommunicationTransaction>>;

    // Pending map, under the pending lock.
    void RegisterPending(TransactionKind kind, const _bstr_t& invokeId, const _bstr_t& request, bool keepRegistered);
    /// The record of `invokeId`: a copy when `allowKeep` and it is kept
    /// registered, else taken out of the map; null when there is none.
    std::unique_ptr<CCommunicationTransaction> TakePending(const _bstr_t& invokeId, bool allowKeep);
    /// TakePending for the answer of an event of `kind`: a record of another kind
    /// stays registered and the answer is dropped (level-2 entry).
    std::unique_ptr<CCommunicationTransaction> TakeAnswered(const _bstr_t& invokeId, TransactionKind kind,
                                                            bool allowKeep);
    /// Cancels every record in key order and hands it to the response queue.
    void CancelAllPending();
    void DeleteAllPending();
    bool IsKeptRegistered(const _bstr_t& invokeId);
    /// Takes the record of `invokeId` and undoes the transitional state of a
    /// connect or disconnect that will not be answered.
    void CompleteTransaction(const _bstr_t& invokeId);

    // State entry, under the state lock: IDTMStatus::SetState first, then the
    // new values are stored (a refused change stores nothing).
    void SetConnected();
    void SetConnecting();
    void SetDisconnecting();
    void SetDisconnected();
    /// The abort notice names the DTM by `tag`.
    void SetAborted(const _bstr_t& tag);
    void EnterState(ConnectionState state, DTMState dtmState, const _bstr_t& details, bool clearReference);

    /// Under the state lock: throws 528 while inactive, lets the state machine
    /// check `condition` and throws 546 when `needsReference` and none is held.
    void CheckRequestLocked(const OLECHAR* function, IncomingCondition condition, bool needsReference);
    /// The parent's IFdtCommunication; 542 from `function` when there is none.
    /// With `keep`, the calling thread's kept one (fetched and kept on its first
    /// request of the connection), else fetched afresh.
    IFdtCommunicationPtr GetParentLocked(const OLECHAR* function, bool keep = true);
    /// Releases the parents the request threads kept; with no provider lock held.
    void DropKeptParents();
    /// The events proxy as the callback handed to the parent; null without one.
    IFdtCommunicationEventsPtr GetCallback();
    /// Cancels and leaves the connection when a reference is held, as Terminate does.
    void AbortConnection();
    IDTMStatus* GetStatus();
    /// The DTM's tag while a status is set, else empty; never throws. Asked with
    /// no provider lock held.
    _bstr_t GetLogPrefix();
    /// Runs an event's body inside the logging catch set, unless inactive.
    void RunEvent(const CHandlerLocation& location, const std::function<void()>& body);

    bool m_active = false; // guarded by m_stateLock
    CCommunicationEventsThread m_events;
    CGIT& m_git;
    CRITICAL_SECTION m_stateLock;
    CRITICAL_SECTION m_pendingLock;                                    // re-entrant
    PendingMap m_pending;                                              // guarded by m_pendingLock; owns the records
    ConnectionState m_connectionState = ConnectionState::Disconnected; // guarded by m_stateLock
    CParentPerThread m_parents;                                        // kept per request thread, for one connection
    IFdtCommunicationPtr m_optimizedParent;                            // guarded by m_stateLock
    DWORD m_optimizedThreadId = 0;                                     // guarded by m_stateLock
    IDTMStatus* m_status = nullptr;                                    // guarded by m_stateLock; not owned
    IFdtInterfaceAccess* m_interfaceAccess = nullptr;                  // guarded by m_stateLock; not owned
    _bstr_t m_communicationReference;                                  // guarded by m_stateLock; empty: not connected
    SchemaVersion m_parentFdtVersion;                                  // guarded by m_stateLock
    CResponseQueue m_responses;
};
