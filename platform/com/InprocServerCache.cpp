// The module cache over dlopen(RTLD_NOW | RTLD_LOCAL), dlsym and dlclose.
//
// Each library has one entry that moves Loading -> Loaded -> Unloading -> gone.
// The lock guards only the table: it is released around dlopen (static
// constructors), every entry-point call and dlclose (static destructors).
// Threads that find an entry Loading or Unloading wait on one condition
// variable; an entry with calls in flight is never unloaded.
#include "platform/com/InprocServerCache.h"

#include "platform/com/Activation.h"
#include "platform/com/ErrorDescription.h"
#include "platform/com/TrustedFiles.h"
#include "platform/com/Utf.h"
#include "platform/win32/LastError.h"

#include <dlfcn.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

enum class ServerState
{
    Loading,
    Loaded,
    Unloading,
};

struct ServerEntry
{
    ServerState state = ServerState::Loading;
    std::thread::id owner; // the thread loading or unloading it
    void* handle = nullptr;
    InprocServerEntryPoints entries;
    int calls = 0; // entry-point calls in flight
};

template <class Function>
Function EntryPoint(void* handle, const char* name)
{
    void* symbol = ::dlsym(handle, name);
    Function function = nullptr;
    static_assert(sizeof function == sizeof symbol);
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

/// Checks and loads one library; no lock is held.
HRESULT OpenServer(const std::u16string& path, void*& handle, InprocServerEntryPoints& entries, std::u16string& message)
{
    HRESULT hr = CheckTrustedFile(path, message);
    if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
        return CO_E_ERRORINDLL;
    if (FAILED(hr))
        return hr;
    const std::string file = Utf16ToUtf8(path);
    ::dlerror();
    handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        const char* text = ::dlerror();
        message = Utf8ToUtf16(text ? text : (file + ": cannot be loaded").c_str());
        return CO_E_ERRORINDLL;
    }
    entries.getClassObject = EntryPoint<LPFNGETCLASSOBJECT>(handle, "DllGetClassObject");
    entries.canUnloadNow = EntryPoint<LPFNCANUNLOADNOW>(handle, "DllCanUnloadNow");
    entries.registerServer = EntryPoint<LPFNREGISTERSERVER>(handle, "DllRegisterServer");
    entries.unregisterServer = EntryPoint<LPFNREGISTERSERVER>(handle, "DllUnregisterServer");
    if (!entries.getClassObject)
    {
        ::dlclose(handle);
        handle = nullptr;
        message = path + u": has no entry point DllGetClassObject";
        return CO_E_ERRORINDLL;
    }
    return S_OK;
}

class InprocServerCache
{
public:
    /// The loaded entry of `path` with one call counted in flight, loading it if needed.
    HRESULT Acquire(const std::u16string& path, ServerEntry*& acquired, std::u16string& message)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;)
        {
            auto found = m_entries.find(path);
            if (found == m_entries.end())
                break;
            ServerEntry& entry = found->second;
            if (entry.state == ServerState::Loaded)
            {
                ++entry.calls;
                acquired = &entry;
                return S_OK;
            }
            if (entry.owner == std::this_thread::get_id())
            {
                message = path + u": is being loaded or unloaded by this thread";
                return CO_E_ERRORINDLL;
            }
            m_changed.wait(lock);
        }
        m_entries[path].owner = std::this_thread::get_id();
        lock.unlock();

        void* handle = nullptr;
        InprocServerEntryPoints entries;
        HRESULT hr = OpenServer(path, handle, entries, message);

        lock.lock();
        auto found = m_entries.find(path);
        if (FAILED(hr))
        {
            m_entries.erase(found);
        }
        else
        {
            ServerEntry& entry = found->second;
            entry.state = ServerState::Loaded;
            entry.owner = {};
            entry.handle = handle;
            entry.entries = entries;
            entry.calls = 1;
            acquired = &entry;
        }
        m_changed.notify_all();
        return hr;
    }

    void Release(ServerEntry* entry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --entry->calls;
    }

    /// Unloads every library without calls in flight whose DllCanUnloadNow answers S_OK.
    void FreeUnused()
    {
        std::vector<std::map<std::u16string, ServerEntry>::iterator> candidates;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            {
                ServerEntry& entry = it->second;
                if (entry.state == ServerState::Loaded && entry.calls == 0 && entry.entries.canUnloadNow)
                {
                    entry.state = ServerState::Unloading;
                    entry.owner = std::this_thread::get_id();
                    candidates.push_back(it);
                }
            }
        }
        for (auto it : candidates)
        {
            ServerEntry& entry = it->second;
            const bool unload = entry.entries.canUnloadNow() == S_OK;
            if (unload)
                ::dlclose(entry.handle);
            std::lock_guard<std::mutex> lock(m_mutex);
            if (unload)
            {
                m_entries.erase(it);
            }
            else
            {
                entry.state = ServerState::Loaded;
                entry.owner = {};
            }
            m_changed.notify_all();
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;               // an entry left Loading or Unloading
    std::map<std::u16string, ServerEntry> m_entries; // guarded by m_mutex; key: canonical path
};

InprocServerCache& Cache()
{
    // Never destroyed: libraries may still create objects while the process ends.
    static InprocServerCache* cache = new InprocServerCache();
    return *cache;
}

} // namespace

HRESULT LoadInprocServer(const std::u16string& path, InprocServerEntryPoints& entries, std::u16string& message)
{
    entries = {};
    message.clear();
    ServerEntry* entry = nullptr;
    HRESULT hr = Cache().Acquire(path, entry, message);
    if (FAILED(hr))
        return hr;
    entries = entry->entries;
    Cache().Release(entry);
    return S_OK;
}

HRESULT GetInprocServerClassObject(const std::u16string& path, REFCLSID clsid, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    ServerEntry* entry = nullptr;
    std::u16string message;
    HRESULT hr = Cache().Acquire(path, entry, message);
    if (FAILED(hr))
    {
        SetErrorDescription(u"CoGetClassObject", message);
        return hr;
    }
    hr = entry->entries.getClassObject(clsid, riid, object);
    Cache().Release(entry);
    if (FAILED(hr))
        *object = nullptr;
    return hr;
}

void CoFreeUnusedLibraries()
{
    Cache().FreeUnused();
}
