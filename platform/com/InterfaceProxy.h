// Proxies: how an interface pointer of one apartment is used from another.
//
// A proxy stands for an object of a single-threaded apartment (its owner). It is
// agile: any thread may call it and pass it on. Every call runs on the owner's
// thread (CallInApartment); QueryInterface runs there too and wraps its result
// in a proxy of the interface asked for; the final Release releases the real
// object on the owner's thread. Interface pointers passed into a call are wrapped
// for the owner, interface pointers passed out are wrapped for the caller, both
// by WrapInterfaceForApartment. A proxy passed on stays the same proxy, so its
// calls still go straight to its owner; the Global Interface Table keeps a
// registered proxy's real object instead (HoldInOwnApartment).
//
// A proxy for a new interface is declared with one line per method and
// registered by IID:
//
//   class CThingProxy final : public CInterfaceProxy<IThing>
//   {
//   public:
//       using CInterfaceProxy::CInterfaceProxy;
//       HRESULT GetName(BSTR* name) override { return Forward(&IThing::GetName, name); }
//       HRESULT Attach(IOther* other) override { return Forward(&IThing::Attach, other); }
//   };
//   {IID_IThing, &CreateInterfaceProxy<CThingProxy>},                    // a table of proxies
//   RegisterInterfaceProxy(IID_IThing, &CreateInterfaceProxy<CThingProxy>);  // or at run time
//
// Forward passes `I*` arguments (I an interface) in and `I**` arguments out, each
// wrapped; every other argument is passed as it is. Interfaces inside VARIANTs are
// not wrapped, and `void**` parameters need a method written by hand (with
// WrapInterfaceForApartment).
#pragma once

#include "platform/com/Apartment.h"
#include "platform/com/ComTypes.h"

#include <atomic>
#include <functional>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

/// Answered (S_OK) by every proxy's QueryInterface: how a proxy is told from a real object.
inline constexpr IID IID_IInterfaceProxyMarker = MakeGuid("66F72E93-53DE-4E79-B346-EFEE6912C9BD");

/// Makes a proxy of the interface the factory was registered for. `target` holds an
/// interface pointer of that IID; the proxy takes it over and answers it with one
/// reference in `*proxy`.
using InterfaceProxyFactory = HRESULT (*)(CApartmentObjectRef&& target, void** proxy);

struct InterfaceProxyClass
{
    IID iid;
    InterfaceProxyFactory create;
};

/// The factory of proxies for `iid`: the platform's table first, then run-time
/// registrations. Null when there is none.
DTM_PLATFORM_API InterfaceProxyFactory FindInterfaceProxy(REFIID iid);
/// Registers (or, with null, removes) the proxy factory of an interface declared
/// outside the platform; answers the factory registered before.
DTM_PLATFORM_API InterfaceProxyFactory RegisterInterfaceProxy(REFIID iid, InterfaceProxyFactory factory);

/// Makes `pointer`, an interface pointer of `iid` valid on the calling thread, usable
/// in apartment `receiver`, with one new reference in `*result`:
/// - null stays null (S_OK);
/// - a proxy, an object of the multi-threaded apartment, or an object of `receiver`
///   itself is passed as it is;
/// - otherwise the object belongs to the calling thread's apartment and is wrapped in
///   a new proxy of `iid` owned by it (E_NOINTERFACE when no proxy exists for `iid`).
[[nodiscard]] DTM_PLATFORM_API HRESULT WrapInterfaceForApartment(REFIID iid, void* pointer,
                                                                 const CApartmentRef& receiver, void** result);

/// QueryInterface of the object `target` holds, run on its apartment's thread, with
/// the result wrapped for the calling thread's apartment. E_NOINTERFACE, without a
/// call, when no proxy exists for `iid` and the caller is not in the object's apartment.
[[nodiscard]] DTM_PLATFORM_API HRESULT QueryInterfaceInApartment(const CApartmentObjectRef& target, REFIID iid,
                                                                 void** object);

