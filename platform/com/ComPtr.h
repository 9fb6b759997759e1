// _com_ptr_t<I>: the owning smart pointer for COM interfaces.
//
// It holds one reference on the interface it stores and releases it when it
// is reset, reassigned or destroyed. Storing a pointer of the same interface
// adds a reference; storing a pointer or smart pointer of another interface
// queries it for I and stores null when the object lacks I. Member access
// through a null pointer throws _com_error(E_POINTER) instead of crashing.
// One _com_ptr_t object is not safe for concurrent use; the referenced object
// decides which threads may call it.
//
//   DTM_SMARTPTR_TYPEDEF(IThing);          // IThingPtr
//   IThingPtr thing;
//   HRESULT hr = thing.CreateInstance(CLSID_Thing);
//   IUnknownPtr identity = thing;          // QueryInterface(IID_IUnknown)
//   hr = Factory(&thing);                  // operator& releases, then gives the slot
#pragma once

#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

template <class I>
class _com_ptr_t
{
    template <class Q>
    static constexpr bool IsInterface = std::is_base_of_v<IUnknown, Q>;
    template <class Q>
    static constexpr bool IsOtherInterface = IsInterface<Q> && !std::is_same_v<Q, I>;

public:
    using Interface = I;

    static const IID& GetIID() noexcept { return uuidof<I>(); }

    _com_ptr_t() noexcept = default;
    _com_ptr_t(std::nullptr_t) noexcept {}
    /// Stores `p` with a reference of its own.
    _com_ptr_t(I* p) noexcept : m_p(p) { AddRefIfAny(m_p); }
    /// Stores `p`; takes a reference of its own only when `addRef` is true.
    _com_ptr_t(I* p, bool addRef) noexcept : m_p(p)
    {
        if (addRef)
            AddRefIfAny(m_p);
    }
    _com_ptr_t(const _com_ptr_t& other) noexcept : m_p(other.m_p) { AddRefIfAny(m_p); }
    _com_ptr_t(_com_ptr_t&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}

    /// Queries `p` for I. Null when the object lacks I (E_NOINTERFACE); any
    /// other failure of QueryInterface throws _com_error.
    template <class Q>
    requires IsOtherInterface<Q> _com_ptr_t(Q* p) { m_p = QueryFrom(p); }
    template <class Q>
    requires IsOtherInterface<Q> _com_ptr_t(const _com_ptr_t<Q>& other) { m_p = QueryFrom(other.GetInterfacePtr()); }

    /// Creates an instance (CreateInstance); throws _com_error when that fails.
    explicit _com_ptr_t(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL)
    {
        ThrowIfFailed(CreateInstance(clsid, outer, context));
    }
    explicit _com_ptr_t(LPCOLESTR progIdOrClsidText, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL)
    {
        ThrowIfFailed(CreateInstance(progIdOrClsidText, outer, context));
    }

    ~_com_ptr_t() { ReleaseIfAny(m_p); }

    _com_ptr_t& operator=(const _com_ptr_t& other) noexcept
    {
        AddRefIfAny(other.m_p);
        Replace(other.m_p);
        return *this;
    }
    _com_ptr_t& operator=(_com_ptr_t&& other) noexcept
    {
        if (this != std::addressof(other))
            Replace(std::exchange(other.m_p, nullptr));
        return *this;
    }
    _com_ptr_t& operator=(I* p) noexcept
    {
        AddRefIfAny(p);
        Replace(p);
        return *this;
    }
    _com_ptr_t& operator=(std::nullptr_t) noexcept
    {
        Replace(nullptr);
        return *this;
    }
    /// Queries `p` for I as the constructor does; the old interface is released.
    template <class Q>
    requires IsOtherInterface<Q> _com_ptr_t& operator=(Q* p)
    {
        Replace(QueryFrom(p));
        return *this;
    }
    template <class Q>
    requires IsOtherInterface<Q> _com_ptr_t& operator=(const _com_ptr_t<Q>& other)
    {
        Replace(QueryFrom(other.GetInterfacePtr()));
        return *this;
    }

    /// Releases the old interface and stores `p`, adding a reference only when `addRef` is true.
    void Attach(I* p, bool addRef = false) noexcept
    {
        if (addRef)
            AddRefIfAny(p);
        Replace(p);
    }
    /// Hands the stored reference to the caller and leaves this pointer null.
    I* Detach() noexcept { return std::exchange(m_p, nullptr); }

    /// Adds a reference to the stored interface; _com_error(E_POINTER) when null.
    void AddRef() { Checked()->AddRef(); }
    /// Releases the stored reference and leaves this pointer null; _com_error(E_POINTER) when null.
    void Release()
    {
        Checked();
        Replace(nullptr);
    }

    I* GetInterfacePtr() const noexcept { return m_p; }
    I*& GetInterfacePtr() noexcept { return m_p; }
    operator I*() const noexcept { return m_p; }

    /// _com_error(E_POINTER) when null.
    I* operator->() const { return Checked(); }
    I& operator*() const { return *Checked(); }

