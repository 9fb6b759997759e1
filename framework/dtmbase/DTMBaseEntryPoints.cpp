// The DTM base's FDT entry points of IDtm and IPersistStreamInit, each on the
// entry pattern, and the information document.
#include "framework/dtmbase/DTMBase.h"

#include "framework/documents/DTMInformationDocumentImpl.h"
#include "framework/documents/DeviceType.h"
#include "framework/documents/XMLTagFilter.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/Conversions.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/Logger.h"
#include "framework/foundation/XMLLoader.h"

#include "platform/com/ComPtr.h"
#include "platform/com/Stream.h"

namespace {

/// A counted copy of a text the frame passed.
_bstr_t Copy(BSTR text)
{
    // The true asks for a copy instead of attaching to the string. The BSTR still belongs to the
    // caller, and an attached one would be freed a second time when the _bstr_t goes away.
    return _bstr_t(text, true);
}

} // namespace

// ---------------------------------------------------------------------------
// IDtm

HRESULT CDTMBase::_Environment(BSTR systemTag, IFdtContainer* container, VARIANT_BOOL* result)
{
    // Held for the call only: from now on the framework reaches the container through the table.
    const IFdtContainerPtr held(container);
    // The state changes in the last step, so an exception from LoadXMLSchemas skips it. The system
    // tag and the container go in first and are already stored by then.
    return RunEntry(DTM_HANDLER_LOCATION(u"CDTMBase::_Environment"), result, IncomingCondition::IDtm_Environment, [&] {
        CDTMBaseImpl& impl = Framework(u"CDTMBase::_Environment");
        impl.SetSystemTag(Copy(systemTag));
        impl.SetContainer(held);
        LoadXMLSchemas();
        // An instance that came through the parameterless _InitNew is in NewCreated and moves to
        // NewEnabled, where the device type is still to be given. One restored by _Load is in
        // ExistingCreated and goes straight to Running.
        SetState(GetState() == DTMState::NewCreated ? DTMState::NewEnabled : DTMState::Running, false, _bstr_t(u""));
        return true;
    });
}

// Not to be confused with the parameterless overload further down, which belongs to
// IPersistStreamInit. This one takes the device type, and its target state is handed to RunEntry
// instead of being set in the lambda.
HRESULT CDTMBase::_InitNew(BSTR deviceTypeDocument, VARIANT_BOOL* result)
{
    return RunEntry(
        DTM_HANDLER_LOCATION(u"CDTMBase::_InitNew"), result, IncomingCondition::IDtm_InitNew,
        [&] {
            // Kept in a local because it is needed twice: to build the device type, and as the
            // detail of the log entry when that type is refused.
            const _bstr_t document = Copy(deviceTypeDocument);
            const CDeviceType deviceType(document, this);
            if (IsDeviceTypeSupported(deviceType))
            {
                // The hook runs before the type is stored, so it has to work from its argument. If
                // it throws, the framework part keeps the device type it had.
                OnDeviceTypeAccepted(deviceType);
                Framework(u"CDTMBase::_InitNew").SetDeviceType(deviceType);
                return true;
            }
            // Not thrown: the frame is told and the entry point answers FALSE.
            const CBaseException refusal(DTM_LOCATION(u"CDTMBase::_InitNew"), ERR_DEVICE_TYPE_NOT_SUPPORTED, u"");
            SignalError(refusal.GetErrorText());
            GetLogger()->Log(LOG_LEVEL_ERROR, LogTag(), DTM_LOCATION(u"CDTMBase::_InitNew"),
                             _bstr_t(u"Device type was not accepted!"), document);
            return false;
        },
        DTMState::Running);
}

HRESULT CDTMBase::_Config(BSTR userInformation, VARIANT_BOOL* result)
{
    return RunEntry(
        DTM_HANDLER_LOCATION(u"CDTMBase::_Config"), result, IncomingCondition::IDtm_Config,
        [&] {
            // The user level in this text matters later: _SetParameters reads it back through
            // GetUserInfo and turns an Observer away.
            Framework(u"CDTMBase::_Config").SetUserInfo(Copy(userInformation));
            return true;
        },
        DTMState::Configured);
}

