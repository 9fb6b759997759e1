// The common parts of the kit's COM objects: the live-object count, the hook
// that reports an object's destruction, the query gate that switches interfaces
// off or makes their query fail, and CFrameObjectRef, the test's handle on an
// object that lives on a CFrameThread.
//
// Kit objects are built from the object templates (CComObjectRootEx, the
// interface map, CComObject) and always created on their home thread:
//
//   CFrameObjectRef<CStandInFrame> frame = CStandInFrame::Create(frameThread);
//   frame->Gate().SetOffered(IID_IDtmEvents, false);            // E_NOINTERFACE from now on
//   IFdtContainerPtr container = frame.Query<IFdtContainer>();  // a proxy off the frame thread
#pragma once

#include "host/FrameThread.h"

#include "platform/com/Apartment.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComObjectRoot.h"
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceProxy.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

/// Counts the kit's live objects and runs a hook when one is destroyed.
class CKitObject
{
public:
    /// The number of kit objects alive in the process (for leak checks).
    static LONG LiveObjects() noexcept;
    /// Runs `hook` on the thread that destroys the object, as the last step.
    void OnDestroyed(std::function<void()> hook);

protected:
    CKitObject() noexcept;
    ~CKitObject();

private:
    std::mutex m_hookLock;
    std::function<void()> m_onDestroyed; // guarded by m_hookLock
};

/// Decides per interface id what QueryInterface answers: the interface (the
/// default), E_NOINTERFACE when switched off, or a given failure.
class CQueryGate
{
public:
    /// Offered (true) or answered with E_NOINTERFACE (false).
    void SetOffered(REFIID iid, bool offered);
    /// Answers every query for `iid` with `failure` (S_OK offers it again).
    void FailQuery(REFIID iid, HRESULT failure);
    /// S_OK when `iid` is offered, else the failure to answer.
    HRESULT Outcome(REFIID iid) const;

private:
    mutable std::mutex m_lock;
    std::map<IID, HRESULT> m_outcomes; // guarded by m_lock
};

/// The interface-map function of a gated entry: a failure from the gate ends the
/// query, otherwise the plain entry after it answers.
template <class Class>
HRESULT KitGateEntry(void* self, REFIID riid, void** object, DWORD_PTR)
{
    const HRESULT outcome = static_cast<Class*>(self)->Gate().Outcome(riid);
    if (FAILED(outcome))
    {
        *object = nullptr;
        return outcome;
    }
    return S_FALSE;
}

/// An interface-map entry for `Interface` that the object's Gate() can switch.
#define KIT_GATED_INTERFACE_ENTRY(Interface)                                                                           \
    COM_INTERFACE_ENTRY_FUNC(uuidof<Interface>(), 0, &KitGateEntry<_ComMapClass>) COM_INTERFACE_ENTRY(Interface)

/// The test's reference to a kit object of class T that lives on a CFrameThread
/// (its home). The reference is released on the home thread (when the handle is
/// reset or destroyed, or when the home apartment closes). The object's own
/// methods for tests (logs, scripts, settings) may be called on any thread while
/// the handle holds it and its home runs; COM calls go through Query.
template <class T>
class CFrameObjectRef
{
public:
    CFrameObjectRef() noexcept = default;
    CFrameObjectRef(CFrameObjectRef&& other) noexcept
        : m_ownHome(std::move(other.m_ownHome)), m_home(std::exchange(other.m_home, nullptr)),
          m_ref(std::move(other.m_ref)), m_object(std::exchange(other.m_object, nullptr))
    {}
    CFrameObjectRef& operator=(CFrameObjectRef&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            m_ref = std::move(other.m_ref);
            m_object = std::exchange(other.m_object, nullptr);
            m_home = std::exchange(other.m_home, nullptr);
            m_ownHome = std::move(other.m_ownHome);
        }
        return *this;
    }
    ~CFrameObjectRef() { Reset(); }

    /// Creates a T on `home` (or, with null, on a new CFrameThread that the handle
    /// owns and ends after the object), runs T::Bind(home) there, and holds it.
    /// The handle is empty when the object could not be made.
    static CFrameObjectRef Create(CFrameThread* home)
    {
        CFrameObjectRef result;
        if (!home)
        {
            result.m_ownHome = std::make_unique<CFrameThread>();
            home = result.m_ownHome.get();
        }
        result.m_home = home;
        home->Invoke([&result, home] {
            CComObject<T>* object = nullptr;
            if (FAILED(CComObject<T>::CreateInstance(&object)))
                return;
            IUnknown* identity = object->GetUnknown();
            identity->AddRef();
            object->Bind(*home);
            if (SUCCEEDED(CApartmentObjectRef::Hold(identity, result.m_ref)))
                result.m_object = object;
            identity->Release();
        });
        return result;
    }

    T* operator->() const noexcept { return m_object; }
    T* Get() const noexcept { return m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }
    CFrameThread& Home() const noexcept { return *m_home; }

    /// The object's interface `iid` usable on the calling thread: the object itself on
    /// its home thread, a proxy elsewhere. The object's QueryInterface result when it
    /// fails; E_NOINTERFACE when no proxy exists for `iid`.
    [[nodiscard]] HRESULT Query(REFIID iid, void** result) const
    {
        return QueryInterfaceInApartment(m_ref, iid, result);
    }
    template <class I>
    _com_ptr_t<I> Query() const
    {
        I* found = nullptr;
        if (FAILED(Query(uuidof<I>(), reinterpret_cast<void**>(&found))))
            return nullptr;
        return _com_ptr_t<I>(found, false);
    }

    /// Releases the object on its home thread (and ends an owned home thread).
    void Reset() noexcept
    {
        m_ref.Release();
        m_object = nullptr;
        m_ownHome.reset();
    }

private:
    std::unique_ptr<CFrameThread> m_ownHome; // ended after the object was released
    CFrameThread* m_home = nullptr;
    CApartmentObjectRef m_ref; // the object's reference, kept for its home apartment
    T* m_object = nullptr;     // valid while m_ref holds it
};
