// FakeDTMNotification: an IDTMNotification that records every notice.
//
// Each call is recorded (CallRecorder) under "IDTMNotification::<operation>",
// with its arguments in order: texts as texts, truth values as the numbers 1
// and 0, numbers as numbers. The two answering notices answer what the test
// set (false at first).
//
//   FakeDTMNotification notification;
//   ticker->Initialize(&notification, nullptr, true);
//   notification.Log().WaitForCalls("IDTMNotification::SignalProgress", 3);
//   const std::vector<ProgressReport> reports = notification.ProgressReports();
#pragma once

#include "framework/dtmbase/IDTMNotification.h"

#include "tests/framework/dtmbase/CallRecorder.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

/// One SignalProgress call.
struct ProgressReport
{
    std::u16string title;
    // The notice delivers a SHORT, which is widened when it is recorded, so LONG holds the logged
    // number without narrowing it back.
    LONG percent;
    bool show;
    // Compares title, percent and show together, so a test can match a whole vector of reports
    // with one EXPECT_EQ.
    friend bool operator==(const ProgressReport&, const ProgressReport&) = default;
};

/// Any thread may call the notices, read the log and change the answers.
class FakeDTMNotification : public IDTMNotification, public CallRecorder
{
public:
    void SetSaveRequestAnswer(bool answer)
    {
        // The test may change the answer while a notice on another thread is reading it; both
        // sides take m_lock.
        std::lock_guard lock(m_lock);
        m_saveRequestAnswer = answer;
    }
    void SetAuditTrailTransactionAnswer(bool answer)
    {
        std::lock_guard lock(m_lock);
        m_auditTrailAnswer = answer;
    }
    /// The SignalProgress calls so far, in order.
    std::vector<ProgressReport> ProgressReports() const
    {
        // Rebuilt from the log on every call and not stored, so clearing the log also empties this
        // list. The positions 0, 1 and 2 depend on the argument order in SignalProgress: a notice
        // (u"Busy", 40, true) is logged as Busy, 40, 1 and comes back as {u"Busy", 40, true}.
        std::vector<ProgressReport> reports;
        for (const CCall& call : Log().Calls("IDTMNotification::SignalProgress"))
            reports.push_back({call.Text(0), call.Number(1), call.Number(2) != 0});
        return reports;
    }

    void SignalParameterChanged() override { Record("SignalParameterChanged", {}); }
    bool SignalSaveRequest() override
    {
        // Recorded before the lock is taken. m_lock is not recursive, so holding it here would
        // block any code that runs during recording and sets the answer on the same thread.
        Record("SignalSaveRequest", {});
        std::lock_guard lock(m_lock);
        return m_saveRequestAnswer;
    }
    void SignalFunctionChanged() override { Record("SignalFunctionChanged", {}); }
    void SignalFunctionFinished(_bstr_t invokeId, bool success) override
    {
        Record("SignalFunctionFinished", {Text(invokeId), Flag(success)});
    }
    // The override has to match the spelling in IDTMNotification, and the log name repeats it, so
    // a lookup must use "SingalApplicationClosed" as well.
    void SingalApplicationClosed(_bstr_t invokeId) override { Record("SingalApplicationClosed", {Text(invokeId)}); }
    void SignalPreparedToRelease() override { Record("SignalPreparedToRelease", {}); }
    void SignalScanResponse(_bstr_t invokeId, _bstr_t response) override
    {
        Record("SignalScanResponse", {Text(invokeId), Text(response)});
    }
    void SignalError(_bstr_t message) override { Record("SignalError", {Text(message)}); }
    void SignalOnlineStateChanged(bool online) override { Record("SignalOnlineStateChanged", {Flag(online)}); }
    void SignalPreparedToReleaseCommunication() override { Record("SignalPreparedToReleaseCommunication", {}); }
    void SignalProgress(const _bstr_t& title, SHORT percent, bool show) override
    {
        // ProgressReports reads these three arguments by position; change the order in both places
        // or in neither.
        Record("SignalProgress", {Text(title), CCallArgument::Number(percent), Flag(show)});
    }
    void SignalUploadFinished(const _bstr_t& invokeId, bool success) override
    {
        Record("SignalUploadFinished", {Text(invokeId), Flag(success)});
    }
    void SignalDownloadFinished(const _bstr_t& invokeId, bool success) override
    {
        Record("SignalDownloadFinished", {Text(invokeId), Flag(success)});
    }
    void SignalPrint(LONG functionId, bool checkPrintable) override
    {
        Record("SignalPrint", {CCallArgument::Number(functionId), Flag(checkPrintable)});
    }
    bool SignalAuditTrailTransaction(bool start) override
    {
        // The same answer serves the start and the end of a transaction; the recorded flag tells
        // them apart, 1 for start and 0 for end.
        Record("SignalAuditTrailTransaction", {Flag(start)});
        std::lock_guard lock(m_lock);
        return m_auditTrailAnswer;
    }
    void SignalAuditTrailEvent(const _bstr_t& document) override { Record("SignalAuditTrailEvent", {Text(document)}); }
    void SignalViewEvent1(const _bstr_t& first, const _bstr_t& second) override
    {
        Record("SignalViewEvent1", {Text(first), Text(second)});
    }
    void SignalViewEvent2(const _bstr_t& first, const _bstr_t& second) override
    {
        Record("SignalViewEvent2", {Text(first), Text(second)});
    }
    void SignalViewEvent3(const _bstr_t& first, const _bstr_t& second) override
    {
        Record("SignalViewEvent3", {Text(first), Text(second)});
    }

private:
    // Hides the base's Record, so the notices pass just the operation's name and the interface
    // prefix is added in one place.
    void Record(std::string_view operation, std::vector<CCallArgument> arguments)
    {
        // The qualified call reaches the base; unqualified, the name would resolve to this class.
        // The string_view is turned into a string first because the two cannot be joined with +
        // directly.
        CallRecorder::Record(std::string("IDTMNotification::") + std::string(operation), std::move(arguments));
    }

    mutable std::mutex m_lock;
    bool m_saveRequestAnswer = false; // guarded by m_lock
    bool m_auditTrailAnswer = false;  // guarded by m_lock
};
