// The DTM base's entry points of IDtmParameter (the document handed out),
// IDtmActiveXInformation, IDtmInformation and IFdtEvents.
#include "framework/dtmbase/DTMBase.h"

#include "framework/documents/XMLTagFilter.h"
#include "framework/dtmbase/DTMParameterDocumentImpl.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/Logger.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/XMLLoader.h"

// ---------------------------------------------------------------------------
// IDtmParameter

HRESULT CDTMBase::_GetParameters(BSTR /*parameterPath*/, BSTR* parameterDocument)
{
    // The path argument is ignored, so the caller gets the full document whichever path it names.
    _bstr_t document(u"");
    const HRESULT hr = RunGuarded(DTM_HANDLER_LOCATION(u"CDTMBase::_GetParameters"), parameterDocument, [&] {
        static_cast<void>(VerifyCondition(IncomingCondition::IDtmParameter));
        document = Framework(u"CDTMBase::_GetParameters").GetParameterDocument()->GetParameters();
        ValidateForFrame(document, &CXMLTagFilterBase::FilterParameterDocument,
                         DTM_LOCATION(u"CDTMBase::_GetParameters"));
    });
    if (hr != S_OK)
        return hr;
    // Logged after validation, so the entry shows the text as the frame receives it, including
    // anything the filter took out.
    GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, LogTag(), DTM_LOCATION(u"CDTMBase::_GetParameters"),
                     _bstr_t(u"Returned parameter document"), document);
    *parameterDocument = NewText(document);
    return S_OK;
}

HRESULT CDTMBase::_SetParameters(BSTR /*parameterPath*/, BSTR parameterDocument, VARIANT_BOOL* result)
{
    const CHandlerLocation location = DTM_HANDLER_LOCATION(u"CDTMBase::_SetParameters");
    const _bstr_t text(parameterDocument, true);
    // Comes before the pointer test, so a call with a null result is traced as well.
    GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, LogTag(), location.GetText(), text, _bstr_t());
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    // Both are declared outside the lambda because the unlock at the end needs them after an
    // exception has cut the lambda short.
    CPersistenceManager* persistence = nullptr;
    bool locked = false;
    // Exceptions come back as a value instead of leaving the method. An early return in the lambda
    // yields no error, so *result stays FALSE and nothing is signalled.
    const CBaseException error = StandardCatchSet::Collect(location, [&] {
        persistence = GetPersistenceManager();
        static_cast<void>(VerifyCondition(IncomingCondition::IDtmParameter));
        // Refused before the lock is asked for. An Observer thus causes two error signals, no
        // unlock, *result FALSE and a return value of S_OK.
        if (Framework(u"CDTMBase::_SetParameters").GetUserInfo()->GetUserLevel() == FdtUserLevel::Observer)
            throw CBaseException(DTM_LOCATION(u"CDTMBase::_SetParameters"), ERR_USER_LEVEL_PERMISSION, u"");
        CDTMParameterDocumentImpl document;
        document.Initialize(nullptr, text);
        // From here on each way out of the lambda must leave locked correct, since it alone
        // decides about the unlock. Reading the text comes earlier, so text that cannot be read
        // never takes the lock.
        locked = persistence->LockDataSet();
        if (!locked)
            return; // refused by the frame or blocked: no failure
        IXMLDOMDocument2Ptr checked;
        // The text is parsed again for the schema check, which needs a DOM document. It has to
        // pass before the device part sees any data.
        GetXMLLoader()->LoadFromString(checked, text, true, GetFdtCommonNamespaceManager());
        GetXMLLoader()->CheckNamespace(checked, u"x-schema:DTMParameterSchema.xml");
        // Only data the device part took count as accepted: a refusal changes nothing.
        if (!SetParameters(&document))
            return;
        *result = VARIANT_TRUE;
        SetDataSetState(1);
        persistence->RequestSave();
    });
    if (error.HasError())
    {
        // Two signals in this order: first the particular cause, then the general message that the
        // parameter document was not accepted.
        SignalError(error.GetErrorText());
        SignalError(CBaseException(location.GetText(), ERR_PARAMETER_DOCUMENT_NOT_ACCEPTED, u"").GetErrorText());
        LogCollected(error);
    }
    // Reached after success, refusal and exception alike, but only if the lock was obtained. An
    // exception from the unlock is caught here and does not alter the answer already given.
    if (locked)
        static_cast<void>(RunLogged([&] { static_cast<void>(persistence->UnlockDataSet()); }));
    return S_OK;
}

