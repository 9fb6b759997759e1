// CCallLog: what a stand-in object of the test kit was called with.
//
// Each call is recorded on the thread it ran on, as its "Interface::Method" name
// (the form the DTM state machine's condition texts use, such as
// "IFdtContainer::LockDataSet"), its arguments, the thread and its place in one
// process-wide order, so calls recorded by different objects can be ordered too.
// A null text is kept apart from an empty one. The log may be read and waited
// for on any thread.
//
//   frame->Log().WaitForCalls("IDtmEvents::OnErrorMessage", 1);
//   const CCall call = frame->Log().Calls("IDtmEvents::OnErrorMessage").at(0);
//   EXPECT_EQ(call.Text(1), u"Device type not supported");
//   EXPECT_EQ(call.ThreadId(), frameThread.ThreadId());
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"
#include "platform/win32/WinTypes.h"

#include "host/KitEvent.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

/// One argument of a recorded call: a text, a number (VARIANT_BOOL, SHORT, LONG),
/// an object's identity, or a VARIANT (its type and, for VT_BSTR, its text).
class CCallArgument
{
public:
    /// A copy of the text; a null BSTR stays null.
    static CCallArgument Text(BSTR text);
    static CCallArgument Number(LONG value);
    /// The identity (IUnknown pointer) of `object`, kept for comparison only; null stays null.
    static CCallArgument Object(IUnknown* object);
    static CCallArgument Variant(const VARIANT& value);

    /// A null text, a null object, or a VARIANT that holds no text (or a null one).
    bool IsNull() const noexcept { return m_null; }
    /// The text (of a text or a VT_BSTR VARIANT); empty when null.
    const std::u16string& TextValue() const noexcept { return m_text; }
    LONG NumberValue() const noexcept { return m_number; }
    const void* Identity() const noexcept { return m_identity; }
    /// The type of a VARIANT argument; VT_BSTR for a text, VT_I4 for a number, VT_UNKNOWN for an object.
    VARTYPE Type() const noexcept { return m_type; }

    friend bool operator==(const CCallArgument&, const CCallArgument&) = default;

private:
    VARTYPE m_type = VT_EMPTY;
    bool m_null = true;
    std::u16string m_text;
    LONG m_number = 0;
    const void* m_identity = nullptr;
};

/// One recorded call.
class CCall
{
public:
    CCall(std::string name, std::vector<CCallArgument> arguments, DWORD threadId, std::uint64_t order);

    const std::string& Name() const noexcept { return m_name; }
    const std::vector<CCallArgument>& Arguments() const noexcept { return m_arguments; }
    /// The thread the call ran on.
    DWORD ThreadId() const noexcept { return m_threadId; }
    /// Its place in the process-wide order of recorded calls (greater is later).
    std::uint64_t Order() const noexcept { return m_order; }

    // Shorthands for argument `index` (which must exist).
    const std::u16string& Text(size_t index) const { return m_arguments.at(index).TextValue(); }
    bool IsNull(size_t index) const { return m_arguments.at(index).IsNull(); }
    LONG Number(size_t index) const { return m_arguments.at(index).NumberValue(); }
    const void* Identity(size_t index) const { return m_arguments.at(index).Identity(); }
    VARTYPE Type(size_t index) const { return m_arguments.at(index).Type(); }

private:
    std::string m_name;
    std::vector<CCallArgument> m_arguments;
    DWORD m_threadId;
    std::uint64_t m_order;
};

class CCallLog
{
public:
    CCallLog() = default;
    CCallLog(const CCallLog&) = delete;
    CCallLog& operator=(const CCallLog&) = delete;

    /// The order the next recorded call (of any log) will get: a mark for "later than now".
    static std::uint64_t NextOrder() noexcept;

    /// Records a call made on the calling thread; answers the recorded call.
    CCall Record(std::string_view name, std::vector<CCallArgument> arguments);

    /// Every call, in order.
    std::vector<CCall> Calls() const;
    /// The calls of `name`, in order.
    std::vector<CCall> Calls(std::string_view name) const;
    /// The calls recorded after the first `first`, in order: a reader that keeps its
    /// place copies only what is new.
    std::vector<CCall> CallsFrom(size_t first) const;
    /// How often `name` has been called.
    size_t Count(std::string_view name) const;
    /// The call of `name` at `index` (0: the first); std::out_of_range past the last.
    CCall CallOf(std::string_view name, size_t index) const;
    /// Waits until `name` has been called at least `count` times (an apartment thread
    /// dispatches meanwhile); false when that does not happen within `milliseconds`.
    bool WaitForCalls(std::string_view name, size_t count, DWORD milliseconds = kKitHangGuard) const;
    void Clear();

private:
    size_t CountLocked(std::string_view name) const;

    /// The places in m_calls of the calls of `name`; null when there is none.
    const std::vector<size_t>* PlacesLocked(std::string_view name) const;

    mutable std::mutex m_lock;
    std::vector<CCall> m_calls;                                             // guarded by m_lock
    std::map<std::string, std::vector<size_t>, std::less<>> m_placesByName; // guarded by m_lock: index of m_calls
    mutable std::vector<HANDLE> m_waiters; // guarded by m_lock: events set by every Record
};
