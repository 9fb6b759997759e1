// The DTM base's entry points of IDtmParameter (the document handed out),
// IDtmActiveXInformation, IDtmInformation and IFdtEvents.
#include "framework/dtmbase/DTMBase.h"

#include "framework/documents/XMLTagFilter.h"
#include "framework/foundation/Logger.h"

// ---------------------------------------------------------------------------
// IDtmParameter

HRESULT CDTMBase::_GetParameters(BSTR /*parameterPath*/, BSTR* parameterDocument)
{
    _bstr_t document(u"");
    const HRESULT hr = RunGuarded(DTM_HANDLER_LOCATION(u"CDTMBase::_GetParameters"), parameterDocument, [&] {
        static_cast<void>(VerifyCondition(IncomingCondition::IDtmParameter));
        document = Framework(u"CDTMBase::_GetParameters").GetParameterDocument()->GetParameters();
        ValidateForFrame(document, &CXMLTagFilterBase::FilterParameterDocument,
                         DTM_LOCATION(u"CDTMBase::_GetParameters"));
    });
    if (hr != S_OK)
        return hr;
    GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, LogTag(), DTM_LOCATION(u"CDTMBase::_GetParameters"),
                     _bstr_t(u"Returned parameter document"), document);
    *parameterDocument = NewText(document);
    return S_OK;
}

// ---------------------------------------------------------------------------
// IDtmActiveXInformation

HRESULT CDTMBase::_GetActiveXGuid(BSTR functionCall, BSTR* classId)
{
    return AnswerControl(DTM_HANDLER_LOCATION(u"CDTMBase::_GetActiveXGuid"), functionCall, classId,
                         &CFunctionManager::FindActiveXClassId);
}

HRESULT CDTMBase::_GetActiveXProgId(BSTR functionCall, BSTR* progId)
{
    return AnswerControl(DTM_HANDLER_LOCATION(u"CDTMBase::_GetActiveXProgId"), functionCall, progId,
                         &CFunctionManager::FindActiveXProgId);
}

HRESULT CDTMBase::AnswerControl(const CHandlerLocation& trace, BSTR functionCall, BSTR* answer,
                                _bstr_t (CFunctionManager::*find)(const _bstr_t&))
{
    _bstr_t text(u"");
    const _bstr_t call(functionCall, true);
    const HRESULT hr = RunGuarded(trace, answer, [&] {
        static_cast<void>(VerifyCondition(IncomingCondition::IDtmActiveXInformation));
        text = (GetFunctionManager()->*find)(call);
    });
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
    static_cast<void>(RunLogged([&] { OnChildParameterChanged(tag); }));
    return S_OK;
}

HRESULT CDTMBase::_OnParameterChanged(BSTR /*systemTag*/, BSTR /*parameterText*/)
{
    Trace(DTM_HANDLER_LOCATION(u"CDTMBase::_OnParameterChanged"));
    return S_OK;
}

HRESULT CDTMBase::_OnLockDataSet(BSTR /*systemTag*/, BSTR /*lockText*/)
{
    Trace(DTM_HANDLER_LOCATION(u"CDTMBase::_OnLockDataSet"));
    static_cast<void>(RunLogged([&] { GetPersistenceManager()->SetLockingBlocked(true); }));
    return S_OK;
}

HRESULT CDTMBase::_OnUnlockDataSet(BSTR /*systemTag*/, BSTR /*unlockText*/, VARIANT_BOOL* result)
{
    const HRESULT hr = RunGuarded(DTM_HANDLER_LOCATION(u"CDTMBase::_OnUnlockDataSet"), result,
                                  [&] { GetPersistenceManager()->SetLockingBlocked(false); });
    if (hr == S_OK)
        *result = VARIANT_FALSE;
    return hr;
}
