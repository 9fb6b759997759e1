// CCallScript: how a stand-in object of the test kit answers its methods.
//
// Per method ("Interface::Method") a script holds a queue of answers, used once
// each in order, then a default answer, and an optional action. An answer is an
// HRESULT and the out values of the method (a VARIANT_BOOL and a text, each
// used by the methods that have one). A method without a queued answer or a
// default gives its object's own answer (requests VARIANT_TRUE, events S_OK).
// The action runs with the recorded call, inside the call on the object's
// thread or posted to that thread (after the call has returned). Scripts may be
// changed on any thread. A script knows the methods its object answers:
// scripting any other (a misspelt name, another object's method) throws
// std::invalid_argument naming it, so the mistake fails the test at once.
//
//   frame->Script().Queue("IFdtContainer::LockDataSet", {.flag = VARIANT_FALSE});   // first lock refused
//   frame->Script().SetDefault("IFdtDialog::UserDialog", {.text = u"<answer/>"});
//   frame->Script().SetAction("IFdtActiveX::CloseActiveXControlRequest",
//                             [&](const CCall& call) { ... }, ActionTiming::Posted);
#pragma once

#include "host/CallLog.h"

#include "platform/com/ComTypes.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

/// The answer of one call.
struct CAnswer
{
    HRESULT hr = S_OK;
    /// The out VARIANT_BOOL of methods that have one.
    VARIANT_BOOL flag = VARIANT_TRUE;
    /// The out text of methods that have one; nullopt answers a null BSTR.
    std::optional<std::u16string> text = std::nullopt;
};

enum class ActionTiming
{
    InsideCall, // before the call returns, on the object's thread
    Posted,     // posted to the object's thread, after the call has returned
};

using CallAction = std::function<void(const CCall& call)>;

class CCallScript
{
public:
    /// `methods` ("Interface::Method", kept for the script's lifetime) are those the
    /// object answers.
    explicit CCallScript(std::span<const std::string_view> methods) : m_answered(methods) {}
    CCallScript(const CCallScript&) = delete;
    CCallScript& operator=(const CCallScript&) = delete;

    /// True when the object answers `method`.
    bool Answers(std::string_view method) const;

    /// Adds an answer that the next call of `method` without an earlier queued answer uses.
    void Queue(std::string_view method, CAnswer answer);
    /// The answer of `method` once its queue is empty.
    void SetDefault(std::string_view method, CAnswer answer);
    /// Runs `action` at every call of `method` (replacing an earlier action).
    void SetAction(std::string_view method, CallAction action, ActionTiming timing = ActionTiming::InsideCall);
    void ClearAction(std::string_view method);
    /// Forgets every queued answer, default and action.
    void Reset();

    /// What one call of `method` does: its scripted answer (none when neither a queued
    /// answer nor a default exists) and its action.
    struct Step
    {
        std::optional<CAnswer> answer;
        CallAction action;
        ActionTiming timing = ActionTiming::InsideCall;
    };
    /// Takes the next step of `method` (used by the kit's objects).
    Step Next(std::string_view method);

private:
    struct MethodScript
    {
        std::deque<CAnswer> queued;
        std::optional<CAnswer> fallback;
        CallAction action;
        ActionTiming timing = ActionTiming::InsideCall;
    };

    /// Throws std::invalid_argument naming `method` when the object does not answer it.
    void RequireAnswered(std::string_view method) const;

    const std::span<const std::string_view> m_answered;
    std::mutex m_lock;
    std::map<std::string, MethodScript, std::less<>> m_methods; // guarded by m_lock
};