HRESULT CDTMBase::_SetCommunication(IFdtCommunication* communication, VARIANT_BOOL* result)
{
    return RunEntry(DTM_HANDLER_LOCATION(u"CDTMBase::_SetCommunication"), result,
                    IncomingCondition::IDtm_SetCommunication, [&] {
                        // The pointer and the state are put in place before the device part is
                        // asked, so OnSetCommunication can already work with the new
                        // communication. The price is that a refusal has to be undone below.
                        CDTMBaseImpl& impl = Framework(u"CDTMBase::_SetCommunication");
                        impl.SetCommunication(communication);
                        SetState(DTMState::CommunicationSet, false, _bstr_t(u""));
                        bool accepted = false;
                        // An exception from the hook ends here and leaves accepted at false. It
                        // therefore takes the same way back as a plain refusal; let through, it
                        // would skip the two undo steps and leave the pointer set.
                        static_cast<void>(RunLogged([&] { accepted = OnSetCommunication(); }));
                        if (accepted)
                            return true;
                        // Undoes both steps from above, ending in the pair that
                        // _ReleaseCommunication also aims for: no communication pointer and
                        // DTMState::Configured.
                        impl.SetCommunication(nullptr);
                        SetState(DTMState::Configured, false, _bstr_t(u""));
                        return false;
                    });
}

namespace {

/// 538 at `function` while the instance is busy.
void RefuseWhileBusy(IDTMStatus& status, const OLECHAR* function)
{
    // The location combines the caller's function name with the file and line of this helper, so a
    // logged refusal is traced to its entry point by the name, not by the line.
    if (status.IsBusy())
        throw CBaseException(FormatLocation(function, __FILE__, __LINE__), ERR_DTM_BUSY, u"");
}

} // namespace

HRESULT CDTMBase::_PrepareToRelease(VARIANT_BOOL* result)
{
    return RunEntry(
        DTM_HANDLER_LOCATION(u"CDTMBase::_PrepareToRelease"), result, IncomingCondition::IDtm_PrepareToRelease, [&] {
            RefuseWhileBusy(*this, u"CDTMBase::_PrepareToRelease");
            // The last point at which the device part can say no. Everything after it takes the
            // instance apart, so new conditions for a refusal belong above the UI shutdown.
            if (!OnPrepareToRelease())
                return false;
            GetUIManager()->Shutdown();
            // Has to be read before the change to Zombie below, or the comparison could not hold.
            // An instance still in Running, for example, is released without a save request.
            if (GetState() == DTMState::Configured)
                GetPersistenceManager()->RequestSave();
            SetState(DTMState::Zombie, false, _bstr_t(u""));
            GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, LogTag(), DTM_LOCATION(u"CDTMBase::_PrepareToRelease"),
                             _bstr_t(u"DTM is in zombie state"), _bstr_t());
            // The result is dropped on purpose of the answer: once the state is Zombie the frame
            // gets TRUE, whatever PostRelease returns.
            static_cast<void>(PostRelease());
            return true;
        });
}

HRESULT CDTMBase::_PrepareToReleaseCommunication(VARIANT_BOOL* result)
{
    return RunEntry(DTM_HANDLER_LOCATION(u"CDTMBase::_PrepareToReleaseCommunication"), result,
                    IncomingCondition::IDtm_PrepareToReleaseCommunication, [&] {
                        RefuseWhileBusy(*this, u"CDTMBase::_PrepareToReleaseCommunication");
                        // Filled by the hook. If it stays false, the signal goes out from here,
                        // before this call has returned to the frame. If the hook sets it to true,
                        // nothing is signalled here and sending the signal is left to the device
                        // part.
                        bool signalsLater = false;
                        if (!OnPrepareToReleaseCommunication(signalsLater))
                            return false;
                        if (!signalsLater)
                            SignalPreparedToReleaseCommunication();
                        return true;
                    });
}

HRESULT CDTMBase::_ReleaseCommunication(VARIANT_BOOL* result)
{
    return RunEntry(
        DTM_HANDLER_LOCATION(u"CDTMBase::_ReleaseCommunication"), result, IncomingCondition::IDtm_ReleaseCommunication,
        [&] {
            // The pointer is dropped only after the hook has agreed, so the device part can still
            // use the communication while it winds up. After a refusal the pointer stays set.
            if (!OnReleaseCommunication())
                return false;
            Framework(u"CDTMBase::_ReleaseCommunication").SetCommunication(nullptr);
            return true;
        },
        DTMState::Configured);
}

