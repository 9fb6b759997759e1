// CDTMCoreImpl: the device class, the part of the business object that plugs
// the device into the DTM base, for both device kinds. It answers the base's
// hooks from its model's identity and its own documents (language, device
// type, information document, class id, logger, tag, persisted objects,
// functions) and owns what the device part talks to the device with: the
// communication provider, the connection object, the command worker and the
// reader and writer objects, which are of its device kind's access class, and
// the request runner on which its user-interface requests run by the kind's
// dispatch tables. One instance is embedded in each CDTMCore of a device
// library.
//
// Threads: the hooks and the request entries run on the frame's apartment
// thread. The tag, the slave address, the cached bus address and the status
// text are also read by the request and worker threads: the tag, the
// slave-address object and the status text are written and copied under a small
// per-instance guard (never the DeviceLock, which is held across HART waits),
// the cached address is atomic. The destructor stops the request runner,
// pumping, before anything a request uses goes; an instance the frame let go
// of without releasing its communication ends its connection first.
#pragma once

#include "devices/common/CachedSlaveAddress.h"
#include "devices/common/ModelIdentity.h"
#include "devices/transmitter/CommandRequest.h"
#include "devices/transmitter/DeviceKind.h"
#include "devices/transmitter/RequestRunner.h"
#include "devices/transmitter/UIRequest.h"

#include "framework/communication/CommunicationProvider.h"
#include "framework/communication/HART/HartAccessSynchron.h"
#include "framework/communication/HART/SlaveAddressInfo.h"
#include "framework/dtmbase/DTMBase.h"
#include "framework/dtmbase/StringObject.h"
#include "framework/foundation/StandardCatchSet.h"
#include "framework/foundation/WorkerQueue.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"
#include "platform/win32/WinTypes.h"

#include <memory>
#include <atomic>
#include <mutex>

class CDTMCoreImpl : public CDTMBase, private IRequestSite
{
public:
    /// `identity` and `kind` outlive the object (they are library constants).
    CDTMCoreImpl(const ModelIdentity& identity, const DeviceKind& kind);
    ~CDTMCoreImpl() override;
    CDTMCoreImpl(const CDTMCoreImpl&) = delete;
    CDTMCoreImpl& operator=(const CDTMCoreImpl&) = delete;

    // --- Hooks ----------------------------------------------------------------

    /// Loads the localisation when `languageId` is not the current language, and
    /// the functions template when this instance has none yet or the language was
    /// loaded (then signals a function change). 520 for a language not listed.
    void OnSetLanguage(const _bstr_t& languageId) override;
    /// The device type's name equals the model's, exactly; an empty name never does.
    bool IsDeviceTypeSupported(const CDeviceType& deviceType) override;
    void FillInformationDocument(CDTMInformationDocument* document) override;
    CLSID GetClassID() override;
    /// The library's log file next to it, appended to; an unusable path leaves the
    /// logger unconfigured.
    void ConfigureLogger() override;
    /// Default tag, cached address 0, the tag and the slave address 0 persisted (in
    /// that order), the user-interface function, the state notification, the device
    /// lock made, status "Disconnected".
    void OnDeviceTypeAccepted(const CDeviceType& deviceType) override;
    /// A copy of the tag; any thread.
    _bstr_t GetTag() override;
    /// Starts the worker, attaches the provider to the connection, reader and writer,
    /// and queues the connect; true. A worker that cannot start raises.
    bool OnSetCommunication() override;
    /// Disconnects when connected, "Disconnected", and the shutdown thread, which
    /// stops the worker and the provider and then signals the end; true, `signalsLater` set.
    bool OnPrepareToReleaseCommunication(bool& signalsLater) override;
    /// Waits, pumping, for a shutdown thread still running and stops the worker: the
    /// framework's end follows, and no thread of this instance may call into it then.
    bool OnPrepareToRelease() override;
    /// The frame let go without releasing: the threads stopped as the destructor
    /// does (pumping, a running request ends on its own), then the connection ended
    /// as the release of communication ends it (a disconnect when connected, the
    /// provider terminated), so that the parent lets go of the events callback.
    void OnEndWithoutRelease() override;
    /// Function 1 (the test function): one user dialog, true, `handled` false.
    /// Any other id: false, `handled` as it was.
    bool OnInvokeFunction(LONG functionId, const _bstr_t& invokeId, _bstr_t& result, bool& handled) override;
    /// The document takes the slave-address object as its bus information.
    void FillParameterDocument(CDTMParameterDocument* document) override;
    /// Takes the document's tag and bus address; the cache takes the address. An
    /// address that does not read as a byte (550) is thrown before anything
    /// changes: tag, slave-address object and cache keep their values.
    bool SetParameters(CDTMParameterDocument* document) override;

    // --- Online parameters and user-interface requests --------------------------

