// The DTM base's entry points of IDTMBaseServices, through which the DTM's
// user-interface controls reach it. None checks a state.
#include "framework/dtmbase/DTMBase.h"

#include "framework/dtmbase/DTMStateMachine.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/FdtEnums.h"
#include "framework/foundation/LanguageSupport.h"
#include "framework/foundation/Logger.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoader.h"

#include "platform/com/Variant.h"

namespace {

// Serves twice: as the seed whose root takes the attributes in _GetDTMInfo, and as the answer when
// that method fails, so that even a failing call hands out a well-formed document.
constexpr const OLECHAR* kEmptyDtmInfo = u"<DTMInfo/>";

/// A flag the control set: only VARIANT_TRUE counts.
bool IsSet(VARIANT_BOOL flag)
{
    // VARIANT_TRUE is -1, so a control that passes 1 is treated as not having set the flag.
    return flag == VARIANT_TRUE;
}

const OLECHAR* OneOrZero(bool value)
{
    return value ? u"1" : u"0";
}

} // namespace

// Used by the entry points that collect an error themselves in order to set their output before
// reporting it; it logs the error and leaves the HRESULT to them.
void CDTMBase::LogCollected(const CBaseException& error)
{
    GetLogger()->Log(LOG_LEVEL_ERROR, LogTag(), error.GetLocation(), error.GetErrorText(), error.GetDetails());
}

// The answer is S_OK whatever happens: RunLogged's result is dropped, so the control can't learn
// from the return value whether the request was accepted or failed.
HRESULT CDTMBase::_CloseRequest(BSTR invokeId)
{
    Trace(DTM_HANDLER_LOCATION(u"CDTMBase::_CloseRequest"));
    // The `true` makes a copy, so the BSTR stays the caller's to free. The other entry points wrap
    // their text arguments in the same way.
    const _bstr_t id(invokeId, true);
    static_cast<void>(RunLogged([&] { static_cast<void>(GetUIManager()->RequestClose(id)); }));
    return S_OK;
}

HRESULT CDTMBase::_GetText(BSTR key, BSTR* text)
{
    // Tested before anything else because the output is written on success and on failure alike.
    if (!text)
        return E_POINTER;
    const _bstr_t name(key, true);
    _bstr_t answer(u"");
    // Collect turns an exception of the lambda into an error object, so that none crosses the COM
    // boundary. The output can then be set to an empty text, not null, before the failure is
    // logged and returned.
    const CBaseException error = StandardCatchSet::Collect(DTM_HANDLER_LOCATION(u"CDTMBase::_GetText"),
                                                           [&] { answer = GetLocalizedText(name); });
    *text = NewText(error.HasError() ? _bstr_t(u"") : answer);
    if (!error.HasError())
        return S_OK;
    LogCollected(error);
    return error.ReportErrorInfo(GUID_NULL, GUID_NULL);
}

HRESULT CDTMBase::_LockDataSet(VARIANT_BOOL* granted)
{
    // The refusal is written first, so a failure further on leaves the caller with "not granted".
    // The lambda writes through `granted` without a test of its own and relies on RunGuarded,
    // which receives the pointer, not to run it for null.
    if (granted)
        *granted = VARIANT_FALSE;
    return RunGuarded(DTM_HANDLER_LOCATION(u"CDTMBase::_LockDataSet"), granted, [&] {
        // A refused lock isn't raised as an error; the output simply stays VARIANT_FALSE.
        if (GetPersistenceManager()->LockDataSet())
            *granted = VARIANT_TRUE;
    });
}

HRESULT CDTMBase::_UnlockDataSet(VARIANT_BOOL* done)
{
    if (done)
        *done = VARIANT_FALSE;
    return RunGuarded(DTM_HANDLER_LOCATION(u"CDTMBase::_UnlockDataSet"), done, [&] {
        // As with the lock, a refusal shows in `done` and not as a raised error.
        if (GetPersistenceManager()->UnlockDataSet())
            *done = VARIANT_TRUE;
    });
}

