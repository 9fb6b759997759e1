// CallRecorder: the recording part every test double of the framework
// interfaces shares.
//
// A double derives from it and records each call of its interface in a kit
// CCallLog (name, arguments, calling thread, process-wide order), so its calls
// order against the stand-in frame's. A test may add an action that runs after
// each recording, on the calling thread and inside the call: to forward the
// call, to hold the caller, or to look at the caller while it is called.
//
//   class FakeThing : public IThing, public CallRecorder
//   {
//       void Changed(bool on) override { Record("IThing::Changed", {Flag(on)}); }
//   };
#pragma once

#include "host/CallLog.h"

#include "platform/com/Bstr.h"

#include <functional>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

/// Thread-safe: calls may be recorded on any thread while the test reads the log.
class CallRecorder
{
public:
    CCallLog& Log() noexcept { return m_log; }
    const CCallLog& Log() const noexcept { return m_log; }
    /// Runs `action` after every recorded call; empty: none. Set it while no call runs.
    void SetOnCall(std::function<void(const CCall&)> action)
    {
        std::lock_guard lock(m_lock);
        m_onCall = std::move(action);
    }

protected:
    CallRecorder() = default;
    ~CallRecorder() = default;
    CallRecorder(const CallRecorder&) = delete;
    CallRecorder& operator=(const CallRecorder&) = delete;

    /// A text argument (a null text stays null).
    static CCallArgument Text(const _bstr_t& text) { return CCallArgument::Text(text.GetBSTR()); }
    /// A truth value as the number 1 or 0.
    static CCallArgument Flag(bool value) { return CCallArgument::Number(value ? 1 : 0); }

    void Record(std::string_view name, std::vector<CCallArgument> arguments)
    {
        const CCall call = m_log.Record(name, std::move(arguments));
        std::function<void(const CCall&)> action;
        {
            std::lock_guard lock(m_lock);
            action = m_onCall;
        }
        if (action)
            action(call);
    }

private:
    CCallLog m_log;
    std::mutex m_lock;
    std::function<void(const CCall&)> m_onCall; // guarded by m_lock
};
