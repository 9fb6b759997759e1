// CDTMCore<Identity, Kind>: the business object of a device library, the COM
// class the frame creates (as CComObject<CDTMCore<...>>) by the model's class
// id or ProgIDs. Each model instantiates it with its identity and its device
// kind, in its own library, which has declared the model's IDTMCore id before
// including this.
//
// Its one data member is the embedded device class; every FDT method forwards
// unchanged to the DTM base's entry point, or to the device class for the
// online parameters and the user-interface requests. The interface map is the
// same for every kind, except that IDtmOnlineParameter is answered only for a
// kind that has the online parameters (E_NOINTERFACE otherwise). The final
// construction initialises the DTM base with the library's module and the
// object's own IDtm; an instance that cannot be initialised is not made. The
// final release ends an instance the frame let go of without its release.
//
//   DTM_DECLARE_INTERFACE_ID(IDTMCore, "...");                            // the model's id
//   using CTMX330DTMCore = CDTMCore<kTMX330Identity, kTransmitterKind>;   // OBJECT_ENTRY(CTMX330DTMCore)
#pragma once

#include "devices/common/ModelIdentity.h"
#include "devices/transmitter/DTMCoreImpl.h"
#include "devices/transmitter/DeviceKind.h"

#include "platform/com/ComCoClass.h"
#include "platform/com/ComModule.h"
#include "platform/com/ComObjectRoot.h"
#include "platform/com/DispatchImpl.h"
#include "platform/fdt/FdtDtmInterfaces.h"
#include "platform/fdt/FdtInterfaceIds.h"

/// The model's ids as objects of their own, for the template arguments that
/// take their addresses.
template <const ModelIdentity& Identity>
struct ModelIds
{
    static constexpr CLSID classId = Identity.classId;
    static constexpr GUID libraryId = Identity.libraryId;
};

/// The type-library versions of the dispatch parts.
namespace DTMCoreTypeLibraries {
inline constexpr WORD kFdtMajor = 1;
inline constexpr WORD kFdtMinor = 20100;
inline constexpr WORD kOnlineParameterMinor = 2;
} // namespace DTMCoreTypeLibraries

