// COM apartments and the cross-apartment call.
//
// A thread that calls CoInitialize is a single-threaded apartment (STA): its
// objects are called only on its own thread. A thread that never does is in
// the implicit multi-threaded apartment. A call from another thread into an
// STA is delivered as a message through the apartment thread's queue and run
// by DispatchMessageW there, so message loops and pumping waits serve it. The
// caller waits: a caller in an STA keeps dispatching its own queue (incoming
// calls and posted messages) meanwhile, a caller outside any apartment blocks.
// A call on the apartment's own thread runs at once. There is no time-out.
//
// When an apartment closes (CoUninitialize at nesting 0, or the end of its
// thread), calls still queued and all later calls into it fail with
// RPC_E_DISCONNECTED, and the references it kept for other apartments
// (CApartmentObjectRef: proxies, Global Interface Table entries) are released.
//
//   CoInitialize(nullptr);                              // S_OK; S_FALSE when nested
//   HRESULT hr = CallInApartment(owner, [&] { return object->DoIt(); });
//   CoUninitialize();
#pragma once

#include "platform/com/ComTypes.h"

#include <functional>
#include <memory>

/// A call into an apartment ended with an exception instead of an HRESULT.
inline constexpr HRESULT RPC_E_SERVERFAULT = HResult(0x80010105u);

enum APTTYPE : int
{
    APTTYPE_CURRENT = -1,
    APTTYPE_STA = 0,
    APTTYPE_MTA = 1,
    APTTYPE_NA = 2,
    APTTYPE_MAINSTA = 3,
};

enum APTTYPEQUALIFIER : int
{
    APTTYPEQUALIFIER_NONE = 0,
    APTTYPEQUALIFIER_IMPLICIT_MTA = 1,
};

enum COINIT : DWORD
{
    COINIT_MULTITHREADED = 0x0,
    COINIT_APARTMENTTHREADED = 0x2,
};

/// Makes the calling thread a single-threaded apartment (and gives it its message
/// queue): S_OK the first time, S_FALSE when it already is one (each call needs its
/// CoUninitialize). `reserved` must be null (E_INVALIDARG).
DTM_PLATFORM_API HRESULT CoInitialize(LPVOID reserved);
/// COINIT_APARTMENTTHREADED as CoInitialize. COINIT_MULTITHREADED joins the
/// multi-threaded apartment explicitly (S_OK, S_FALSE when nested). Asking for the
/// other kind than the thread already has: RPC_E_CHANGED_MODE (needs no CoUninitialize).
DTM_PLATFORM_API HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
/// Undoes one successful CoInitialize(Ex); the last one closes the apartment.
DTM_PLATFORM_API void CoUninitialize();
/// APTTYPE_STA for a single-threaded apartment, APTTYPE_MTA otherwise (qualifier
/// APTTYPEQUALIFIER_IMPLICIT_MTA when the thread never joined it). E_INVALIDARG for
/// null arguments.
DTM_PLATFORM_API HRESULT CoGetApartmentType(APTTYPE* type, APTTYPEQUALIFIER* qualifier);

class ApartmentState;

/// A counted reference to a single-threaded apartment. A null reference stands for
/// the multi-threaded apartment (or no apartment): calls into it run at once on the
/// calling thread. Copies may be made and dropped on any thread.
class DTM_PLATFORM_API CApartmentRef
{
public:
    CApartmentRef() noexcept = default;
    explicit CApartmentRef(std::shared_ptr<ApartmentState> state) noexcept;

    /// The calling thread's open single-threaded apartment; null outside one.
    static CApartmentRef Current();

    bool IsNull() const noexcept { return m_state == nullptr; }
    /// True on the thread of this (open) apartment; false for null.
    bool IsCurrent() const noexcept;
    /// True once the apartment has closed (never for null).
    bool IsClosed() const noexcept;
    /// The apartment's thread; 0 for null.
    DWORD ThreadId() const noexcept;
    const std::shared_ptr<ApartmentState>& State() const noexcept { return m_state; }

    friend bool operator==(const CApartmentRef& a, const CApartmentRef& b) noexcept { return a.m_state == b.m_state; }

private:
    std::shared_ptr<ApartmentState> m_state;
};

/// Runs `call` on the thread of apartment `target` and answers its result; the caller
/// waits as the banner says. At once when `target` is null or the calling thread's
/// own apartment. RPC_E_DISCONNECTED when the apartment is closed or disconnected
/// before the call starts (a call that has started always completes).
[[nodiscard]] DTM_PLATFORM_API HRESULT CallInApartment(const CApartmentRef& target,
                                                       const std::function<HRESULT()>& call);

/// Test seam: disconnects the single-threaded apartment of thread `threadId` from
/// any thread. Its queued calls fail with RPC_E_DISCONNECTED at once, later calls
/// from other threads too; calls already running finish. The thread itself goes on
/// and releases what the apartment keeps when it closes. FALSE when the thread has
/// no single-threaded apartment.
DTM_PLATFORM_API BOOL DisconnectApartmentForTesting(DWORD threadId);

class ApartmentObject;

/// A counted reference to an object, kept for other apartments by the apartment
/// that was current when it was taken (null: the multi-threaded apartment). The
/// reference is released on that apartment's thread: by Release (from any thread:
/// it becomes a call there) or, at the latest, when the apartment closes. Move-only;
/// the holder may live on any thread.
class DTM_PLATFORM_API CApartmentObjectRef
{
public:
    CApartmentObjectRef() noexcept = default;
    CApartmentObjectRef(CApartmentObjectRef&& other) noexcept;
    CApartmentObjectRef& operator=(CApartmentObjectRef&& other) noexcept;
    CApartmentObjectRef(const CApartmentObjectRef&) = delete;
    CApartmentObjectRef& operator=(const CApartmentObjectRef&) = delete;
    /// Release().
    ~CApartmentObjectRef();

    /// Takes a reference to `object` (AddRef now, on the calling thread) for the calling
    /// thread's open apartment (none while it closes). E_POINTER for null.
    [[nodiscard]] static HRESULT Hold(IUnknown* object, CApartmentObjectRef& result);

    bool IsNull() const noexcept { return m_object == nullptr; }
    /// The apartment the object belongs to (null for the multi-threaded apartment).
    const CApartmentRef& Apartment() const noexcept;
    /// Runs `call` with the object on its apartment's thread (CallInApartment).
    /// RPC_E_DISCONNECTED once the reference has been released or the apartment is gone.
    [[nodiscard]] HRESULT Call(const std::function<HRESULT(IUnknown* object)>& call) const;
    /// Releases the reference on the apartment's thread, waiting as a call does. When
    /// the apartment cannot be reached (disconnected) the apartment releases it when it
    /// closes. Idempotent; the ref is null afterwards.
    void Release() noexcept;

private:
    std::shared_ptr<ApartmentObject> m_object;
};
