// CIdGenerator's library-wide counter and the GUID texts of CreateGuidString.
#include "framework/foundation/IdGenerator.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/Logger.h"

#include <atomic>

namespace {

// Constant-initialised, so it holds 1 before any code of the library runs.
constinit std::atomic<DWORD> g_counter{1};

} // namespace

DWORD CIdGenerator::GetId()
{
    DWORD current = g_counter.load();
    bool wrapped = false;
    DWORD next = 0;
    // A failed exchange reloads current, so wrapped and next are worked out afresh on each pass;
    // two threads never take the same step.
    do
    {
        wrapped = current == 0xFFFFFFFFu;
        next = wrapped ? 1 : current + 1;
    } while (!g_counter.compare_exchange_weak(current, next));

    // Tested after the loop, so only the thread whose exchange made the wrap logs it.
    if (wrapped)
        GetLogger()->Log(LOG_LEVEL_WARNING, u"", DTM_LOCATION(u"CIdGenerator::GetId"), u"Id overflow -> 0", u"");
    return next;
}

void CIdGenerator::SetCounterForTest(DWORD value)
{
    g_counter.store(value);
}

_bstr_t CreateGuidString(UuidSource create)
{
    UUID uuid{};
    // RPC_S_UUID_LOCAL_ONLY from UuidCreate also counts as a failure here.
    if (create(&uuid) != RPC_S_OK)
        return _bstr_t(std::u16string_view());
    RPC_WSTR text = nullptr;
    if (UuidToStringW(&uuid, &text) != RPC_S_OK)
        return _bstr_t(std::u16string_view());
    // Frees the RPC string on every exit, even a throw, and only after the return value is built.
    struct RpcStringGuard
    {
        RPC_WSTR& text;
        ~RpcStringGuard() { RpcStringFreeW(&text); }
    } guard{text};
    return _bstr_t(reinterpret_cast<const OLECHAR*>(text));
}
