// The interfaces of a DTM business object: what the frame calls (IDtm and its
// information, parameter, event and persistence companions), and what the
// DTM's user-interface control calls (IDTMBaseServices, IUIServices).
//
// Every interface but IPersistStreamInit is dual: it derives from IDispatch,
// so its own methods start at slot 7, listed here in slot order. Texts are
// BSTRs; a null BSTR and an empty one are both the empty text to a callee, but
// stay distinct on the way. Out texts are allocated by the callee and freed by
// the caller. Interface arguments are borrowed for the call.
//
//   IDtmPtr dtm = object;                 // QueryInterface(IID_IDtm)
//   VARIANT_BOOL done = VARIANT_FALSE;
//   HRESULT hr = dtm->Environment(systemTag, container, &done);
#pragma once

#include "platform/fdt/FdtInterfaceIds.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Stream.h"
#include "platform/com/Variant.h"

struct IFdtContainer;
struct IFdtCommunication;
struct IDtmActiveXControl;

/// The default interface of a model's business-object class. It has no methods of
/// its own; each model library declares its id.
struct IDTMCore : IDispatch
{
protected:
    ~IDTMCore() = default;
};

/// The life cycle of a DTM, driven by the frame.
struct IDtm : IDispatch
{
    virtual HRESULT Environment(BSTR systemTag, IFdtContainer* container, VARIANT_BOOL* result) = 0;
    virtual HRESULT InitNew(BSTR deviceTypeDocument, VARIANT_BOOL* result) = 0;
    virtual HRESULT Config(BSTR userInformationDocument, VARIANT_BOOL* result) = 0;
    virtual HRESULT SetCommunication(IFdtCommunication* communication, VARIANT_BOOL* result) = 0;
    virtual HRESULT PrepareToRelease(VARIANT_BOOL* result) = 0;
    virtual HRESULT PrepareToReleaseCommunication(VARIANT_BOOL* result) = 0;
    virtual HRESULT ReleaseCommunication(VARIANT_BOOL* result) = 0;
    virtual HRESULT PrepareToDelete(VARIANT_BOOL* result) = 0;
    virtual HRESULT SetLanguage(LONG languageId, VARIANT_BOOL* result) = 0;
    virtual HRESULT GetFunctions(BSTR operationPhase, BSTR* functionsDocument) = 0;
    virtual HRESULT InvokeFunctionRequest(BSTR invokeId, BSTR functionCallDocument, VARIANT_BOOL* result) = 0;
    virtual HRESULT PrivateDialogEnabled(VARIANT_BOOL enabled, VARIANT_BOOL* result) = 0;

protected:
    ~IDtm() = default;
};

/// Names the user-interface control of a function.
struct IDtmActiveXInformation : IDispatch
{
    /// The control's class id, 36 characters without braces.
    virtual HRESULT GetActiveXGuid(BSTR functionCallDocument, BSTR* classId) = 0;
    virtual HRESULT GetActiveXProgId(BSTR functionCallDocument, BSTR* progId) = 0;

protected:
    ~IDtmActiveXInformation() = default;
};

struct IDtmInformation : IDispatch
{
    virtual HRESULT GetInformation(BSTR* informationDocument) = 0;

protected:
    ~IDtmInformation() = default;
};

/// The DTM's parameter document, read and written as a whole.
struct IDtmParameter : IDispatch
{
    virtual HRESULT GetParameters(BSTR parameterPath, BSTR* parameterDocument) = 0;
    virtual HRESULT SetParameters(BSTR parameterPath, BSTR parameterDocument, VARIANT_BOOL* result) = 0;

protected:
    ~IDtmParameter() = default;
};

/// Notices of the frame to the DTM.
struct IFdtEvents : IDispatch
{
    virtual HRESULT OnChildParameterChanged(BSTR systemTag) = 0;
    virtual HRESULT OnParameterChanged(BSTR systemTag, BSTR parameterText) = 0;
    virtual HRESULT OnLockDataSet(BSTR systemTag, BSTR lockText) = 0;
    virtual HRESULT OnUnlockDataSet(BSTR systemTag, BSTR unlockText, VARIANT_BOOL* result) = 0;

protected:
    ~IFdtEvents() = default;
};

/// Upload and download of the device's parameters.
struct IDtmOnlineParameter : IDispatch
{
    virtual HRESULT FirstOperation(BSTR text, VARIANT_BOOL* result) = 0;
    virtual HRESULT DownloadRequest(BSTR invokeId, BSTR text, VARIANT_BOOL* result) = 0;
    virtual HRESULT UploadRequest(BSTR invokeId, BSTR text, VARIANT_BOOL* result) = 0;

protected:
    ~IDtmOnlineParameter() = default;
};

/// The persisted data set of a DTM (not dual: its methods start at slot 3).
struct IPersistStreamInit : IUnknown
{
    virtual HRESULT GetClassID(CLSID* classId) = 0;
    /// S_OK when changed since the last save, S_FALSE when not.
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER* size) = 0;
    virtual HRESULT InitNew() = 0;

protected:
    ~IPersistStreamInit() = default;
};

/// What a DTM's user-interface control asks of the business object besides
/// device requests.
struct IDTMBaseServices : IDispatch
{
    virtual HRESULT CloseRequest(BSTR invokeId) = 0;
    virtual HRESULT GetText(BSTR key, BSTR* text) = 0;
    virtual HRESULT LockDataSet(VARIANT_BOOL* granted) = 0;
    virtual HRESULT UnlockDataSet(VARIANT_BOOL* done) = 0;
    virtual HRESULT GetVersionInfo(BSTR* versionText) = 0;
    virtual HRESULT GetDTMInfo(BSTR* dtmInfoDocument) = 0;
    /// `*value` is an initialised VARIANT; the callee replaces it.
    virtual HRESULT GetItem(BSTR name, VARIANT* value) = 0;
    /// `value` is borrowed for the call; the callee copies what it keeps.
    virtual HRESULT SetItem(BSTR name, VARIANT value, VARIANT_BOOL* accepted) = 0;
    virtual HRESULT RegisterActiveXControl(BSTR progIdText, BSTR invokeId, IDtmActiveXControl* control,
                                           VARIANT_BOOL lockDataSet, VARIANT_BOOL* result) = 0;
    virtual HRESULT UnregisterActiveXControl(BSTR invokeId, VARIANT_BOOL unlockDataSet, VARIANT_BOOL* result) = 0;

protected:
    ~IDTMBaseServices() = default;
};

/// Numbered device requests of the user interface; answers arrive later
/// through the control's IUpdateUI.
struct IUIServices : IDispatch
{
    virtual HRESULT WriteRequest(BSTR groupId, BSTR requestDocument, BSTR* result) = 0;
    virtual HRESULT ReadRequest(BSTR groupId, BSTR requestDocument, BSTR* result) = 0;

protected:
    ~IUIServices() = default;
};

DTM_SMARTPTR_TYPEDEF(IDtm);
DTM_SMARTPTR_TYPEDEF(IDtmActiveXInformation);
DTM_SMARTPTR_TYPEDEF(IDtmInformation);
DTM_SMARTPTR_TYPEDEF(IDtmParameter);
DTM_SMARTPTR_TYPEDEF(IFdtEvents);
DTM_SMARTPTR_TYPEDEF(IDtmOnlineParameter);
DTM_SMARTPTR_TYPEDEF(IPersistStreamInit);
DTM_SMARTPTR_TYPEDEF(IDTMBaseServices);
DTM_SMARTPTR_TYPEDEF(IUIServices);