/// Takes a reference to `object` for the apartment it belongs to, as the Global
/// Interface Table keeps it: a proxy is unwrapped to its real object, held for the
/// proxy's owner (a call there takes the reference), so that no call made through
/// the result passes through the apartment that held the proxy; any other object
/// is held for the calling thread's apartment (CApartmentObjectRef::Hold). E_POINTER
/// for null; RPC_E_DISCONNECTED when the proxy's owner is gone.
[[nodiscard]] DTM_PLATFORM_API HRESULT HoldInOwnApartment(IUnknown* object, CApartmentObjectRef& result);

/// What every proxy tells about the object it stands for, reached from an interface
/// pointer of a proxy by dynamic_cast.
class DTM_PLATFORM_API CInterfaceProxyTarget
{
public:
    /// A new reference to the real object, taken on its owner's thread for the owner.
    [[nodiscard]] virtual HRESULT HoldTarget(CApartmentObjectRef& result) const = 0;

protected:
    virtual ~CInterfaceProxyTarget();
};

namespace proxy_detail {

template <class T>
inline constexpr bool IsInterface = std::is_class_v<T>&& std::is_base_of_v<IUnknown, T>;

// An argument passed as it is.
template <class Param>
class Argument
{
public:
    template <class Arg>
    explicit Argument(Arg&& value) : m_value(std::forward<Arg>(value))
    {}
    HRESULT Prepare(const CApartmentRef&) { return S_OK; }
    Param Get() { return static_cast<Param>(m_value); }
    HRESULT Complete(const CApartmentRef&) { return S_OK; }
    void Abandon() {}

private:
    Param m_value;
};

// An interface passed in: wrapped for the owner on the caller's thread, the
// wrapper's reference dropped there after the call.
template <class I>
requires IsInterface<I>
class Argument<I*>
{
public:
    explicit Argument(I* value) : m_value(value) {}
    Argument(const Argument&) = delete;
    Argument& operator=(const Argument&) = delete;
    ~Argument()
    {
        if (m_wrapped)
            m_wrapped->Release();
    }
    HRESULT Prepare(const CApartmentRef& owner)
    {
        return WrapInterfaceForApartment(uuidof<I>(), m_value, owner, reinterpret_cast<void**>(&m_wrapped));
    }
    I* Get() { return m_wrapped; }
    HRESULT Complete(const CApartmentRef&) { return S_OK; }
    void Abandon() {}

private:
    I* m_value;
    I* m_wrapped = nullptr;
};

// An interface passed out: received on the owner's thread and wrapped there for
// the caller.
template <class I>
requires IsInterface<I>
class Argument<I**>
{
public:
    explicit Argument(I** out) : m_out(out)
    {
        if (m_out)
            *m_out = nullptr;
    }
    Argument(const Argument&) = delete;
    Argument& operator=(const Argument&) = delete;
    HRESULT Prepare(const CApartmentRef&) { return S_OK; }
    I** Get() { return m_out ? &m_received : nullptr; }
    HRESULT Complete(const CApartmentRef& caller)
    {
        if (!m_received)
            return S_OK;
        const HRESULT hr = WrapInterfaceForApartment(uuidof<I>(), m_received, caller, reinterpret_cast<void**>(m_out));
        m_received->Release();
        m_received = nullptr;
        return hr;
    }
    void Abandon()
    {
        if (m_out && *m_out)
        {
            (*m_out)->Release();
            *m_out = nullptr;
        }
    }

private:
    I** m_out;
    I* m_received = nullptr;
};

} // namespace proxy_detail

/// The base of every proxy of `Interface`: the count, the owner and the real object.
template <class Interface>
class CInterfaceProxy : public Interface, public CInterfaceProxyTarget
{
public:
    using InterfaceType = Interface;