HRESULT CDTMBase::_PrepareToDelete(VARIANT_BOOL* result)
{
    return RunEntry(
        DTM_HANDLER_LOCATION(u"CDTMBase::_PrepareToDelete"), result, IncomingCondition::IDtm_PrepareToDelete,
        [&] {
            RefuseWhileBusy(*this, u"CDTMBase::_PrepareToDelete");
            if (!OnPrepareToDelete())
                return false;
            // Checked after OnPrepareToDelete, so the hook has already run when an open view stops
            // the deletion. Unlike the hook's plain false, this refusal carries an error code.
            if (GetUIManager()->HasOpenControls())
                throw CBaseException(DTM_LOCATION(u"CDTMBase::_PrepareToDelete"), ERR_DTM_HAS_OPEN_VIEWS, u"");
            return true;
        },
        DTMState::Destroyed);
}

HRESULT CDTMBase::_SetLanguage(LONG languageId, VARIANT_BOOL* result)
{
    return RunEntry(DTM_HANDLER_LOCATION(u"CDTMBase::_SetLanguage"), result, IncomingCondition::IDtm_SetLanguage, [&] {
        // The language is held as text, so the number is converted before the comparison. If 1033
        // is passed while the text for 1033 is already set, the hook, the store and the signal are
        // all skipped and the answer is still TRUE.
        const _bstr_t language = CConversions::long_to_string(languageId);
        if (language != GetLanguage())
        {
            // The device part first: a language it refuses changes nothing.
            OnSetLanguage(language);
            Framework(u"CDTMBase::_SetLanguage").SetLanguage(language);
            // Sent after the new language is stored, so whoever reacts to the signal by asking
            // again meets the new setting.
            SignalFunctionChanged();
        }
        return true;
    });
}

HRESULT CDTMBase::_GetFunctions(BSTR operationPhase, BSTR* functionsDocument)
{
    // Lives outside the lambda so that the out parameter is written only once fetching and
    // validation have both succeeded.
    _bstr_t document;
    const HRESULT hr = RunGuarded(DTM_HANDLER_LOCATION(u"CDTMBase::_GetFunctions"), functionsDocument, [&] {
        const _bstr_t phase = Copy(operationPhase);
        // The return value is dropped, so only an exception from the check can stop the call.
        static_cast<void>(VerifyCondition(IncomingCondition::IDtm_GetFunctions));
        document = GetFunctionManager()->GetXML(phase);
        ValidateForFrame(document, &CXMLTagFilterBase::FilterFunctionsDocument,
                         DTM_LOCATION(u"CDTMBase::_GetFunctions"));
    });
    // An empty document is answered as a null pointer together with S_OK. Otherwise a copy is
    // detached, which passes ownership of the string to the caller, who must free it.
    if (hr == S_OK)
        *functionsDocument = document.view().empty() ? nullptr : _bstr_t(document).Detach();
    return hr;
}

HRESULT CDTMBase::_InvokeFunctionRequest(BSTR invokeId, BSTR functionCall, VARIANT_BOOL* result)
{
    const _bstr_t id = Copy(invokeId);
    const _bstr_t call = Copy(functionCall);
    return RunEntry(DTM_HANDLER_LOCATION(u"CDTMBase::_InvokeFunctionRequest"), result,
                    IncomingCondition::IDtm_InvokeFunctionRequest, [&] {
                        // TRUE means no more than that this call came back without an exception. A
                        // function that fails has to throw to change the answer.
                        GetFunctionManager()->ExecuteFunction(id, call);
                        return true;
                    });
}

HRESULT CDTMBase::_PrivateDialogEnabled(VARIANT_BOOL enabled, VARIANT_BOOL* result)
{
    return RunEntry(DTM_HANDLER_LOCATION(u"CDTMBase::_PrivateDialogEnabled"), result,
                    IncomingCondition::IDtm_PrivateDialogEnabled, [&] {
                        // VARIANT_TRUE is -1 and the comparison is exact, so any other value is
                        // passed on as false.
                        CanOpenPrivateDialog(enabled == VARIANT_TRUE);
                        return true;
                    });
}

// Works on the document in place: text that passes the first check is never filtered, while text
// that fails may come back reduced. The caller picks the filter that matches its kind of document.
void CDTMBase::ValidateForFrame(_bstr_t& document, void (CXMLTagFilterBase::*filter)(_bstr_t&) const,
                                const _bstr_t& label)
{
    try
    {
        GetXMLLoader()->Validate(_bstr_t(u""), document, true);
    }
    catch (const CBaseException&)
    {
        // Content of a later FDT version: filtered for the frame's, then checked again.
        const CXMLTagFilterBase* tagFilter =
            Framework(u"CDTMBase::ValidateForFrame").GetFdtVersionExtender()->GetTagFilter();
        (tagFilter->*filter)(document);
        // This second check is outside the try block, so its exception reaches the caller's guard
        // and no document is handed out.
        GetXMLLoader()->Validate(label, document, true);
    }
}

