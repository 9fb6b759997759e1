// State observers of the tests: one that records every pass it sees (from any
// thread) and one that throws.
//
//   RecordingObserver recorder;
//   tracker->Register(DTMState::Online, &recorder);
//   ... change ...
//   EXPECT_EQ(recorder.Passes(), (std::vector<Pass>{{DTMState::Up, DTMState::Online, u""}}));
#pragma once

#include "framework/dtmbase/IStateObserver.h"
#include "framework/foundation/AutoLock.h"

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

/// The arguments of one OnStateChanged call.
struct Pass
{
    DTMState previous;
    DTMState current;
    std::u16string communicationError;

    bool operator==(const Pass&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Pass& pass)
{
    return out << "{" << static_cast<int>(pass.previous) << " -> " << static_cast<int>(pass.current) << ", "
               << pass.communicationError.size() << " code units}";
}

/// Records each pass; an optional action runs inside the call after recording.
class RecordingObserver : public IStateObserver
{
public:
    explicit RecordingObserver(std::function<void()> action = {}) : m_action(std::move(action))
    {
        InitializeCriticalSection(&m_cs);
    }
    ~RecordingObserver() override { DeleteCriticalSection(&m_cs); }

    void OnStateChanged(DTMState previous, DTMState current, const _bstr_t& communicationError) override
    {
        {
            CAutoLock lock(&m_cs);
            m_passes.push_back(Pass{previous, current, std::u16string(communicationError.view())});
        }
        if (m_action)
            m_action();
    }

    std::vector<Pass> Passes()
    {
        CAutoLock lock(&m_cs);
        return m_passes;
    }

private:
    std::function<void()> m_action;
    CRITICAL_SECTION m_cs;
    std::vector<Pass> m_passes; // guarded by m_cs
};

class ThrowingObserver : public IStateObserver
{
public:
    void OnStateChanged(DTMState, DTMState, const _bstr_t&) override { throw std::runtime_error("observer failed"); }
};