    /// Takes over `target`, which holds an `Interface` pointer of the owner apartment.
    explicit CInterfaceProxy(CApartmentObjectRef&& target) noexcept : m_target(std::move(target)) {}
    CInterfaceProxy(const CInterfaceProxy&) = delete;
    CInterfaceProxy& operator=(const CInterfaceProxy&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (riid == IID_IUnknown || riid == uuidof<Interface>() || riid == IID_IInterfaceProxyMarker)
        {
            AddRef();
            *object = static_cast<Interface*>(this);
            return S_OK;
        }
        return QueryInterfaceInApartment(m_target, riid, object);
    }

    ULONG AddRef() override { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }

    ULONG Release() override
    {
        const ULONG count = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0)
            delete this;
        return count;
    }

    /// The apartment whose thread runs the calls.
    const CApartmentRef& OwnerApartment() const noexcept { return m_target.Apartment(); }

    HRESULT HoldTarget(CApartmentObjectRef& result) const override
    {
        return m_target.Call([&result](IUnknown* real) { return CApartmentObjectRef::Hold(real, result); });
    }

protected:
    /// Releases the real object on the owner's thread.
    virtual ~CInterfaceProxy() = default;

    /// Calls `method` of the real object on the owner's thread with `args`, wrapping
    /// interface arguments (see the banner). An out interface that cannot be wrapped
    /// fails the call with the wrapping's HRESULT, every out interface then null.
    template <class Base, class... Params, class... Args>
    HRESULT Forward(HRESULT (Base::*method)(Params...), Args&&... args)
    {
        static_assert(std::is_base_of_v<Base, Interface>, "the method belongs to another interface");
        static_assert(sizeof...(Params) == sizeof...(Args), "one argument per parameter");
        static_assert((!std::is_same_v<Params, void**> && ...), "a void** parameter needs a method written by hand");
        const CApartmentRef caller = CApartmentRef::Current();
        std::tuple<proxy_detail::Argument<Params>...> arguments(std::forward<Args>(args)...);
        HRESULT prepared = S_OK;
        const auto prepare = [&](auto& a) {
            if (SUCCEEDED(prepared))
                prepared = a.Prepare(OwnerApartment());
        };
        std::apply([&](auto&... a) { (prepare(a), ...); }, arguments);
        if (FAILED(prepared))
            return prepared;
        return m_target.Call([&](IUnknown* object) -> HRESULT {
            Base* real = static_cast<Interface*>(object);
            const HRESULT result = std::apply([&](auto&... a) { return (real->*method)(a.Get()...); }, arguments);
            HRESULT completed = S_OK;
            const auto complete = [&](auto& a) {
                const HRESULT hr = a.Complete(caller); // every argument, so each received pointer is released
                if (SUCCEEDED(completed))
                    completed = hr;
            };
            std::apply([&](auto&... a) { (complete(a), ...); }, arguments);
            if (SUCCEEDED(completed))
                return result;
            std::apply([](auto&... a) { (a.Abandon(), ...); }, arguments);
            return FAILED(result) ? result : completed;
        });
    }

private:
    std::atomic<ULONG> m_count{1};
    CApartmentObjectRef m_target; // the real object, released on its owner's thread
};

/// The factory of `Proxy` (a CInterfaceProxy<I> with the one-line methods) for the registry.
template <class Proxy>
HRESULT CreateInterfaceProxy(CApartmentObjectRef&& target, void** proxy)
{
    if (!proxy)
        return E_POINTER;
    auto* created = new (std::nothrow) Proxy(std::move(target));
    *proxy = created ? static_cast<typename Proxy::InterfaceType*>(created) : nullptr;
    return created ? S_OK : E_OUTOFMEMORY;
}

/// The proxy of plain IUnknown (its three methods are the base's).
class CUnknownProxy final : public CInterfaceProxy<IUnknown>
{
public:
    using CInterfaceProxy::CInterfaceProxy;
};