/// The frame's apartment thread (the class is apartment-threaded).
template <const ModelIdentity& Identity, const DeviceKind& Kind>
class CDTMCore : public CComObjectRootEx<CComSingleThreadModel>,
                 public CComCoClass<CDTMCore<Identity, Kind>, &ModelIds<Identity>::classId>,
                 public IDispatchImpl<IDTMCore, &uuidof<IDTMCore>(), &ModelIds<Identity>::libraryId>,
                 public IDispatchImpl<IDtm, &uuidof<IDtm>(), &LIBID_Fdt100, DTMCoreTypeLibraries::kFdtMajor,
                                      DTMCoreTypeLibraries::kFdtMinor>,
                 public IDispatchImpl<IDtmActiveXInformation, &uuidof<IDtmActiveXInformation>(), &LIBID_Fdt100,
                                      DTMCoreTypeLibraries::kFdtMajor, DTMCoreTypeLibraries::kFdtMinor>,
                 public IDispatchImpl<IDTMBaseServices, &uuidof<IDTMBaseServices>(), &LIBID_PELVANESATELLITE_01Lib>,
                 public IDispatchImpl<IDtmInformation, &uuidof<IDtmInformation>(), &LIBID_Fdt100,
                                      DTMCoreTypeLibraries::kFdtMajor, DTMCoreTypeLibraries::kFdtMinor>,
                 public IDispatchImpl<IDtmParameter, &uuidof<IDtmParameter>(), &LIBID_Fdt100,
                                      DTMCoreTypeLibraries::kFdtMajor, DTMCoreTypeLibraries::kFdtMinor>,
                 public IDispatchImpl<IFdtEvents, &uuidof<IFdtEvents>(), &LIBID_Fdt100, DTMCoreTypeLibraries::kFdtMajor,
                                      DTMCoreTypeLibraries::kFdtMinor>,
                 public IDispatchImpl<IDtmOnlineParameter, &uuidof<IDtmOnlineParameter>(), &LIBID_Fdt100,
                                      DTMCoreTypeLibraries::kFdtMajor, DTMCoreTypeLibraries::kOnlineParameterMinor>,
                 public IPersistStreamInit,
                 public IDispatchImpl<IUIServices, &uuidof<IUIServices>(), &LIBID_ZandorDTMServicesLib>
{
public:
    CDTMCore() : m_core(Identity, Kind) {}

    using CComCoClass<CDTMCore<Identity, Kind>, &ModelIds<Identity>::classId>::GetObjectCLSID;

    DECLARE_REGISTRY_DATA(u"DTMCore Class", Identity.progId, Identity.versionIndependentProgId, u"Apartment")

    BEGIN_CATEGORY_MAP(CDTMCore)
    IMPLEMENTED_CATEGORY(CATID_FdtDtmFirst)
    IMPLEMENTED_CATEGORY(CATID_FdtDtmSecond)
    END_CATEGORY_MAP()

    BEGIN_COM_MAP(CDTMCore)
    COM_INTERFACE_ENTRY(IDTMCore)
    COM_INTERFACE_ENTRY2(IDispatch, IDtm)
    COM_INTERFACE_ENTRY(IDtm)
    COM_INTERFACE_ENTRY(IDtmActiveXInformation)
    COM_INTERFACE_ENTRY(IDTMBaseServices)
    COM_INTERFACE_ENTRY(IDtmInformation)
    COM_INTERFACE_ENTRY(IDtmParameter)
    COM_INTERFACE_ENTRY_FUNC(uuidof<IDtmOnlineParameter>(), 0, &CDTMCore::QueryOnlineParameter)
    COM_INTERFACE_ENTRY(IFdtEvents)
    COM_INTERFACE_ENTRY(IPersistStreamInit)
    COM_INTERFACE_ENTRY(IUIServices)
    END_COM_MAP()

    /// S_OK once the DTM base is initialised; E_FAIL leaves nothing of the instance.
    HRESULT FinalConstruct()
    {
        IDtm* self = nullptr;
        const HRESULT hr = _InternalQueryInterface(uuidof<IDtm>(), reinterpret_cast<void**>(&self));
        if (FAILED(hr))
            return hr;
        const bool initialized = m_core.Initialize(GetThisModule().GetModuleInstance(), self);
        self->Release();
        return initialized ? S_OK : E_FAIL;
    }

    /// The last reference went (the object's thread): an instance the frame let go
    /// of without its release ends its work, its connection and its framework first.
    void FinalRelease() { m_core.EndWithoutRelease(); }

    /// The map's gate of IDtmOnlineParameter: the interface when the kind has it.
    static HRESULT QueryOnlineParameter(void* self, REFIID /*riid*/, void** object, DWORD_PTR /*data*/)
    {
        *object = nullptr;
        if constexpr (!Kind.hasOnlineParameter)
        {
            static_cast<void>(self);
            return E_NOINTERFACE;
        }
        else
        {
            IDtmOnlineParameter* online = static_cast<CDTMCore*>(self);
            online->AddRef();
            *object = online;
            return S_OK;
        }
    }

    /// The embedded device class.
    CDTMCoreImpl& Core() noexcept { return m_core; }

    // --- IDtm -----------------------------------------------------------------

    HRESULT Environment(BSTR systemTag, IFdtContainer* container, VARIANT_BOOL* result) override
    {
        // The entry point takes the references it keeps.
        return m_core._Environment(systemTag, container, result);
    }
    HRESULT InitNew(BSTR deviceType, VARIANT_BOOL* result) override { return m_core._InitNew(deviceType, result); }
    HRESULT Config(BSTR userInformation, VARIANT_BOOL* result) override
    {
        return m_core._Config(userInformation, result);
    }
    HRESULT SetCommunication(IFdtCommunication* communication, VARIANT_BOOL* result) override
    {
        return m_core._SetCommunication(communication, result);
    }
    HRESULT PrepareToRelease(VARIANT_BOOL* result) override { return m_core._PrepareToRelease(result); }
    HRESULT PrepareToReleaseCommunication(VARIANT_BOOL* result) override
    {
        return m_core._PrepareToReleaseCommunication(result);
    }
    HRESULT ReleaseCommunication(VARIANT_BOOL* result) override { return m_core._ReleaseCommunication(result); }
    HRESULT PrepareToDelete(VARIANT_BOOL* result) override { return m_core._PrepareToDelete(result); }
    HRESULT SetLanguage(LONG languageId, VARIANT_BOOL* result) override
    {
        return m_core._SetLanguage(languageId, result);
    }
    HRESULT GetFunctions(BSTR operationPhase, BSTR* functions) override
    {
        return m_core._GetFunctions(operationPhase, functions);
    }
    HRESULT InvokeFunctionRequest(BSTR invokeId, BSTR functionCall, VARIANT_BOOL* result) override
    {
        return m_core._InvokeFunctionRequest(invokeId, functionCall, result);
    }
    HRESULT PrivateDialogEnabled(VARIANT_BOOL enabled, VARIANT_BOOL* result) override
    {
        return m_core._PrivateDialogEnabled(enabled, result);
    }

    // --- IDtmActiveXInformation ---------------------------------------------------

    HRESULT GetActiveXGuid(BSTR functionCall, BSTR* classId) override
    {
        return m_core._GetActiveXGuid(functionCall, classId);
    }
    HRESULT GetActiveXProgId(BSTR functionCall, BSTR* progId) override
    {
        return m_core._GetActiveXProgId(functionCall, progId);
    }

    // --- IDTMBaseServices (the user-interface controls) ------------------------------

    HRESULT CloseRequest(BSTR invokeId) override { return m_core._CloseRequest(invokeId); }
    HRESULT GetText(BSTR key, BSTR* text) override { return m_core._GetText(key, text); }
    HRESULT LockDataSet(VARIANT_BOOL* granted) override { return m_core._LockDataSet(granted); }
    HRESULT UnlockDataSet(VARIANT_BOOL* done) override { return m_core._UnlockDataSet(done); }
    HRESULT GetVersionInfo(BSTR* versionText) override { return m_core._GetVersionInfo(versionText); }
    HRESULT GetDTMInfo(BSTR* dtmInfoDocument) override { return m_core._GetDTMInfo(dtmInfoDocument); }
    HRESULT GetItem(BSTR name, VARIANT* value) override { return m_core._GetItem(name, value); }
    HRESULT SetItem(BSTR name, VARIANT value, VARIANT_BOOL* accepted) override
    {
        return m_core._SetItem(name, value, accepted);
    }
    HRESULT RegisterActiveXControl(BSTR progIdText, BSTR invokeId, IDtmActiveXControl* control,
                                   VARIANT_BOOL lockDataSet, VARIANT_BOOL* result) override
    {
        // The entry point holds the control for the call and the manager keeps its own.
        return m_core._RegisterActiveXControl(progIdText, invokeId, control, lockDataSet, result);
    }
    HRESULT UnregisterActiveXControl(BSTR invokeId, VARIANT_BOOL unlockDataSet, VARIANT_BOOL* result) override
    {
        return m_core._UnregisterActiveXControl(invokeId, unlockDataSet, result);
    }

    // --- IDtmInformation, IDtmParameter ----------------------------------------------

    HRESULT GetInformation(BSTR* informationDocument) override { return m_core._GetInformation(informationDocument); }
    HRESULT GetParameters(BSTR parameterPath, BSTR* parameterDocument) override
    {
        return m_core._GetParameters(parameterPath, parameterDocument);
    }
    HRESULT SetParameters(BSTR parameterPath, BSTR parameterDocument, VARIANT_BOOL* result) override
    {
        return m_core._SetParameters(parameterPath, parameterDocument, result);
    }

    // --- IFdtEvents -------------------------------------------------------------------

    HRESULT OnChildParameterChanged(BSTR systemTag) override { return m_core._OnChildParameterChanged(systemTag); }
    HRESULT OnParameterChanged(BSTR systemTag, BSTR parameterText) override
    {
        return m_core._OnParameterChanged(systemTag, parameterText);
    }
    HRESULT OnLockDataSet(BSTR systemTag, BSTR lockText) override { return m_core._OnLockDataSet(systemTag, lockText); }
    HRESULT OnUnlockDataSet(BSTR systemTag, BSTR unlockText, VARIANT_BOOL* result) override
    {
        return m_core._OnUnlockDataSet(systemTag, unlockText, result);
    }

    // --- IDtmOnlineParameter --------------------------------------------------

    /// Nothing to do before the first online operation.
    HRESULT FirstOperation(BSTR /*text*/, VARIANT_BOOL* result) override
    {
        if (!result)
            return E_POINTER;
        *result = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT DownloadRequest(BSTR invokeId, BSTR text, VARIANT_BOOL* result) override
    {
        return m_core.RequestDownload(invokeId, text, result);
    }
    HRESULT UploadRequest(BSTR invokeId, BSTR text, VARIANT_BOOL* result) override
    {
        return m_core.RequestUpload(invokeId, text, result);
    }

    // --- IPersistStreamInit ----------------------------------------------------

    HRESULT GetClassID(CLSID* classId) override { return m_core._GetClassID(classId); }
    HRESULT IsDirty() override { return m_core._IsDirty(); }
    HRESULT Load(IStream* stream) override { return m_core._Load(stream); }
    HRESULT Save(IStream* stream, BOOL clearDirty) override { return m_core._Save(stream, clearDirty); }
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override { return m_core._GetSizeMax(size); }
    HRESULT InitNew() override { return m_core._InitNew(); }

    // --- IUIServices ------------------------------------------------------------

    HRESULT WriteRequest(BSTR groupId, BSTR requestDocument, BSTR* result) override
    {
        return m_core.WriteRequest(groupId, requestDocument, result);
    }
    HRESULT ReadRequest(BSTR groupId, BSTR requestDocument, BSTR* result) override
    {
        return m_core.ReadRequest(groupId, requestDocument, result);
    }

private:
    CDTMCoreImpl m_core;
};