_bstr_t CDTMBase::BuildInformationXML()
{
    // Text supplied by the device part takes precedence. The document is assembled here only when
    // that text is empty.
    _bstr_t text = GetInformationXML();
    if (text.view().empty())
    {
        CDTMInformationDocumentImpl document;
        document.SetStatus(this);
        FillInformationDocument(&document);
        text = document.GetXML();
    }
    // Stored before _GetInformation filters its own text for the frame, so the framework part
    // receives the unfiltered form.
    Framework(u"CDTMBase::BuildInformationXML").SetInformationXML(text);
    return text;
}

// ---------------------------------------------------------------------------
// IPersistStreamInit

HRESULT CDTMBase::_InitNew()
{
    Trace(DTM_HANDLER_LOCATION(u"CDTMBase::_InitNew (IPersistInit)"));
    // Stays E_FAIL until the last statement of the lambda, so a failed check or an exception on
    // the way is reported as a failure. The other IPersistStreamInit methods that start from
    // E_FAIL rely on the same order.
    HRESULT hr = E_FAIL;
    static_cast<void>(RunLogged([&] {
        static_cast<void>(VerifyCondition(IncomingCondition::IPersistXXX_InitNew));
        SetState(DTMState::NewCreated, false, _bstr_t(u""));
        hr = S_OK;
    }));
    return hr;
}

HRESULT CDTMBase::_Load(IStream* stream)
{
    Trace(DTM_HANDLER_LOCATION(u"CDTMBase::_Load"));
    // Holds a reference of its own until the method returns.
    const _com_ptr_t<IStream> held(stream);
    HRESULT hr = E_FAIL;
    static_cast<void>(RunLogged([&] {
        static_cast<void>(VerifyCondition(IncomingCondition::IPersistXXX_Load));
        GetPersistenceManager()->Load(held);
        // Only a stream read to its end makes the instance an existing one.
        SetState(DTMState::ExistingCreated, false, _bstr_t(u""));
        hr = S_OK;
    }));
    return hr;
}

HRESULT CDTMBase::_Save(IStream* stream, BOOL clearDirty)
{
    Trace(DTM_HANDLER_LOCATION(u"CDTMBase::_Save"));
    const _com_ptr_t<IStream> held(stream);
    HRESULT hr = E_FAIL;
    static_cast<void>(RunLogged([&] {
        static_cast<void>(VerifyCondition(IncomingCondition::IPersistXXX_Save));
        // BOOL is an integer, so any nonzero value asks for the dirty mark to be cleared.
        GetPersistenceManager()->Save(held, clearDirty != FALSE);
        hr = S_OK;
    }));
    return hr;
}

HRESULT CDTMBase::_GetClassID(CLSID* classId)
{
    Trace(DTM_HANDLER_LOCATION(u"CDTMBase::_GetClassID"));
    // Tested outside RunLogged, so a null pointer gets its own code and is not mixed up with the
    // E_FAIL of a failed lookup.
    if (!classId)
        return E_POINTER;
    HRESULT hr = E_FAIL;
    static_cast<void>(RunLogged([&] {
        *classId = GetClassID();
        hr = S_OK;
    }));
    return hr;
}

HRESULT CDTMBase::_GetSizeMax(ULARGE_INTEGER* size)
{
    Trace(DTM_HANDLER_LOCATION(u"CDTMBase::_GetSizeMax"));
    if (!size)
        return E_POINTER;
    // Both halves are cleared first, so the caller reads 0 if the calculation fails. Only the low
    // half is filled later: a size of 1500 gives LowPart 1500 and HighPart 0.
    size->u.LowPart = 0;
    size->u.HighPart = 0;
    HRESULT hr = E_FAIL;
    static_cast<void>(RunLogged([&] {
        size->u.LowPart = GetPersistenceManager()->CalculatePersistSize();
        hr = S_OK;
    }));
    return hr;
}

HRESULT CDTMBase::_IsDirty()
{
    Trace(DTM_HANDLER_LOCATION(u"CDTMBase::_IsDirty"));
    bool dirty = false;
    // A data set whose state is unknown counts as dirty, so the frame saves rather than loses it.
    if (!RunLogged([&] { dirty = GetPersistenceManager()->IsDirty(); }))
        return S_OK;
    // S_FALSE is also a success code, so a caller must compare with S_OK; SUCCEEDED would take an
    // unchanged data set for a dirty one.
    return dirty ? S_OK : S_FALSE;
}
