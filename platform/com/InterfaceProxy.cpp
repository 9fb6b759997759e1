// The proxy registry, the wrapping of interface pointers for a receiving
// apartment, the QueryInterface of a proxy's real object and the unwrapping of
// a proxy for the Global Interface Table.
#include "platform/com/InterfaceProxy.h"

#include "platform/fdt/FdtProxies.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

namespace {

// The proxies the platform itself provides; those of the FDT interfaces are
// listed in their own table (FdtProxies.cpp).
const std::array<InterfaceProxyClass, 1> kInterfaceProxies = {{
    {IID_IUnknown, &CreateInterfaceProxy<CUnknownProxy>},
}};

struct RegisteredProxies
{
    std::mutex mutex;
    std::vector<InterfaceProxyClass> classes; // guarded by mutex
};

// Allocated on first use and never deleted, so lookups still work while static destructors run at
// process exit.
RegisteredProxies& Registered()
{
    static RegisteredProxies* registered = new RegisteredProxies;
    return *registered;
}

// Asks for the marker interface only to see whether it is answered; the reference gained is
// dropped at once.
bool IsProxy(IUnknown* object)
{
    void* marker = nullptr;
    if (FAILED(object->QueryInterface(IID_IInterfaceProxyMarker, &marker)) || !marker)
        return false;
    static_cast<IUnknown*>(marker)->Release();
    return true;
}

} // namespace

// Searches the fixed tables before the registered proxies, so a factory registered for
// IID_IUnknown is stored but never returned here. Only the registered list needs the lock. Null
// means no proxy exists.
InterfaceProxyFactory FindInterfaceProxy(REFIID iid)
{
    for (const InterfaceProxyClass& proxy : kInterfaceProxies)
        if (proxy.iid == iid)
            return proxy.create;
    for (const InterfaceProxyClass& proxy : FdtInterfaceProxies())
        if (proxy.iid == iid)
            return proxy.create;
    RegisteredProxies& registered = Registered();
    std::lock_guard lock(registered.mutex);
    const auto found = std::find_if(registered.classes.begin(), registered.classes.end(),
                                    [&iid](const InterfaceProxyClass& proxy) { return proxy.iid == iid; });
    return found == registered.classes.end() ? nullptr : found->create;
}

// Replaces the entry for `iid`, or just removes it when `factory` is null. Passing the returned
// factory back restores the earlier state: registering B over A returns A, and registering A again
// undoes it.
InterfaceProxyFactory RegisterInterfaceProxy(REFIID iid, InterfaceProxyFactory factory)
{
    RegisteredProxies& registered = Registered();
    std::lock_guard lock(registered.mutex);
    auto& classes = registered.classes;
    const auto found = std::find_if(classes.begin(), classes.end(),
                                    [&iid](const InterfaceProxyClass& proxy) { return proxy.iid == iid; });
    InterfaceProxyFactory previous = found == classes.end() ? nullptr : found->create;
    if (found != classes.end())
        classes.erase(found);
    if (factory)
        classes.push_back({iid, factory});
    return previous;
}

// Must run in the apartment where `pointer` is usable, since the current apartment is taken as its
// source. On success a non-null `result` carries its own reference; the caller keeps the one on
// `pointer`.
HRESULT WrapInterfaceForApartment(REFIID iid, void* pointer, const CApartmentRef& receiver, void** result)
{
    if (!result)
        return E_POINTER;
    *result = nullptr;
    if (!pointer)
        return S_OK;
    auto* object = static_cast<IUnknown*>(pointer);
    const CApartmentRef source = CApartmentRef::Current();
    // No new proxy is needed outside any apartment, within the receiver's own, or for a pointer
    // that is already a proxy, which would otherwise be wrapped twice.
    if (source.IsNull() || source == receiver || IsProxy(object))
    {
        object->AddRef();
        *result = pointer;
        return S_OK;
    }
    const InterfaceProxyFactory factory = FindInterfaceProxy(iid);
    if (!factory)
        return E_NOINTERFACE;
    CApartmentObjectRef target;
    const HRESULT hr = CApartmentObjectRef::Hold(object, target);
    if (FAILED(hr))
        return hr;
    return factory(std::move(target), result);
}

HRESULT QueryInterfaceInApartment(const CApartmentObjectRef& target, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Read before the call, because inside the lambda the current apartment is that of the thread
    // running it.
    const CApartmentRef caller = CApartmentRef::Current();
    const CApartmentRef& owner = target.Apartment();
    // Refuses early, without a call into the owner, when the result would need a proxy that does
    // not exist.
    if (!owner.IsNull() && !(owner == caller) && !FindInterfaceProxy(iid))
        return E_NOINTERFACE;
    return target.Call([&](IUnknown* real) -> HRESULT {
        void* found = nullptr;
        HRESULT hr = real->QueryInterface(iid, &found);
        if (FAILED(hr))
            return hr;
        // Catches a success with a null pointer, which the wrapping would pass as S_OK and the
        // Release below would dereference.
        if (!found)
            return E_NOINTERFACE;
        hr = WrapInterfaceForApartment(iid, found, caller, object);
        // The wrapping took its own reference if it succeeded, so the QueryInterface one is
        // dropped either way.
        static_cast<IUnknown*>(found)->Release();
        return hr;
    });
}

CInterfaceProxyTarget::~CInterfaceProxyTarget() = default;

// A proxy hands over its real target instead of itself, so later calls do not pass through a chain
// of proxies. `result` is emptied first, even when `object` is null.
HRESULT HoldInOwnApartment(IUnknown* object, CApartmentObjectRef& result)
{
    result.Release();
    if (!object)
        return E_POINTER;
    if (const auto* proxy = dynamic_cast<const CInterfaceProxyTarget*>(object))
        return proxy->HoldTarget(result);
    return CApartmentObjectRef::Hold(object, result);
}
