// CGIT: this library's wrapper of the process-wide COM Global Interface Table,
// through which interface pointers cross threads.
//
// The owner of a pointer registers it and keeps the cookie; any thread then gets its
// own usable pointer from the cookie: on the registering apartment the object
// itself, elsewhere a proxy whose calls run on the owner's thread. The table is
// created when the library loads and, should that fail, on first use; creation and
// every read of the table pointer are guarded, so any thread may call. A cookie
// must not be revoked while another thread still gets interfaces from it.
//
//   DWORD cookie = GetGIT().RegisterInterface(container, IID_IFdtContainer);
//   IFdtContainerPtr usable = GetGIT().GetInterface<IFdtContainer>(cookie);   // on a worker
//   GetGIT().RevokeInterface(cookie);
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/win32/CriticalSection.h"

#include <functional>

DTM_SMARTPTR_TYPEDEF(IGlobalInterfaceTable);

class CGIT
{
public:
    /// Makes the table; null when it cannot be made.
    using TableCreator = std::function<IGlobalInterfaceTablePtr()>;

    /// Creates the table (CoCreateInstance of CLSID_StdGlobalInterfaceTable, OleRun, a
    /// query); on failure it stays null, without an error, and is tried again on use.
    CGIT();
    /// Test seam: the table is made by `create`, now and on use while there is none.
    explicit CGIT(TableCreator create);
    virtual ~CGIT();

    CGIT(const CGIT&) = delete;
    CGIT& operator=(const CGIT&) = delete;

    /// The library's instance (the same as GetGIT()).
    static CGIT& GetInstance();

    /// Registers `object`'s interface `iid` and returns the cookie. A table that cannot be
    /// created raises _com_error E_POINTER; a refused registration throws CBaseException
    /// ERR_GIT_REGISTRATION_FAILED.
    DWORD RegisterInterface(IUnknown* object, REFIID iid);

    /// A counted pointer of interface `iid` (held as its IUnknown base) usable on the calling
    /// thread. Null for cookie 0 (without touching the table), for an unknown or revoked
    /// cookie and for an interface the object lacks. A table that cannot be created raises
    /// _com_error E_POINTER.
    IUnknownPtr GetInterface(DWORD cookie, REFIID iid);

    /// GetInterface that tells why nothing came: S_OK with `found` set; E_INVALIDARG for
    /// cookie 0 or an unknown or revoked cookie; else the object's answer to the query for
    /// I (E_NOINTERFACE when it lacks it). One call into the object's apartment, where
    /// fetching its registered interface and querying that would take two.
    template <class I>
    HRESULT QueryInterface(DWORD cookie, _com_ptr_t<I>& found)
    {
        IUnknown* given = nullptr;
        const HRESULT hr = QueryTable(cookie, uuidof<I>(), given);
        found = _com_ptr_t<I>(static_cast<I*>(given), false);
        return hr;
    }

    /// GetInterface typed as the interface asked for.
    template <class I>
    _com_ptr_t<I> GetInterface(DWORD cookie)
    {
        return _com_ptr_t<I>(static_cast<I*>(GetInterfaceFromTable(cookie, uuidof<I>())), false);
    }

    /// Removes the registration, which releases the table's reference. Nothing for cookie 0,
    /// an unknown cookie or a table that was never created.
    void RevokeInterface(DWORD cookie);

private:
    /// The table, created first when `create` is true and there is none; null when none exists.
    IGlobalInterfaceTablePtr Table(bool create);
    /// The standard creation; null when a step fails.
    static IGlobalInterfaceTablePtr CreateStandardTable();
    /// The owned pointer of interface `iid` for `cookie`, or null.
    IUnknown* GetInterfaceFromTable(DWORD cookie, REFIID iid);
    /// The table's answer for `cookie` and `iid`; `found` owns what it gave.
    HRESULT QueryTable(DWORD cookie, REFIID iid, IUnknown*& found);

    const TableCreator m_create;
    CRITICAL_SECTION m_cs;            // guards m_table
    IGlobalInterfaceTablePtr m_table; // null while the table could not be created
};

/// The library's CGIT, defined with the other process-wide objects of the library.
CGIT& GetGIT();