    /// Releases the stored interface and gives its slot, for an out parameter to fill.
    I** operator&() noexcept
    {
        Replace(nullptr);
        return &m_p;
    }

    bool operator!() const noexcept { return m_p == nullptr; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

    bool operator==(std::nullptr_t) const noexcept { return m_p == nullptr; }
    /// True when both are null or both reach the same object (the same IUnknown identity).
    template <class Q>
    requires IsInterface<Q>
    bool operator==(Q* p) const noexcept { return SameObject(m_p, p); }
    template <class Q>
    requires IsInterface<Q>
    bool operator==(const _com_ptr_t<Q>& other) const noexcept { return SameObject(m_p, other.GetInterfacePtr()); }

    /// Queries the stored interface for `iid`; E_POINTER when null.
    template <class Q>
    HRESULT QueryInterface(REFIID iid, Q** out) const noexcept
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!m_p)
            return E_POINTER;
        return m_p->QueryInterface(iid, reinterpret_cast<void**>(out));
    }
    template <class Q>
    HRESULT QueryInterface(REFIID iid, Q*& out) const noexcept
    {
        return QueryInterface(iid, &out);
    }

    /// Releases the stored interface and creates a new object of `clsid`
    /// (CoCreateInstance); null on failure. A context with a local or remote
    /// server is created as IUnknown, run (OleRun) and then queried for I.
    HRESULT CreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) noexcept
    {
        Replace(nullptr);
        HRESULT hr;
        if (context & (CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER))
        {
            IUnknown* created = nullptr;
            hr = CoCreateInstance(clsid, outer, context, IID_IUnknown, reinterpret_cast<void**>(&created));
            if (SUCCEEDED(hr))
            {
                hr = OleRun(created);
                if (SUCCEEDED(hr))
                    hr = created->QueryInterface(GetIID(), reinterpret_cast<void**>(&m_p));
                created->Release();
            }
        }
        else
        {
            hr = CoCreateInstance(clsid, outer, context, GetIID(), reinterpret_cast<void**>(&m_p));
        }
        if (FAILED(hr))
            m_p = nullptr;
        return hr;
    }
    /// As above for a braced CLSID text or a ProgID (CLSIDFromString); E_INVALIDARG for null.
    HRESULT CreateInstance(LPCOLESTR progIdOrClsidText, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) noexcept
    {
        Replace(nullptr);
        if (!progIdOrClsidText)
            return E_INVALIDARG;
        CLSID clsid{};
        HRESULT hr = CLSIDFromString(progIdOrClsidText, &clsid);
        if (FAILED(hr))
            return hr;
        return CreateInstance(clsid, outer, context);
    }

private:
    static void AddRefIfAny(IUnknown* p) noexcept
    {
        if (p)
            p->AddRef();
    }
    static void ReleaseIfAny(IUnknown* p) noexcept
    {
        if (p)
            p->Release();
    }
    static void ThrowIfFailed(HRESULT hr)
    {
        if (FAILED(hr))
            _com_issue_error(hr);
    }

    /// Stores `p` (whose reference this object now owns) and only then releases
    /// the old interface, so a Release that reaches back into this pointer sees the new value.
    void Replace(I* p) noexcept { ReleaseIfAny(std::exchange(m_p, p)); }

    I* Checked() const
    {
        if (!m_p)
            _com_issue_error(E_POINTER);
        return m_p;
    }

    template <class Q>
    static I* QueryFrom(Q* p)
    {
        if (!p)
            return nullptr;
        I* found = nullptr;
        HRESULT hr = p->QueryInterface(GetIID(), reinterpret_cast<void**>(&found));
        if (FAILED(hr))
        {
            if (hr != E_NOINTERFACE)
                _com_issue_error(hr);
            return nullptr;
        }
        return found;
    }

    static bool SameObject(IUnknown* a, IUnknown* b) noexcept
    {
        if (a == b)
            return true;
        if (!a || !b)
            return false;
        IUnknown* identityA = nullptr;
        IUnknown* identityB = nullptr;
        bool same = SUCCEEDED(a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identityA))) &&
                    SUCCEEDED(b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identityB))) &&
                    identityA == identityB;
        ReleaseIfAny(identityA);
        ReleaseIfAny(identityB);
        return same;
    }

    I* m_p = nullptr; // owned reference, may be null
};

/// Declares `<Interface>Ptr` as the smart pointer of an interface.
#define DTM_SMARTPTR_TYPEDEF(Interface) using Interface##Ptr = _com_ptr_t<Interface>
/// The same, in the spelling that also names the id; the id always comes from the
/// interface type, so the second argument is not used.
#define _COM_SMARTPTR_TYPEDEF(Interface, ...) DTM_SMARTPTR_TYPEDEF(Interface)

DTM_SMARTPTR_TYPEDEF(IUnknown);
DTM_SMARTPTR_TYPEDEF(IErrorInfo);
DTM_SMARTPTR_TYPEDEF(ICreateErrorInfo);