HRESULT CDTMBase::_GetVersionInfo(BSTR* versionText)
{
    Trace(DTM_HANDLER_LOCATION(u"CDTMBase::_GetVersionInfo"));
    if (!versionText)
        return E_POINTER;
    *versionText = nullptr;
    _bstr_t version;
    const CBaseException error = StandardCatchSet::Collect(DTM_HANDLER_LOCATION(u"CDTMBase::_GetVersionInfo"),
                                                           [&] { version = GetVersionInfo(); });
    if (error.HasError())
    {
        LogCollected(error);
        return error.ReportErrorInfo(GUID_NULL, GUID_NULL);
    }
    // An empty version leaves the output null together with S_OK, so a caller has to expect null
    // on success. _GetText differs here: it hands out an empty text.
    if (!version.view().empty())
        *versionText = NewText(version);
    return S_OK;
}

HRESULT CDTMBase::_GetDTMInfo(BSTR* dtmInfoDocument)
{
    Trace(DTM_HANDLER_LOCATION(u"CDTMBase::_GetDTMInfo"));
    if (!dtmInfoDocument)
        return E_POINTER;
    _bstr_t text;
    // `text` is assigned in the lambda's last step, so a document that was built halfway is
    // dropped on failure and doesn't reach the caller.
    const CBaseException error = StandardCatchSet::Collect(DTM_HANDLER_LOCATION(u"CDTMBase::_GetDTMInfo"), [&] {
        CDTMBaseImpl& impl = Framework(u"CDTMBase::_GetDTMInfo");
        const _bstr_t tag = GetTag();
        const _bstr_t state = CDTMStateMachine::GetStateText(impl.GetState());
        const _bstr_t dataSetState =
            FdtEnums::DataSetStateToString(static_cast<FdtDataSetState>(impl.GetDataSetState()));
        const _bstr_t name = impl.GetDeviceType()->GetVerInfo_Name();
        const _bstr_t userLevel = FdtEnums::UserLevelToString(impl.GetUserInfo()->GetUserLevel());

        IXMLDOMDocument2Ptr document;
        GetXMLLoader()->LoadFromString(document, _bstr_t(kEmptyDtmInfo), false, GetNullNamespaceManager());
        IXMLDOMElementPtr root;
        XMLDomCalls::Check(document->get_documentElement(&root));
        IXMLDOMNamedNodeMapPtr attributes = XMLDomCalls::Attributes(root);
        // Creates the attribute, gives it its value and hangs it on the root. setNamedItem hands
        // back an attribute of the same name if it displaced one; `replaced` holds that reference
        // and releases it.
        const auto add = [&](const OLECHAR* attributeName, const _bstr_t& value) {
            IXMLDOMAttributePtr attribute;
            XMLDomCalls::Check(document->createAttribute(_bstr_t(attributeName), &attribute));
            XMLDomCalls::Check(attribute->put_nodeValue(_variant_t(value)));
            IXMLDOMNodePtr replaced;
            XMLDomCalls::Check(attributes->setNamedItem(attribute, &replaced));
        };
        add(u"state", state);
        add(u"dataSetState", dataSetState);
        add(u"tag", tag);
        add(u"name", name);
        add(u"userLevel", userLevel);
        add(u"isPrivateDialogEnabled", OneOrZero(impl.IsPrivateDialogEnabled()));
        add(u"modifiedInDevice", OneOrZero(impl.GetIsModifiedInDevice()));
        // For a running DTM with no private dialog and no change in the device, the root carries
        // state="Running", isPrivateDialogEnabled="0" and modifiedInDevice="0" beside the other
        // four attributes.
        text = XMLDomCalls::NodeXml(document);
    });
    if (!error.HasError())
    {
        *dtmInfoDocument = NewText(text);
        return S_OK;
    }
    // The caller gets both the bare element and a failing HRESULT, so the text alone doesn't tell
    // a failure from an answer.
    LogCollected(error);
    *dtmInfoDocument = NewText(kEmptyDtmInfo);
    return error.ReportErrorInfo(GUID_NULL, GUID_NULL);
}