// ---------------------------------------------------------------------------
// IDtmActiveXInformation

HRESULT CDTMBase::_GetActiveXGuid(BSTR functionCall, BSTR* classId)
{
    // This and _GetActiveXProgId differ only in the lookup they pass; checking, guarding and
    // handing out the text are shared in AnswerControl.
    return AnswerControl(DTM_HANDLER_LOCATION(u"CDTMBase::_GetActiveXGuid"), functionCall, classId,
                         &CFunctionManager::FindActiveXClassId);
}

HRESULT CDTMBase::_GetActiveXProgId(BSTR functionCall, BSTR* progId)
{
    return AnswerControl(DTM_HANDLER_LOCATION(u"CDTMBase::_GetActiveXProgId"), functionCall, progId,
                         &CFunctionManager::FindActiveXProgId);
}

// The lookup comes in as a member pointer and is called on the function manager inside the guard,
// so a manager that cannot be obtained is handled like a failed lookup.
HRESULT CDTMBase::AnswerControl(const CHandlerLocation& trace, BSTR functionCall, BSTR* answer,
                                _bstr_t (CFunctionManager::*find)(const _bstr_t&))
{
    _bstr_t text(u"");
    const _bstr_t call(functionCall, true);
    const HRESULT hr = RunGuarded(trace, answer, [&] {
        static_cast<void>(VerifyCondition(IncomingCondition::IDtmActiveXInformation));
        text = (GetFunctionManager()->*find)(call);
    });
    // The string for the caller is created only after success, so a failed lookup leaves no
    // allocated text behind.
    if (hr == S_OK)
        *answer = NewText(text);
    return hr;
}

// ---------------------------------------------------------------------------
// IDtmInformation

HRESULT CDTMBase::_GetInformation(BSTR* informationDocument)
{
    _bstr_t document(u"");
    const HRESULT hr = RunGuarded(DTM_HANDLER_LOCATION(u"CDTMBase::_GetInformation"), informationDocument, [&] {
        static_cast<void>(VerifyCondition(IncomingCondition::IDtmInformation));
        // Built anew for each request, so changes in what the device part reports show up in the
        // next answer.
        document = BuildInformationXML();
        ValidateForFrame(document, &CXMLTagFilterBase::FilterInformationDocument,
                         DTM_LOCATION(u"CDTMBase::_GetInformation"));
    });
    if (hr != S_OK)
        return hr;
    GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, LogTag(), DTM_LOCATION(u"CDTMBase::_GetInformation"),
                     _bstr_t(u"Returned information XML"), document);
    *informationDocument = NewText(document);
    return S_OK;
}

// ---------------------------------------------------------------------------
// IFdtEvents: answered in every state

HRESULT CDTMBase::_OnChildParameterChanged(BSTR systemTag)
{
    Trace(DTM_HANDLER_LOCATION(u"CDTMBase::_OnChildParameterChanged"));
    const _bstr_t tag(systemTag, true);
    // The event is acknowledged with S_OK even if the device part's handler throws; the outcome of
    // RunLogged is dropped.
    static_cast<void>(RunLogged([&] { OnChildParameterChanged(tag); }));
    return S_OK;
}

HRESULT CDTMBase::_OnParameterChanged(BSTR /*systemTag*/, BSTR /*parameterText*/)
{
    // Traced and acknowledged only; neither argument is used.
    Trace(DTM_HANDLER_LOCATION(u"CDTMBase::_OnParameterChanged"));
    return S_OK;
}

HRESULT CDTMBase::_OnLockDataSet(BSTR /*systemTag*/, BSTR /*lockText*/)
{
    Trace(DTM_HANDLER_LOCATION(u"CDTMBase::_OnLockDataSet"));
    // While this block is set, LockDataSet can return false, and _SetParameters then answers FALSE
    // without signalling an error. _OnUnlockDataSet lifts the block.
    static_cast<void>(RunLogged([&] { GetPersistenceManager()->SetLockingBlocked(true); }));
    return S_OK;
}

HRESULT CDTMBase::_OnUnlockDataSet(BSTR /*systemTag*/, BSTR /*unlockText*/, VARIANT_BOOL* result)
{
    const HRESULT hr = RunGuarded(DTM_HANDLER_LOCATION(u"CDTMBase::_OnUnlockDataSet"), result,
                                  [&] { GetPersistenceManager()->SetLockingBlocked(false); });
    // The answer is FALSE even when the block was lifted; success shows in the S_OK alone.
    if (hr == S_OK)
        *result = VARIANT_FALSE;
    return hr;
}
