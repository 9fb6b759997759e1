// The Global Interface Table: one process-wide table through which interface
// pointers cross apartments.
//
// The registering thread's apartment owns the registration; a proxy registered
// is unwrapped to its real object, whose owner then owns the registration, so a
// call never passes through the apartment that registered the proxy. Getting the
// interface on the owner's apartment gives the object itself; on any other thread
// it gives a proxy (InterfaceProxy.h) whose calls run on the owner's thread. An
// object registered outside any apartment is handed out as itself everywhere.
// Cookies start at 1 and are never reused. When the owner apartment closes its
// registrations are dropped. The table is internally locked and never destroyed.
//
//   IGlobalInterfaceTable* git = nullptr;
//   CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_ALL, IID_IGlobalInterfaceTable,
//                    reinterpret_cast<void**>(&git));
//   DWORD cookie = 0;
//   git->RegisterInterfaceInGlobal(frame, IID_IFdtContainer, &cookie);
#pragma once

#include "platform/com/ComTypes.h"

struct IGlobalInterfaceTable : IUnknown
{
    /// AddRefs `object`, an interface pointer of `riid`, and answers a new cookie.
    /// E_INVALIDARG for a null object or cookie; RPC_E_DISCONNECTED for a proxy
    /// whose owner is gone.
    virtual HRESULT RegisterInterfaceInGlobal(IUnknown* object, REFIID riid, DWORD* cookie) = 0;
    /// Removes the registration and releases the object on the owner's thread.
    /// E_INVALIDARG for an unknown cookie.
    virtual HRESULT RevokeInterfaceFromGlobal(DWORD cookie) = 0;
    /// The registered object's interface `riid`, usable on the calling thread, with one
    /// reference. E_INVALIDARG for an unknown cookie (or a null `object`); E_NOINTERFACE
    /// when the object lacks `riid` or no proxy exists for it.
    virtual HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID riid, void** object) = 0;

protected:
    ~IGlobalInterfaceTable() = default;
};
DTM_DECLARE_INTERFACE_ID(IGlobalInterfaceTable, "00000146-0000-0000-C000-000000000046")

inline constexpr CLSID CLSID_StdGlobalInterfaceTable = MakeGuid("00000323-0000-0000-C000-000000000046");

/// The built-in class's creator: answers the one process-wide table.
DTM_PLATFORM_API HRESULT CreateStdGlobalInterfaceTable(REFIID riid, void** object);