// `value` must come in as an initialised VARIANT, since its old content is cleared before the
// answer takes its place. On failure it is left as it was.
HRESULT CDTMBase::_GetItem(BSTR name, VARIANT* value)
{
    if (!value)
        return E_POINTER;
    const _bstr_t item(name, true);
    VARIANT answer;
    VariantInit(&answer);
    const CBaseException error =
        StandardCatchSet::Collect(DTM_HANDLER_LOCATION(u"CDTMBase::_GetItem"), [&] { GetItem(item, answer); });
    // GetItem may have filled part of the answer before it failed, so the local is cleared here or
    // its content would leak.
    if (error.HasError())
    {
        static_cast<void>(VariantClear(&answer));
        LogCollected(error);
        return error.ReportErrorInfo(GUID_NULL, GUID_NULL);
    }
    // The caller's value is replaced by the answer, which moves over.
    static_cast<void>(VariantClear(value));
    *value = answer;
    // `answer` must not be cleared on this path: the plain struct copy handed its string or
    // interface to the caller, and clearing it would free that content a second time.
    return S_OK;
}

HRESULT CDTMBase::_SetItem(BSTR name, VARIANT value, VARIANT_BOOL* accepted)
{
    if (!accepted)
        return E_POINTER;
    *accepted = VARIANT_FALSE;
    const _bstr_t item(name, true);
    VARIANT copy;
    VariantInit(&copy);
    const CBaseException error = StandardCatchSet::Collect(DTM_HANDLER_LOCATION(u"CDTMBase::_SetItem"), [&] {
        // Copied inside the guarded step, so a copy that fails, for want of memory say, is
        // reported like an error of SetItem. SetItem then works on the copy, and the caller's
        // VARIANT stays untouched.
        XMLDomCalls::Check(VariantCopy(&copy, &value));
        if (SetItem(item, copy))
            *accepted = VARIANT_TRUE;
    });
    // Runs on both outcomes and before the error is looked at, so the copy is freed whether or not
    // SetItem succeeded.
    static_cast<void>(VariantClear(&copy));
    if (!error.HasError())
        return S_OK;
    LogCollected(error);
    return error.ReportErrorInfo(GUID_NULL, GUID_NULL);
}

HRESULT CDTMBase::_RegisterActiveXControl(BSTR progIdText, BSTR invokeId, IDtmActiveXControl* control,
                                          VARIANT_BOOL lockDataSet, VARIANT_BOOL* result)
{
    // Held for the call; the manager keeps a reference of its own.
    const IDtmActiveXControlPtr held(control);
    if (result)
        *result = VARIANT_FALSE;
    const _bstr_t progId(progIdText, true);
    const _bstr_t id(invokeId, true);
    return RunGuarded(DTM_HANDLER_LOCATION(u"CDTMBase::_RegisterActiveXControl"), result, [&] {
        // Registration comes before the lock. If the lock is then refused, the result is
        // VARIANT_FALSE while the control stays registered, so VARIANT_FALSE with a success code
        // doesn't mean "not registered".
        GetUIManager()->RegisterControl(progId, id, held);
        // A control that asks for no lock gets VARIANT_TRUE as soon as it is registered.
        const bool answer = IsSet(lockDataSet) ? GetPersistenceManager()->LockDataSet() : true;
        *result = answer ? VARIANT_TRUE : VARIANT_FALSE;
    });
}

HRESULT CDTMBase::_UnregisterActiveXControl(BSTR invokeId, VARIANT_BOOL unlockDataSet, VARIANT_BOOL* result)
{
    if (result)
        *result = VARIANT_FALSE;
    const _bstr_t id(invokeId, true);
    return RunGuarded(DTM_HANDLER_LOCATION(u"CDTMBase::_UnregisterActiveXControl"), result, [&] {
        // The control leaves the manager first; if that raises an error, the unlock below isn't
        // reached and the data set stays as it was.
        GetUIManager()->UnregisterControl(id);
        const bool answer = IsSet(unlockDataSet) ? GetPersistenceManager()->UnlockDataSet() : true;
        *result = answer ? VARIANT_TRUE : VARIANT_FALSE;
    });
}
