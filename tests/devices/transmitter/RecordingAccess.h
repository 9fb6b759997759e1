// Doubles of the request dispatcher's partners: an access object with every
// operation name of the transmitter's tables that records each call (its name,
// tag, address and attributes) and then does what the test set (complete with a
// reason and an answer, throw, block), and a request site that records the
// notifications. Both note whether the device lock was held by the calling
// thread at each step, seen from another thread.
//
//   CRecordingAccess access;
//   CRecordingSite site;
//   RequestDispatch::Run(lock, TransmitterReadOperations<CRecordingAccess>(), access, site, request);
//   EXPECT_EQ(access.Calls().at(0).operation, "ReadWorkingRange");
//   EXPECT_EQ(site.Notices(), (std::vector<Notice>{{600, u"ReadWorkingRange"}}));
#pragma once

#include "devices/transmitter/RequestDispatch.h"

#include "platform/com/Bstr.h"
#include "platform/win32/CriticalSection.h"

#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

/// True when a thread other than the caller holds `lock` now.
inline bool HeldByAnotherThread(CRITICAL_SECTION& lock)
{
    bool entered = false;
    std::thread probe([&] {
        entered = TryEnterCriticalSection(&lock) != FALSE;
        if (entered)
            LeaveCriticalSection(&lock);
    });
    probe.join();
    return !entered;
}

/// One recorded operation call.
struct RecordedCall
{
    std::string operation;
    std::u16string tag;
    BYTE address = 0;
    std::vector<std::u16string> attributes;
    bool lockHeld = false;
};

/// One notification of the controls.
struct Notice
{
    LONG reason = 0;
    std::u16string text;
    bool operator==(const Notice&) const = default;
};

inline void PrintTo(const Notice& notice, std::ostream* out)
{
    *out << "{" << notice.reason << ", \"" << std::string(notice.text.begin(), notice.text.end()) << "\"}";
}

class CRecordingAccess
{
public:
    /// What a call does after it was recorded; by default it completes with the
    /// reason 1 and its operation's name as answer.
    using Behaviour = std::function<void(const std::string& operation, LONG& reason, _bstr_t& answer)>;

    /// `lock`: the lock the calls are checked against (may be null).
    explicit CRecordingAccess(CRITICAL_SECTION* lock = nullptr) : m_lock(lock) {}

    void SetBehaviour(Behaviour behaviour)
    {
        std::lock_guard guard(m_guard);
        m_behaviour = std::move(behaviour);
    }
    std::vector<RecordedCall> Calls() const
    {
        std::lock_guard guard(m_guard);
        return m_calls;
    }

