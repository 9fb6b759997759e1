// The call log: recording, reading and waiting.
#include "host/CallLog.h"

#include "platform/win32/CurrentThread.h"

#include <algorithm>
#include <stdexcept>
#include <atomic>

namespace {

// Appends each call to its log's vector under that log's mutex and indexes its position by name,
// so lookups by name follow the index instead of scanning. Readers get copies, so nothing they
// hold points into the log. Recording also sets the event of each thread blocked in WaitForCalls,
// which then counts again under the lock. This counter is shared by the logs, which makes order
// numbers from different logs comparable.
std::atomic<std::uint64_t> g_nextOrder{1};

} // namespace

CCallArgument CCallArgument::Text(BSTR text)
{
    CCallArgument argument;
    argument.m_type = VT_BSTR;
    argument.m_null = text == nullptr;
    argument.m_text = std::u16string(BstrView(text));
    return argument;
}

CCallArgument CCallArgument::Number(LONG value)
{
    CCallArgument argument;
    argument.m_type = VT_I4;
    argument.m_null = false;
    argument.m_number = value;
    return argument;
}

// COM answers a query for IUnknown with the same pointer whichever interface it is asked through,
// so arguments made from two interfaces of one object compare equal. The reference is released at
// once, so the stored pointer must not be called through. A failed query leaves the argument null.
CCallArgument CCallArgument::Object(IUnknown* object)
{
    CCallArgument argument;
    argument.m_type = VT_UNKNOWN;
    if (!object)
        return argument;
    IUnknown* identity = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) && identity)
    {
        argument.m_identity = identity;
        identity->Release();
    }
    argument.m_null = argument.m_identity == nullptr;
    return argument;
}

// Only a VT_BSTR has its content copied. A VT_I4 holding 5 keeps its type, but IsNull() stays true
// and NumberValue() stays 0.
CCallArgument CCallArgument::Variant(const VARIANT& value)
{
    CCallArgument argument;
    argument.m_type = value.vt;
    if (value.vt == VT_BSTR)
    {
        argument.m_null = value.bstrVal == nullptr;
        argument.m_text = std::u16string(BstrView(value.bstrVal));
    }
    return argument;
}

CCall::CCall(std::string name, std::vector<CCallArgument> arguments, DWORD threadId, std::uint64_t order)
    : m_name(std::move(name)), m_arguments(std::move(arguments)), m_threadId(threadId), m_order(order)
{}

std::uint64_t CCallLog::NextOrder() noexcept
{
    // Reads the number without reserving it: the next recorded call gets this very value, so later
    // calls have an Order() greater than or equal to the mark.
    return g_nextOrder.load();
}

CCall CCallLog::Record(std::string_view name, std::vector<CCallArgument> arguments)
{
    std::lock_guard lock(m_lock);
    // The number is drawn while the lock is held, so places in m_calls and order numbers rise
    // together.
    m_calls.emplace_back(std::string(name), std::move(arguments), GetCurrentThreadId(), g_nextOrder.fetch_add(1));
    auto places = m_placesByName.find(name);
    if (places == m_placesByName.end())
        places = m_placesByName.emplace(std::string(name), std::vector<size_t>{}).first;
    // An index stays valid when m_calls grows and moves its elements; a pointer would not.
    places->second.push_back(m_calls.size() - 1);
    // Setting the events under the lock keeps the handles valid: a waiter removes its handle under
    // the same lock before closing it.
    for (HANDLE waiter : m_waiters)
        SetEvent(waiter);
    return m_calls.back();
}

std::vector<CCall> CCallLog::Calls() const
{
    std::lock_guard lock(m_lock);
    return m_calls;
}

std::vector<CCall> CCallLog::Calls(std::string_view name) const
{
    std::lock_guard lock(m_lock);
    std::vector<CCall> calls;
    if (const std::vector<size_t>* places = PlacesLocked(name))
        for (const size_t place : *places)
            calls.push_back(m_calls[place]);
    return calls;
}

std::vector<CCall> CCallLog::CallsFrom(size_t first) const
{
    std::lock_guard lock(m_lock);
    if (first >= m_calls.size())
        return {};
    return std::vector<CCall>(m_calls.begin() + static_cast<std::ptrdiff_t>(first), m_calls.end());
}

size_t CCallLog::Count(std::string_view name) const
{
    std::lock_guard lock(m_lock);
    return CountLocked(name);
}

CCall CCallLog::CallOf(std::string_view name, size_t index) const
{
    std::lock_guard lock(m_lock);
    const std::vector<size_t>* places = PlacesLocked(name);
    if (!places || index >= places->size())
        throw std::out_of_range("CCallLog::CallOf: no such call");
    return m_calls[(*places)[index]];
}

const std::vector<size_t>* CCallLog::PlacesLocked(std::string_view name) const
{
    const auto found = m_placesByName.find(name);
    return found == m_placesByName.end() ? nullptr : &found->second;
}

size_t CCallLog::CountLocked(std::string_view name) const
{
    const std::vector<size_t>* places = PlacesLocked(name);
    return places ? places->size() : 0;
}

bool CCallLog::WaitForCalls(std::string_view name, size_t count, DWORD milliseconds) const
{
    HANDLE changed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    {
        // The first count and the registration share one lock scope; a call recorded between them
        // would otherwise signal nobody and be missed.
        std::lock_guard lock(m_lock);
        if (CountLocked(name) >= count)
        {
            CloseHandle(changed);
            return true;
        }
        m_waiters.push_back(changed);
    }
    const CKitTimeLimit limit(milliseconds);
    bool reached = false;
    for (;;)
    {
        const bool woken = WaitPumping(changed, limit.Left());
        std::lock_guard lock(m_lock);
        // Counts even after a timeout, so a call that arrived just at the limit still gives true.
        // A wake caused by another name just goes round again with the time left.
        reached = CountLocked(name) >= count;
        if (reached || !woken)
        {
            m_waiters.erase(std::find(m_waiters.begin(), m_waiters.end(), changed));
            break;
        }
    }
    CloseHandle(changed);
    return reached;
}

// The index must be emptied together with the calls it points into. Order numbers continue from
// where they were, while places for CallsFrom start again at 0.
void CCallLog::Clear()
{
    std::lock_guard lock(m_lock);
    m_calls.clear();
    m_placesByName.clear();
}
