// The one process-wide Global Interface Table.
//
// Each registration keeps its object through a CApartmentObjectRef of the
// apartment the object belongs to (the registering one, or a proxy's owner), so
// the object is released on that apartment's thread (by a revoke, or when the
// apartment closes, which drops the registration).
#include "platform/com/GlobalInterfaceTable.h"

#include "platform/com/Apartment.h"
#include "platform/com/InterfaceProxy.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

class GlobalInterfaceTable final : public IGlobalInterfaceTable
{
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (riid != IID_IUnknown && riid != IID_IGlobalInterfaceTable)
        {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IGlobalInterfaceTable*>(this);
        return S_OK;
    }
    // The table lives as long as the process: counting is not needed.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT RegisterInterfaceInGlobal(IUnknown* object, REFIID riid, DWORD* cookie) override
    {
        if (!cookie)
            return E_INVALIDARG;
        *cookie = 0;
        if (!object)
            return E_INVALIDARG;
        auto entry = std::make_shared<Entry>();
        entry->iid = riid;
        const HRESULT hr = HoldInOwnApartment(object, entry->object);
        if (FAILED(hr))
            return hr;
        std::lock_guard lock(m_mutex);
        if (m_nextCookie == 0) // every cookie has been given out once
            return E_OUTOFMEMORY;
        *cookie = m_nextCookie++;
        m_entries.emplace(*cookie, std::move(entry));
        return S_OK;
    }

    HRESULT RevokeInterfaceFromGlobal(DWORD cookie) override
    {
        std::shared_ptr<Entry> entry = Take(cookie);
        if (!entry)
            return E_INVALIDARG;
        entry->object.Release();
        return S_OK;
    }

    HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID riid, void** object) override
    {
        if (!object)
            return E_INVALIDARG;
        *object = nullptr;
        std::shared_ptr<Entry> entry;
        {
            std::lock_guard lock(m_mutex);
            const auto found = m_entries.find(cookie);
            if (found != m_entries.end())
                entry = found->second;
        }
        if (!entry)
            return E_INVALIDARG;
        if (entry->object.Apartment().IsClosed())
        {
            Take(cookie); // dropped with its apartment
            return E_INVALIDARG;
        }
        return QueryInterfaceInApartment(entry->object, riid, object);
    }

private:
    struct Entry
    {
        IID iid;
        CApartmentObjectRef object;
    };

    // Removes a registration; null for an unknown cookie or one whose apartment has closed.
    std::shared_ptr<Entry> Take(DWORD cookie)
    {
        std::shared_ptr<Entry> entry;
        {
            std::lock_guard lock(m_mutex);
            const auto found = m_entries.find(cookie);
            if (found == m_entries.end())
                return nullptr;
            entry = std::move(found->second);
            m_entries.erase(found);
        }
        return entry->object.Apartment().IsClosed() ? nullptr : entry;
    }

    std::mutex m_mutex;
    std::map<DWORD, std::shared_ptr<Entry>> m_entries; // guarded by m_mutex
    DWORD m_nextCookie = 1;                            // guarded by m_mutex
};

} // namespace

HRESULT CreateStdGlobalInterfaceTable(REFIID riid, void** object)
{
    static GlobalInterfaceTable* table = new GlobalInterfaceTable; // never destroyed
    return table->QueryInterface(riid, object);
}