    /// IDtmOnlineParameter::DownloadRequest / UploadRequest: queued for the worker, which
    /// signals the end; VARIANT_FALSE (S_OK, logged) when refused, nothing signalled then.
    HRESULT RequestDownload(BSTR invokeId, BSTR text, VARIANT_BOOL* result);
    HRESULT RequestUpload(BSTR invokeId, BSTR text, VARIANT_BOOL* result);
    /// IUIServices::WriteRequest / ReadRequest, on the frame's thread: the request
    /// is read and queued (a read of group 1 sends the online notice first), and
    /// the call answers S_OK at once with `result` untouched; the answer reaches
    /// every registered control later, exactly once. A request that cannot be
    /// read or queued is logged and gets no answer.
    HRESULT WriteRequest(BSTR groupId, BSTR requestDocument, BSTR* result);
    HRESULT ReadRequest(BSTR groupId, BSTR requestDocument, BSTR* result);
    /// Tells every registered control whether the connection is online (reason 0).
    void SendOnlineState();

    // --- State shared with the request and worker threads (any thread) -----------

    /// The bus address the connect and the request handlers use.
    BYTE GetCachedSlaveAddress() const noexcept { return m_cachedAddress.Get(); }
    /// "Connected", "Disconnected", or empty before a device type was accepted.
    _bstr_t GetStatusText() const;
    /// A copy of the slave-address object.
    CSlaveAddressInfo GetSlaveAddressInfo() const;
    /// The runner of the user-interface requests (its figures: waiting requests, thread).
    const CRequestRunner& Requests() const noexcept { return m_requests; }

    /// The worker's handler (worker thread); public for the queue and the tests.
    void ProcessCommandRequest(CommandRequest* request);

protected:
    const ModelIdentity& Identity() const noexcept { return m_identity; }
    void SetTag(const _bstr_t& tag);
    void SetStatusText(const _bstr_t& text);

private:
    /// The intake of ReadRequest and WriteRequest.
    void TakeRequest(UIRequest::Kind kind, BSTR groupId, BSTR requestDocument);
    /// A request on the runner's thread, by the read or the write table.
    void DispatchReadRequest(const UIRequest& request);
    void DispatchWriteRequest(const UIRequest& request);

    // IRequestSite (the runner's thread, the device lock held)
    _bstr_t RequestTag() override;
    BYTE RequestAddress() override;
    void NotifyControls(LONG reason, const _bstr_t& answer) override;
    /// The connect step, under the device lock: nothing when connected; otherwise the
    /// cache takes the slave-address object's number and the connect uses it.
    void ConnectDevice();
    /// An upload (`upload`) or download with the end signalled under `invokeId`, under the device lock.
    void RunOnlineOperation(const _bstr_t& invokeId, bool upload);
    /// Keeps the id in `kept` and queues a request of `kind` with its own copy.
    HRESULT QueueOnlineRequest(CommandRequestKind kind, BSTR invokeId, _bstr_t& kept, VARIANT_BOOL* result);
    unsigned ShutdownThread();
    /// The request runner (pumping while a request runs), a shutdown thread and the
    /// worker, stopped and waited for (the frame's thread).
    void StopThreads();
    /// Ends the connection, if any, under the device lock; a failure is logged.
    void EndConnection(const CHandlerLocation& location);
    /// Waits, pumping, for a shutdown thread still running (the frame's thread).
    void JoinShutdownThread();

    const ModelIdentity& m_identity;
    CCachedSlaveAddress m_cachedAddress;
    CStringObject m_tag; // written and copied under m_guard
    CCommunicationProvider m_provider;
    CHartAccessSynchron m_connection;
    _bstr_t m_uploadText;   // the frame's thread
    _bstr_t m_downloadText; // the frame's thread
    Threading::CWorkerQueue<CDTMCoreImpl, CommandRequest> m_worker{true, 1};
    CSlaveAddressInfo m_slaveAddress;            // written and copied under m_guard
    std::unique_ptr<CDeviceKindAccess> m_access; // the reader and writer below, with the kind's tables
    CHartDeviceAccess& m_reader;
    CHartDeviceAccess& m_writer;
    _bstr_t m_statusText;        // guarded by m_guard
    bool m_hasFunctions = false; // the frame's thread: this instance loaded its functions template
    mutable std::mutex m_guard;
    // Last: stopped first, made after what its requests use.
    CRequestRunner m_requests{[this](const UIRequest& request) {
        if (request.kind == UIRequest::Kind::Read)
            DispatchReadRequest(request);
        else
            DispatchWriteRequest(request);
    }};
    HANDLE m_shutdownThread = nullptr;    // the frame's thread; joined before a new start and at the end
    std::atomic<bool> m_releasing{false}; // from hook 11 until the next hook 10: online requests refused
};
