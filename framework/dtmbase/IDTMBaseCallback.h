// IDTMBaseCallback: the hooks through which the framework asks the device part
// of a DTM for what only the device knows.
//
// The device class derives from the DTM base, which carries this interface and
// supplies a default for every hook but the logger configuration; the device
// overrides the hooks it needs (its tag, the device types it supports, the
// objects it persists, its information and parameter documents, its
// communication life cycle, its functions). The framework implementation, the
// persistence manager and the function manager call the hooks through the
// pointer they were given, on the thread of the call that needs them.
//
//   if (!owner->IsDeviceTypeSupported(loaded))
//       throw CBaseException(DTM_LOCATION(u"..."), ERR_DEVICE_TYPE_NOT_SUPPORTED, u"");
//   owner->OnDeviceTypeAccepted(loaded);   // the device registers its persistent objects
//   owner->OnLibraryNotification(LibraryNotification::AfterLoad);
#pragma once

#include "framework/foundation/FdtEnums.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"
#include "platform/com/Variant.h"
#include "platform/xml/MsXml.h"

#include <cstdint>

class CDeviceType;
class CDTMInformationDocument;
class CDTMParameterDocument;

/// The events of OnLibraryNotification. The framework sends StateChanged and
/// AuxiliaryTextChanged only when the device part enabled them; the persistence
/// manager sends the four load and save events always.
enum class LibraryNotification : int32_t
{
    StateChanged = 1,
    BeforeLoad = 2,
    AfterLoad = 3,
    BeforeSave = 4,
    AfterSave = 5,
    AuxiliaryTextChanged = 6,
};

/// Abstract; the slot order below is part of the contract. The hooks may throw:
/// each caller says how it handles a failure. Callers borrow the pointer for as
/// long as the instance lives.
class IDTMBaseCallback
{
public:
    virtual ~IDTMBaseCallback() = default;

    /// The language id text ("1033") at initialisation and on every language change.
    virtual void OnSetLanguage(const _bstr_t& languageId) = 0;
    /// Whether a device type offered by the frame or read from a data set is this DTM's.
    virtual bool IsDeviceTypeSupported(const CDeviceType& deviceType) = 0;
    virtual _bstr_t GetVersionInfo() = 0;
    virtual void FillInformationDocument(CDTMInformationDocument* document) = 0;
    virtual _bstr_t GetInformationXML() = 0;
    /// The class id of the business object's COM class.
    virtual CLSID GetClassID() = 0;
    /// Configures the library's logger; the one hook without a default.
    virtual void ConfigureLogger() = 0;
    /// Once per instance, when the device type was accepted by a new data set or the
    /// first load: the device registers its persistent objects here.
    virtual void OnDeviceTypeAccepted(const CDeviceType& deviceType) = 0;
    /// The DTM's tag, the prefix of every log entry of the instance.
    virtual _bstr_t GetTag() = 0;
    virtual bool OnSetCommunication() = 0;
    /// Sets `signalsLater` when the device signals the end of the release itself.
    virtual bool OnPrepareToReleaseCommunication(bool& signalsLater) = 0;
    virtual bool OnReleaseCommunication() = 0;
    virtual bool OnPrepareToRelease() = 0;
    virtual bool OnPrepareToDelete() = 0;
    /// A function invoked under `invokeId` that has no function object of its own;
    /// `handled` tells whether the device reports the end itself.
    virtual bool OnInvokeFunction(LONG functionId, const _bstr_t& invokeId, _bstr_t& result, bool& handled) = 0;
    /// The last step of every fill of the parameter document.
    virtual void FillParameterDocument(CDTMParameterDocument* document) = 0;
    /// Takes over a parameter document the frame hands in; true when accepted.
    virtual bool SetParameters(CDTMParameterDocument* document) = 0;
    /// Slot kept for the layout; nothing calls it.
    virtual void Hook18(const _bstr_t& first, const _bstr_t& second, const _bstr_t& third) = 0;
    virtual void OnLibraryNotification(LibraryNotification event) = 0;
    /// May change the functions document in place before it goes to the frame; the
    /// reference it is given is its own.
    virtual void UpdateFunctionsDocument(IXMLDOMDocument2Ptr document, FdtOperationPhase phase) = 0;
    /// Writes the item's value; leaving `value` as it is answers nothing.
    virtual void GetItem(const _bstr_t& name, VARIANT& value) = 0;
    virtual bool SetItem(const _bstr_t& name, const VARIANT& value) = 0;
    virtual void OnChildParameterChanged(const _bstr_t& systemTag) = 0;
    /// Slots kept for the layout; nothing calls them.
    virtual bool Hook24(const _bstr_t& argument) = 0;
    virtual bool Hook25(const _bstr_t& argument) = 0;
    virtual _bstr_t Hook26(const _bstr_t& first, const _bstr_t& second) = 0;
};
