// CGIT: guarded creation of the Global Interface Table and the register, get and
// revoke operations on it.
#include "framework/foundation/GIT.h"

#include "framework/foundation/AutoLock.h"
#include "framework/foundation/BaseException.h"

#include "platform/com/Activation.h"

#include <utility>

// Lends interface pointers across threads by cookie, through one table pointer shared under m_cs.
// Construction tries to make the table at once; if that fails, Table(true) tries again on each
// registration or lookup, while revoking never creates one. Both GetInterface forms and the
// QueryInterface template go through QueryTable, which returns an owned reference for them to
// wrap.
CGIT::CGIT() : CGIT(&CreateStandardTable) {}

CGIT::CGIT(TableCreator create) : m_create(std::move(create))
{
    InitializeCriticalSection(&m_cs);
    m_table = m_create();
}

CGIT::~CGIT()
{
    // Released by hand because the member's own destructor would run only after the lock is
    // deleted.
    m_table = nullptr;
    DeleteCriticalSection(&m_cs);
}

CGIT& CGIT::GetInstance()
{
    return GetGIT();
}

IGlobalInterfaceTablePtr CGIT::CreateStandardTable()
{
    IUnknown* created = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_ALL, IID_IUnknown,
                                  reinterpret_cast<void**>(&created));
    if (FAILED(hr) || !created)
        return nullptr;
    // The argument false takes over the reference just received without adding one, so it is
    // released exactly once.
    const IUnknownPtr unknown(created, false);
    hr = OleRun(unknown);
    if (FAILED(hr))
        return nullptr;
    IGlobalInterfaceTable* table = nullptr;
    hr = unknown->QueryInterface(IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&table));
    if (FAILED(hr) || !table)
        return nullptr;
    return IGlobalInterfaceTablePtr(table, false);
}

IGlobalInterfaceTablePtr CGIT::Table(bool create)
{
    // Only the pointer is read or made under the lock; the calls on the table run
    // without it, since getting a proxy may wait for another apartment.
    CAutoLock lock(&m_cs);
    if (!m_table && create)
        m_table = m_create();
    // The caller gets a counted copy, which keeps the table alive once the lock is released.
    return m_table;
}

DWORD CGIT::RegisterInterface(IUnknown* object, REFIID iid)
{
    const IGlobalInterfaceTablePtr table = Table(true);
    if (!table)
        _com_issue_error(E_POINTER);
    DWORD cookie = 0;
    const HRESULT hr = table->RegisterInterfaceInGlobal(object, iid, &cookie);
    if (FAILED(hr))
        throw CBaseException(DTM_LOCATION(u"CGIT::RegisterInterface"), ERR_GIT_REGISTRATION_FAILED, u"");
    return cookie;
}

HRESULT CGIT::QueryTable(DWORD cookie, REFIID iid, IUnknown*& found)
{
    // Cleared first, so the early returns and a throw leave the caller with null.
    found = nullptr;
    if (cookie == 0)
        return E_INVALIDARG;
    const IGlobalInterfaceTablePtr table = Table(true);
    if (!table)
        _com_issue_error(E_POINTER);
    void* given = nullptr;
    const HRESULT hr = table->GetInterfaceFromGlobal(cookie, iid, &given);
    if (FAILED(hr))
    {
        // A pointer delivered along with a failure is released here, since found stays null and
        // nobody else would own it.
        if (given)
            static_cast<IUnknown*>(given)->Release();
        return hr;
    }
    found = static_cast<IUnknown*>(given);
    return hr;
}

IUnknown* CGIT::GetInterfaceFromTable(DWORD cookie, REFIID iid)
{
    IUnknown* found = nullptr;
    static_cast<void>(QueryTable(cookie, iid, found));
    return found;
}

IUnknownPtr CGIT::GetInterface(DWORD cookie, REFIID iid)
{
    return IUnknownPtr(GetInterfaceFromTable(cookie, iid), false);
}

void CGIT::RevokeInterface(DWORD cookie)
{
    if (cookie == 0)
        return;
    // Without a table no cookie can have been issued, so there is nothing to revoke.
    const IGlobalInterfaceTablePtr table = Table(false);
    if (table)
        static_cast<void>(table->RevokeInterfaceFromGlobal(cookie));
}