    using A = const _bstr_t&;
#define DTM_RECORDED(name, parameters, ...)                                                                            \
    int name(_bstr_t t, BYTE a, LONG& r, _bstr_t& s parameters)                                                        \
    {                                                                                                                  \
        return Record(#name, t, a, r, s, {__VA_ARGS__});                                                               \
    }
#define DTM_A1 , A a1
#define DTM_A2 DTM_A1, A a2
#define DTM_A4 DTM_A2, A a3, A a4
#define DTM_A5 DTM_A4, A a5
#define DTM_A6 DTM_A5, A a6
#define DTM_A11 DTM_A6, A a7, A a8, A a9, A a10, A a11
    DTM_RECORDED(ReadInformation, )
    DTM_RECORDED(ReadHartInformation, )
    DTM_RECORDED(ReadSensorInformation, )
    DTM_RECORDED(ReadSensorConfiguration, )
    DTM_RECORDED(ReadCallendarVanDusen, )
    DTM_RECORDED(ReadWorkingRange, )
    DTM_RECORDED(ReadTable, )
    DTM_RECORDED(ReadDisplay, )
    DTM_RECORDED(ReadOutputRelay, )
    DTM_RECORDED(ReadDeviceIdAndWriteProtect, )
    DTM_RECORDED(ReadDiagnosis, )
    DTM_RECORDED(ReadObserve, )
    DTM_RECORDED(ReadChangeCounters, )
    DTM_RECORDED(ReadTemperature, )
    DTM_RECORDED(ReadCalTemperature, )
    DTM_RECORDED(ReadCurrent, )
    DTM_RECORDED(ReadMaxMin, )
    DTM_RECORDED(ReadHartConfiguration, )
    DTM_RECORDED(WriteInformation, DTM_A6, a1, a2, a3, a4, a5, a6)
    DTM_RECORDED(WriteSensorConfiguration, DTM_A4, a1, a2, a3, a4)
    DTM_RECORDED(WriteCallendarVanDusen, DTM_A4, a1, a2, a3, a4)
    DTM_RECORDED(WriteWorkingRange, DTM_A5, a1, a2, a3, a4, a5)
    DTM_RECORDED(WriteTable, DTM_A11, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11)
    DTM_RECORDED(WriteDisplay, DTM_A2, a1, a2)
    DTM_RECORDED(WriteOutputRelay, DTM_A6, a1, a2, a3, a4, a5, a6)
    DTM_RECORDED(SetWriteProtect, DTM_A1, a1)
    DTM_RECORDED(ResetChangeCounters, )
    DTM_RECORDED(SetUpperRangeWithReference, )
    DTM_RECORDED(SetLowerRangeWithReference, )
    DTM_RECORDED(TrimSensorHighPoint, DTM_A2, a1, a2)
    DTM_RECORDED(TrimSensorLowPoint, DTM_A2, a1, a2)
    DTM_RECORDED(TrimTemperature, DTM_A2, a1, a2)
    DTM_RECORDED(SetFixedCurrent, DTM_A1, a1)
    DTM_RECORDED(TrimCurrentZero, DTM_A1, a1)
    DTM_RECORDED(TrimCurrentGain, DTM_A1, a1)
    DTM_RECORDED(ResetDevice, )
    DTM_RECORDED(RestoreFactoryTrim, )
    DTM_RECORDED(WritePvUnit, DTM_A1, a1)
    DTM_RECORDED(WriteHartConfiguration, DTM_A4, a1, a2, a3, a4)
#undef DTM_A11
#undef DTM_A6
#undef DTM_A5
#undef DTM_A4
#undef DTM_A2
#undef DTM_A1
#undef DTM_RECORDED

private:
    int Record(const char* operation, const _bstr_t& tag, BYTE address, LONG& reason, _bstr_t& answer,
               std::initializer_list<_bstr_t> attributes)
    {
        RecordedCall call{operation, std::u16string(tag.view()), address, {}, m_lock && HeldByAnotherThread(*m_lock)};
        for (const _bstr_t& attribute : attributes)
            call.attributes.emplace_back(attribute.view());
        Behaviour behaviour;
        {
            std::lock_guard guard(m_guard);
            m_calls.push_back(call);
            behaviour = m_behaviour;
        }
        if (behaviour)
        {
            behaviour(call.operation, reason, answer);
        }
        else
        {
            reason = 1;
            answer = _bstr_t(operation);
        }
        return 0;
    }

    CRITICAL_SECTION* m_lock;
    mutable std::mutex m_guard;
    std::vector<RecordedCall> m_calls; // guarded by m_guard
    Behaviour m_behaviour;             // guarded by m_guard
};

/// The device class's side: a fixed tag and address, the notifications kept.
class CRecordingSite : public IRequestSite
{
public:
    explicit CRecordingSite(CRITICAL_SECTION* lock = nullptr) : m_lock(lock) {}

    _bstr_t RequestTag() override
    {
        Note(m_tagUnderLock);
        return _bstr_t(u"TT-101");
    }
    BYTE RequestAddress() override { return 7; }
    void NotifyControls(LONG reason, const _bstr_t& answer) override
    {
        const bool held = m_lock && HeldByAnotherThread(*m_lock);
        std::function<void()> hook;
        {
            std::lock_guard guard(m_guard);
            m_notices.push_back({reason, std::u16string(answer.view())});
            m_noticesUnderLock = m_noticesUnderLock && held;
            hook = m_onNotice;
        }
        if (hook)
            hook();
    }

    /// Runs after every notification (on the request thread).
    void SetOnNotice(std::function<void()> hook)
    {
        std::lock_guard guard(m_guard);
        m_onNotice = std::move(hook);
    }
    std::vector<Notice> Notices() const
    {
        std::lock_guard guard(m_guard);
        return m_notices;
    }
    /// Whether every tag and every notification came with the lock held.
    bool AlwaysUnderLock() const
    {
        std::lock_guard guard(m_guard);
        return m_tagUnderLock && m_noticesUnderLock;
    }

private:
    void Note(bool& flag)
    {
        const bool held = m_lock && HeldByAnotherThread(*m_lock);
        std::lock_guard guard(m_guard);
        flag = flag && held;
    }

    CRITICAL_SECTION* m_lock;
    mutable std::mutex m_guard;
    std::vector<Notice> m_notices;    // guarded by m_guard
    std::function<void()> m_onNotice; // guarded by m_guard
    bool m_tagUnderLock = true;       // guarded by m_guard
    bool m_noticesUnderLock = true;   // guarded by m_guard
};
