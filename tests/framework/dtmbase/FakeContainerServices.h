// FakeContainerServices: an IContainerServices that records every request and
// answers as the test scripts it.
//
// Each call is recorded (CallRecorder) under "IContainerServices::<operation>",
// with its text arguments in order and truth values as the numbers 1 and 0.
// The operations that answer a truth value take, in this order, the next
// queued answer of the operation, its answer function, or its default answer
// (true at first, as a frame that grants every request). The others answer
// null or empty texts and change no list.
//
//   FakeContainerServices container;
//   container.QueueAnswer("LockDataSet", false);                 // the first lock is refused
//   container.SetAnswerFunction("UnlockDataSet", [&] { return Forward(); });
//   container.Log().Calls("IContainerServices::LockDataSet").size();
#pragma once

#include "framework/dtmbase/IContainerServices.h"

#include "tests/framework/dtmbase/CallRecorder.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// Any thread may call the requests, read the log and change the answers.
class FakeContainerServices : public IContainerServices, public CallRecorder
{
public:
    /// `operation` without the interface name, such as "LockDataSet".
    void QueueAnswer(std::string_view operation, bool answer)
    {
        std::lock_guard lock(m_lock);
        m_answers[std::string(operation)].queued.push_back(answer);
    }
    void SetDefaultAnswer(std::string_view operation, bool answer)
    {
        std::lock_guard lock(m_lock);
        m_answers[std::string(operation)].fallback = answer;
    }
    /// Answers `operation` by calling `function` (on the calling thread, after the
    /// call was recorded) once its queue is empty; an empty function removes it.
    void SetAnswerFunction(std::string_view operation, std::function<bool()> function)
    {
        std::lock_guard lock(m_lock);
        m_answers[std::string(operation)].function = std::move(function);
    }

    bool OpenActiveXRequest(const _bstr_t& functionCallDocument) override
    {
        return Answer("OpenActiveXRequest", {Text(functionCallDocument)});
    }
    bool CloseActiveXRequest(const _bstr_t& invokeId, bool decouple) override
    {
        return Answer("CloseActiveXRequest", {Text(invokeId), Flag(decouple)});
    }
    bool LockDataSet() override { return Answer("LockDataSet", {}); }
    bool UnlockDataSet() override { return Answer("UnlockDataSet", {}); }
    IUnknownPtr GetDTMForSystemTag(const _bstr_t& systemTag) override
    {
        Record("GetDTMForSystemTag", {Text(systemTag)});
        return nullptr;
    }
    bool ReleaseDTMForSystemTag(const _bstr_t& systemTag) override
    {
        return Answer("ReleaseDTMForSystemTag", {Text(systemTag)});
    }
    bool IsProtocolRequired(const _bstr_t& systemTag, const _bstr_t& protocolId) override
    {
        return Answer("IsProtocolRequired", {Text(systemTag), Text(protocolId)});
    }
    void GetLinkedDTMs(const _bstr_t& parentSystemTag, const _bstr_t& channelPath,
                       std::vector<_bstr_t>& /*systemTags*/) override
    {
        Record("GetLinkedDTMs", {Text(parentSystemTag), Text(channelPath)});
    }
    _bstr_t UserDialog(const _bstr_t& userMessageDocument) override
    {
        Record("UserDialog", {Text(userMessageDocument)});
        return _bstr_t();
    }
    IFdtContainerPtr GetFdtContainer() override
    {
        Record("GetFdtContainer", {});
        return nullptr;
    }
    void GetChildren(const _bstr_t& channelName, std::vector<_bstr_t>& /*systemTags*/) override
    {
        Record("GetChildren", {Text(channelName)});
    }
    void DeleteChild(const _bstr_t& channelName, const _bstr_t& childSystemTag) override
    {
        Record("DeleteChild", {Text(channelName), Text(childSystemTag)});
    }
    _bstr_t CreateChild(const _bstr_t& channelName, const _bstr_t& creationDocument) override
    {
        Record("CreateChild", {Text(channelName), Text(creationDocument)});
        return _bstr_t();
    }

private:
    struct Answers
    {
        std::deque<bool> queued;
        std::function<bool()> function;
        bool fallback = true;
    };

    void Record(std::string_view operation, std::vector<CCallArgument> arguments)
    {
        CallRecorder::Record(std::string("IContainerServices::") + std::string(operation), std::move(arguments));
    }

    bool Answer(std::string_view operation, std::vector<CCallArgument> arguments)
    {
        Record(operation, std::move(arguments));
        std::function<bool()> function;
        {
            std::lock_guard lock(m_lock);
            Answers& answers = m_answers[std::string(operation)];
            if (!answers.queued.empty())
            {
                const bool answer = answers.queued.front();
                answers.queued.pop_front();
                return answer;
            }
            if (!answers.function)
                return answers.fallback;
            function = answers.function;
        }
        return function();
    }

    std::mutex m_lock;
    std::map<std::string, Answers> m_answers; // guarded by m_lock
};
