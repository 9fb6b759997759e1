// FakeDTMStatus: an IDTMStatus whose values the test sets directly.
//
// The state is stored as given (no transition table, no observers), the FDT
// version and the tag are plain values, every setter stores its value, and
// the condition checks pass unless the test makes them refuse with 525. For
// code that only reads an instance's status: tag filters, extenders, the
// communication code.
//
//   FakeDTMStatus status;
//   status.SetTag(u"PT-101");
//   status.SetState(DTMState::Online, false, u"");
//   CFdtVersionExtender_1_2_1 extender(&status);
#pragma once

#include "framework/dtmbase/IDTMStatus.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/ErrorCode.h"

#include <atomic>

/// One thread sets the values; the state may be read on any thread.
class FakeDTMStatus : public IDTMStatus
{
public:
    void SetState(DTMState state, bool /*force*/, const _bstr_t& /*communicationError*/) override
    {
        m_state.store(state);
    }
    void SetDataSetState(LONG dataSetState) override { m_dataSetState = dataSetState; }
    void SetIsCommunicating(bool communicating) override { m_communicating = communicating; }
    DTMState GetState() override { return m_state.load(); }
    LONG GetDataSetState() override { return m_dataSetState; }
    bool VerifyCondition(OutgoingCondition /*condition*/) override { return Verify(); }
    bool VerifyCondition(IncomingCondition /*condition*/) override { return Verify(); }
    bool IsBusy() override { return m_busy; }
    void SetBusy(bool busy) override { m_busy = busy; }
    _bstr_t GetTag() override { return m_tag; }
    _bstr_t GetSystemTag() override { return m_systemTag; }
    _bstr_t GetVersionInfo() override { return m_versionInfo; }
    bool IsPrivateDialogEnabled() override { return m_privateDialog; }
    void CanOpenPrivateDialog(bool enabled) override { m_privateDialog = enabled; }
    LONG GetFdtVersion() override { return m_fdtVersion; }
    _bstr_t GetAuxiliaryText() override { return m_auxiliaryText; }
    bool SetAuxiliaryText(const _bstr_t& text) override
    {
        m_auxiliaryText = text;
        return false;
    }
    void SetIsModifiedInDevice(bool modified) override { m_modifiedInDevice = modified; }
    bool GetIsModifiedInDevice() override { return m_modifiedInDevice; }
    _bstr_t GetLanguage() override { return m_language; }

    // Values only a test sets.
    void SetTag(const _bstr_t& tag) { m_tag = tag; }
    void SetSystemTag(const _bstr_t& tag) { m_systemTag = tag; }
    void SetFdtVersion(LONG version) { m_fdtVersion = version; }
    void SetLanguage(const _bstr_t& language) { m_language = language; }
    void SetVersionInfo(const _bstr_t& info) { m_versionInfo = info; }
    /// When false, both VerifyCondition overloads throw 525 with empty details.
    void SetConditionsAllowed(bool allowed) { m_conditionsAllowed = allowed; }

private:
    bool Verify() const
    {
        if (!m_conditionsAllowed)
            throw CBaseException(DTM_LOCATION(u"FakeDTMStatus::VerifyCondition"), ERR_REJECTED_BY_STATE_MACHINE, u"");
        return true;
    }

    std::atomic<DTMState> m_state{DTMState::Up};
    LONG m_dataSetState = 0;
    LONG m_fdtVersion = 0;
    bool m_communicating = false;
    bool m_busy = false;
    bool m_privateDialog = false;
    bool m_modifiedInDevice = false;
    bool m_conditionsAllowed = true;
    _bstr_t m_tag = u"_tag_not_available";
    _bstr_t m_systemTag;
    _bstr_t m_versionInfo;
    _bstr_t m_auxiliaryText;
    _bstr_t m_language;
};
