// The root of every COM class built from the object templates: the reference
// count, final construction and release, and the interface map that answers
// QueryInterface.
//
// A class derives from CComObjectRootEx and from the interfaces it implements,
// lists them in its interface map, and is instantiated as CComObject<T>
// (ComObject.h), which adds IUnknown. The map is static and searched in order;
// its first entry must be a plain entry, whose pointer is the object's IUnknown.
//
//   class CThing : public CComObjectRootEx<CComSingleThreadModel>, public IThing, public IOther
//   {
//   public:
//       BEGIN_COM_MAP(CThing)
//           COM_INTERFACE_ENTRY(IThing)
//           COM_INTERFACE_ENTRY2(IDispatch, IThing)      // IDispatch answered with IThing's pointer
//           COM_INTERFACE_ENTRY_FUNC(IID_IOther, 0, Gate) // decided per call
//       END_COM_MAP()
//   };
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/win32/WinTypes.h"

#include <atomic>

/// Counting for objects that live in one apartment. The count is still
/// changed atomically, so a Release from another thread is safe.
class CComSingleThreadModel
{
public:
    static ULONG Increment(std::atomic<ULONG>& count) noexcept { return ++count; }
    static ULONG Decrement(std::atomic<ULONG>& count) noexcept { return --count; }
};

/// Decides per call whether the object answers `riid`. Answers S_OK with one
/// added reference in `*object`; S_FALSE to let the entries after it decide;
/// any failure ends the query with that result (and a null `*object`).
/// `self` is the object (the class of the map), `data` the entry's value.
using ComMapFunction = HRESULT (*)(void* self, REFIID riid, void** object, DWORD_PTR data);

enum class ComMapEntryKind
{
    End,      ///< the last entry
    Plain,    ///< `iid` answered with `cast`
    Function, ///< `function` decides; for any id when `iid` is null
};

/// One entry of an interface map.
struct ComMapEntry
{
    ComMapEntryKind kind;
    const IID* iid;
    IUnknown* (*cast)(void* self);
    ComMapFunction function;
    DWORD_PTR data;
};

/// The interface `Interface` of an object of class `Class`, reached through its base `Via`.
template <class Class, class Interface, class Via = Interface>
IUnknown* ComMapCast(void* self) noexcept
{
    return static_cast<Interface*>(static_cast<Via*>(static_cast<Class*>(self)));
}

/// The reference count (32 bits, from 0), final construction and release, and
/// the interface-map search. The count changes through ThreadModel.
template <class ThreadModel>
class CComObjectRootEx
{
public:
    using ThreadModelType = ThreadModel;

    CComObjectRootEx() = default;
    CComObjectRootEx(const CComObjectRootEx&) = delete;
    CComObjectRootEx& operator=(const CComObjectRootEx&) = delete;

    /// Runs once after construction under a temporary reference; a failure
    /// destroys the object and is the creation's result.
    HRESULT FinalConstruct() { return S_OK; }
    /// Runs once when the last reference is released, before destruction.
    void FinalRelease() {}

    ULONG InternalAddRef() noexcept { return ThreadModel::Increment(m_dwRef); }
    ULONG InternalRelease() noexcept { return ThreadModel::Decrement(m_dwRef); }

    /// The temporary reference that final construction runs under; dropping
    /// it never destroys the object.
    void InternalFinalConstructAddRef() noexcept { InternalAddRef(); }
    void InternalFinalConstructRelease() noexcept { InternalRelease(); }

    /// Searches `entries` (the map of the object `self`) for `iid`. IUnknown is
    /// the first entry's pointer. E_POINTER for a null `object`; E_NOINTERFACE
    /// (and null) when no entry answers. Success adds one reference.
    static HRESULT InternalQueryInterface(void* self, const ComMapEntry* entries, REFIID iid, void** object) noexcept
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown)
        {
            IUnknown* unknown = entries[0].cast(self);
            unknown->AddRef();
            *object = unknown;
            return S_OK;
        }
        for (const ComMapEntry* entry = entries; entry->kind != ComMapEntryKind::End; ++entry)
        {
            if (entry->kind == ComMapEntryKind::Plain)
            {
                if (*entry->iid == iid)
                {
                    IUnknown* found = entry->cast(self);
                    found->AddRef();
                    *object = found;
                    return S_OK;
                }
                continue;
            }
            if (entry->iid && *entry->iid != iid)
                continue;
            HRESULT hr = entry->function(self, iid, object, entry->data);
            if (hr == S_OK && *object)
                return S_OK;
            *object = nullptr;
            if (FAILED(hr))
                return hr;
        }
        return E_NOINTERFACE;
    }

protected:
    ~CComObjectRootEx() = default;

    std::atomic<ULONG> m_dwRef{0};
};

// ---------------------------------------------------------------------------
// The interface map. BEGIN_COM_MAP gives the class GetUnknown() and
// _InternalQueryInterface(), which the object class and the class itself use
// (a class with several interfaces cannot call its ambiguous QueryInterface).
// ---------------------------------------------------------------------------

#define BEGIN_COM_MAP(Class)                                                                                           \
public:                                                                                                                \
    using _ComMapClass = Class;                                                                                        \
    /** The object's identity: the first entry's pointer, without a reference. */                                      \
    IUnknown* GetUnknown() noexcept                                                                                    \
    {                                                                                                                  \
        return _GetEntries()[0].cast(static_cast<void*>(this));                                                        \
    }                                                                                                                  \
    HRESULT _InternalQueryInterface(REFIID iid, void** object) noexcept                                                \
    {                                                                                                                  \
        return InternalQueryInterface(static_cast<void*>(this), _GetEntries(), iid, object);                           \
    }                                                                                                                  \
    static const ComMapEntry* _GetEntries() noexcept                                                                   \
    {                                                                                                                  \
        static constexpr ComMapEntry entries[] = {
/// Answers uuidof<Interface>() with the object's Interface pointer.
#define COM_INTERFACE_ENTRY(Interface)                                                                                 \
    {ComMapEntryKind::Plain, &uuidof<Interface>(), &ComMapCast<_ComMapClass, Interface>, nullptr, 0},

/// Answers uuidof<Interface>() with the Interface pointer of the base Via
/// (IDispatch of an object with several dual interfaces).
#define COM_INTERFACE_ENTRY2(Interface, Via)                                                                           \
    {ComMapEntryKind::Plain, &uuidof<Interface>(), &ComMapCast<_ComMapClass, Interface, Via>, nullptr, 0},

/// Lets `function` (a ComMapFunction) decide on each query for `iid`.
#define COM_INTERFACE_ENTRY_FUNC(iid, data, function) {ComMapEntryKind::Function, &(iid), nullptr, (function), (data)},

/// Lets `function` decide on a query for any id not answered before it.
#define COM_INTERFACE_ENTRY_FUNC_BLIND(data, function)                                                                 \
    {ComMapEntryKind::Function, nullptr, nullptr, (function), (data)},

#define END_COM_MAP()                                                                                                  \
    {                                                                                                                  \
        ComMapEntryKind::End, nullptr, nullptr, nullptr, 0                                                             \
    }                                                                                                                  \
    }                                                                                                                  \
    ;                                                                                                                  \
    static_assert(entries[0].kind == ComMapEntryKind::Plain, "the first entry of an interface map must be plain");     \
    return entries;                                                                                                    \
    }
