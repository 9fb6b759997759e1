// FakeDTMBaseCallback: an IDTMBaseCallback that records every hook and answers
// as the test sets it.
//
// Each call is recorded (CallRecorder) under "IDTMBaseCallback::<hook>", texts
// as texts, numbers and events as numbers, truth values as 1 and 0 (a device
// type is recorded without arguments). Device types are accepted until the test
// refuses them; OnLibraryNotification can be made to throw; OnInvokeFunction
// answers, reports handled and throws as the test sets it. The other hooks
// answer as the DTM base's defaults do. A test that needs the device's work in
// a hook (registering persistent objects in OnDeviceTypeAccepted) adds it with
// SetOnCall.
//
//   FakeDTMBaseCallback owner;
//   owner.SetOnCall([&](const CCall& call) {
//       if (call.Name() == "IDTMBaseCallback::OnDeviceTypeAccepted") manager.AddPersistentObject(&tag);
//   });
//   EXPECT_EQ(owner.LibraryEvents(), (std::vector<LONG>{2, 3}));
#pragma once

#include "framework/dtmbase/IDTMBaseCallback.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/ErrorCode.h"

#include "tests/framework/dtmbase/CallRecorder.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// Any thread may call the hooks, read the log and change the answers.
class FakeDTMBaseCallback : public IDTMBaseCallback, public CallRecorder
{
public:
    void SetDeviceTypeSupported(bool supported) { m_supported = supported; }
    /// When set, OnLibraryNotification throws std::runtime_error after recording.
    void SetLibraryNotificationThrows(bool throws) { m_notificationThrows = throws; }
    /// OnInvokeFunction answers `result` and sets `handled` (false and false at first);
    /// with `throws` it then throws CBaseException 531 "hook failed".
    void SetInvokeFunctionAnswer(bool result, bool handled, bool throws)
    {
        m_invokeResult = result;
        m_invokeHandled = handled;
        m_invokeThrows = throws;
    }
    /// The OnLibraryNotification events so far, in order.
    std::vector<LONG> LibraryEvents() const
    {
        std::vector<LONG> events;
        for (const CCall& call : Log().Calls("IDTMBaseCallback::OnLibraryNotification"))
            events.push_back(call.Number(0));
        return events;
    }
    size_t DeviceTypeAcceptedCount() const { return Log().Calls("IDTMBaseCallback::OnDeviceTypeAccepted").size(); }

    void OnSetLanguage(const _bstr_t& languageId) override { Record("OnSetLanguage", {Text(languageId)}); }
    bool IsDeviceTypeSupported(const CDeviceType& /*deviceType*/) override
    {
        Record("IsDeviceTypeSupported", {});
        return m_supported;
    }
    _bstr_t GetVersionInfo() override
    {
        Record("GetVersionInfo", {});
        return _bstr_t(u"");
    }
    void FillInformationDocument(CDTMInformationDocument* /*document*/) override
    {
        Record("FillInformationDocument", {});
    }
    _bstr_t GetInformationXML() override
    {
        Record("GetInformationXML", {});
        return _bstr_t(u"");
    }
    CLSID GetClassID() override
    {
        Record("GetClassID", {});
        return CLSID{};
    }
    void ConfigureLogger() override { Record("ConfigureLogger", {}); }
    void OnDeviceTypeAccepted(const CDeviceType& /*deviceType*/) override { Record("OnDeviceTypeAccepted", {}); }
    _bstr_t GetTag() override
    {
        Record("GetTag", {});
        return _bstr_t(u"_tag_not_available");
    }
    bool OnSetCommunication() override { return Answer("OnSetCommunication", {}, true); }
    bool OnPrepareToReleaseCommunication(bool& /*signalsLater*/) override
    {
        return Answer("OnPrepareToReleaseCommunication", {}, true);
    }
    bool OnReleaseCommunication() override { return Answer("OnReleaseCommunication", {}, true); }
    bool OnPrepareToRelease() override { return Answer("OnPrepareToRelease", {}, true); }
    bool OnPrepareToDelete() override { return Answer("OnPrepareToDelete", {}, true); }
    bool OnInvokeFunction(LONG functionId, const _bstr_t& invokeId, _bstr_t& /*result*/, bool& handled) override
    {
        Record("OnInvokeFunction", {CCallArgument::Number(functionId), Text(invokeId)});
        handled = m_invokeHandled;
        if (m_invokeThrows)
            throw CBaseException(DTM_LOCATION(u"FakeDTMBaseCallback::OnInvokeFunction"), ERR_NOT_SUPPORTED,
                                 u"hook failed");
        return m_invokeResult;
    }
    void FillParameterDocument(CDTMParameterDocument* /*document*/) override { Record("FillParameterDocument", {}); }
    bool SetParameters(CDTMParameterDocument* /*document*/) override { return Answer("SetParameters", {}, false); }
    void Hook18(const _bstr_t& first, const _bstr_t& second, const _bstr_t& third) override
    {
        Record("Hook18", {Text(first), Text(second), Text(third)});
    }
    void OnLibraryNotification(LibraryNotification event) override
    {
        Record("OnLibraryNotification", {CCallArgument::Number(static_cast<LONG>(event))});
        if (m_notificationThrows)
            throw std::runtime_error("FakeDTMBaseCallback::OnLibraryNotification");
    }
    void UpdateFunctionsDocument(IXMLDOMDocument2Ptr /*document*/, FdtOperationPhase phase) override
    {
        Record("UpdateFunctionsDocument", {CCallArgument::Number(static_cast<LONG>(phase))});
    }
    void GetItem(const _bstr_t& name, VARIANT& /*value*/) override { Record("GetItem", {Text(name)}); }
    bool SetItem(const _bstr_t& name, const VARIANT& value) override
    {
        return Answer("SetItem", {Text(name), CCallArgument::Variant(value)}, true);
    }
    void OnChildParameterChanged(const _bstr_t& systemTag) override
    {
        Record("OnChildParameterChanged", {Text(systemTag)});
    }
    bool Hook24(const _bstr_t& argument) override { return Answer("Hook24", {Text(argument)}, true); }
    bool Hook25(const _bstr_t& argument) override { return Answer("Hook25", {Text(argument)}, true); }
    _bstr_t Hook26(const _bstr_t& first, const _bstr_t& second) override
    {
        Record("Hook26", {Text(first), Text(second)});
        return _bstr_t(u"");
    }

private:
    void Record(std::string_view hook, std::vector<CCallArgument> arguments)
    {
        CallRecorder::Record(std::string("IDTMBaseCallback::") + std::string(hook), std::move(arguments));
    }
    bool Answer(std::string_view hook, std::vector<CCallArgument> arguments, bool answer)
    {
        Record(hook, std::move(arguments));
        return answer;
    }

    std::atomic<bool> m_supported{true};
    std::atomic<bool> m_notificationThrows{false};
    std::atomic<bool> m_invokeResult{false};
    std::atomic<bool> m_invokeHandled{false};
    std::atomic<bool> m_invokeThrows{false};
};
