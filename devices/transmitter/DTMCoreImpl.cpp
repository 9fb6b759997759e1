// The device class: its hooks, the intake and dispatch of the
// user-interface requests, and the online-parameter entries that later work
// fills in.
#include "devices/transmitter/DTMCoreImpl.h"

#include "devices/common/DeviceLock.h"
#include "devices/transmitter/DeviceDocuments.h"

#include "framework/communication/ApartmentWait.h"
#include "framework/documents/DTMInformationDocument.h"
#include "framework/documents/DTMParameterDocument.h"
#include "framework/documents/DeviceType.h"
#include "framework/dtmbase/FunctionActiveX.h"
#include "framework/dtmbase/FunctionManager.h"
#include "framework/dtmbase/ProgressTicker.h"
#include "framework/dtmbase/PersistenceManager.h"
#include "framework/dtmbase/UIManager.h"
#include "framework/dtmbase/UserDialog.h"
#include "framework/foundation/AutoLock.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/LanguageSupport.h"
#include "framework/foundation/Logger.h"
#include "framework/foundation/PathUtilities.h"
#include "framework/foundation/StandardCatchSet.h"
#include "framework/foundation/StringUtilities.h"
#include "framework/foundation/Threading.h"

#include "platform/com/Apartment.h"
#include "platform/com/ComModule.h"
#include "platform/win32/KernelObjects.h"

#include <memory>

namespace {

const _bstr_t kConnected(u"Connected");
const _bstr_t kDisconnected(u"Disconnected");
const _bstr_t kOnlineNotice(u"<DTMInfo state='Online' />");
const _bstr_t kOfflineNotice(u"<DTMInfo state='OffLine' />");

constexpr LONG kConnectTimeout = 50000;
constexpr LONG kTransactionTimeout = 20000;
constexpr LONG kDisconnectTimeout = 20000;

/// The data-set state of a data set just taken from the device.
constexpr LONG kDataSetUploaded = 3;

const char16_t* const kFailureAdvice = u"Please ensure that the DTM is online with the correct device address, and the "
                                       u"physical device is connected properly.";

/// The read group before which the controls get the online notice: the first
/// page's, for either device kind.
constexpr std::int32_t kOnlineNoticeGroup = 1;

} // namespace

CDTMCoreImpl::CDTMCoreImpl(const ModelIdentity& identity, const DeviceKind& kind)
    : m_identity(identity), m_access(kind.makeAccess()), m_reader(m_access->Reader()), m_writer(m_access->Writer())
{}

CDTMCoreImpl::~CDTMCoreImpl()
{
    StopThreads();
}

void CDTMCoreImpl::StopThreads()
{
    // A running request may wait for marshalled calls to the parent channel, which
    // run on this (the frame's) thread: pump while waiting for it.
    m_requests.Stop(true);
    // No thread of this instance outlives it; their calls to the frame need its thread.
    JoinShutdownThread();
    m_worker.Stop(true);
}

void CDTMCoreImpl::OnEndWithoutRelease()
{
    StopThreads();
    // Without the release of communication the parent still holds the connection
    // and the events callback, whose thread would wait for it at the provider's end.
    EndConnection(DTM_HANDLER_LOCATION(u"CDTMCoreImpl::OnEndWithoutRelease"));
    m_provider.Terminate();
}

void CDTMCoreImpl::EndConnection(const CHandlerLocation& location)
{
    if (!m_connection.IsConnected())
        return;
    // The response queue serves one waiter: the disconnect waits for the exchange
    // under way (the worker's connect, a request) to end. The frame thread keeps
    // taking calls meanwhile, which that exchange's state report may need.
    CApartmentLock lock(&DeviceLock());
    // A disconnect the parent refuses or answers with an error is logged, and the
    // release goes on: the provider's end ends the connection anyway.
    static_cast<void>(StandardCatchSet::Log(location, GetTag(), [&] {
        if (m_connection.IsConnected())
            m_connection.Disconnect();
    }));
}

bool CDTMCoreImpl::OnSetCommunication()
{
    JoinShutdownThread();
    m_releasing = false;
    m_worker.Start(this, &CDTMCoreImpl::ProcessCommandRequest);
    m_provider.Initialize(this, nullptr);
    for (CHartAccessSynchron* access :
         {&m_connection, static_cast<CHartAccessSynchron*>(&m_reader), static_cast<CHartAccessSynchron*>(&m_writer)})
        access->SetProvider(&m_provider);
    m_reader.SetTimeouts(kConnectTimeout, kTransactionTimeout, kDisconnectTimeout);
    m_writer.SetTimeouts(kConnectTimeout, kTransactionTimeout, kDisconnectTimeout);
    auto request = std::make_unique<CommandRequest>(CommandRequest{CommandRequestKind::Connect, _bstr_t()});
    if (m_worker.Enqueue(request.get()))
        static_cast<void>(request.release());
    return true;
}

bool CDTMCoreImpl::OnPrepareToReleaseCommunication(bool& signalsLater)
{
    signalsLater = true;
    m_releasing = true;
    EndConnection(DTM_HANDLER_LOCATION(u"CDTMCoreImpl::OnPrepareToReleaseCommunication"));
    SetStatusText(kDisconnected);
    JoinShutdownThread();
    const auto [thread, id] = Threading::StartThread(this, &CDTMCoreImpl::ShutdownThread);
    static_cast<void>(id);
    if (!thread)
        throw CBaseException(DTM_LOCATION(u"CDTMCoreImpl::OnPrepareToReleaseCommunication"), ERR_THREAD_CREATION_FAILED,
                             u"shutdown thread");
    m_shutdownThread = thread;
    return true;
}

bool CDTMCoreImpl::OnPrepareToRelease()
{
    // The framework is torn down when the release runs, before this object's end:
    // the shutdown thread's progress and signal, or a request under way, would reach it then.
    JoinShutdownThread();
    m_worker.Stop(true);
    return true;
}

void CDTMCoreImpl::ProcessCommandRequest(CommandRequest* request)
{
    if (!request)
        return;
    static_cast<void>(StandardCatchSet::Log(DTM_HANDLER_LOCATION(u""), GetTag(), [&] {
        switch (request->kind)
        {
        case CommandRequestKind::Connect: ConnectDevice(); break;
        case CommandRequestKind::Upload: RunOnlineOperation(request->text, true); break;
        case CommandRequestKind::Download: RunOnlineOperation(request->text, false); break;
        default: break;
        }
    }));
}

void CDTMCoreImpl::ConnectDevice()
{
    m_connection.SetTimeouts(kConnectTimeout, kTransactionTimeout, kDisconnectTimeout);
    // A write of a request connects on its own: the two connects must not cross.
    CAutoLock lock(&DeviceLock());
    if (m_connection.IsConnected())
        return;
    // The cache is 0 until the frame sets parameters: a loaded data set connects at
    // its own address, not at whatever device answers at 0. A refused address text
    // throws here, and no connect is made.
    const BYTE address = m_cachedAddress.RefreshFrom(m_slaveAddress, m_guard);
    m_connection.Connect(GetTag(), address, _bstr_t(u""));
    SetStatusText(kConnected);
}

void CDTMCoreImpl::RunOnlineOperation(const _bstr_t& invokeId, bool upload)
{
    CAutoLock lock(&DeviceLock());
    SetIsCommunicating(true);
    bool success = false;
    bool locked = false;
    try
    {
        if (upload)
            locked = GetPersistenceManager()->LockDataSet();
        success = (!upload || locked) && m_connection.IsConnected();
    }
    catch (const CBaseException& e)
    {
        // A download reports it like any other failure.
        if (upload && e.GetErrorCode() == ERR_FDT_COMMUNICATION_ERROR)
        {
            _bstr_t message(u"FDT communication error occurred during upload: ");
            message += e.GetErrorText();
            SignalError(message);
        }
    }
    catch (...)
    {
        // Any other failure is a failed operation.
    }
    if (success)
        SetDataSetState(kDataSetUploaded);
    else
    {
        SignalError(upload ? u"Upload failed!" : u"Download failed!");
        _bstr_t text(upload ? u"Upload failed. " : u"Download failed. ");
        text += kFailureAdvice;
        CUserDialog(this).ShowDialog(FdtMessageType::MessageExclamation, u"Tutorial DTM", text);
    }
    if (upload)
        SignalUploadFinished(invokeId, success);
    else
        SignalDownloadFinished(invokeId, success);
    if (locked)
        static_cast<void>(GetPersistenceManager()->UnlockDataSet());
    SetIsCommunicating(false);
}

HRESULT CDTMCoreImpl::QueueOnlineRequest(CommandRequestKind kind, BSTR invokeId, _bstr_t& kept, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    static_cast<void>(StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CDTMCoreImpl::QueueOnlineRequest"), LogTag(), [&] {
        kept = invokeId ? _bstr_t(invokeId, true) : _bstr_t(u"");
        static_cast<void>(VerifyCondition(IncomingCondition::IDtmOnlineParameter));
        // Once the release of communication began, the stopped worker would never run it.
        if (m_releasing)
            throw CBaseException(DTM_LOCATION(u"CDTMCoreImpl::QueueOnlineRequest"), ERR_NOT_SUPPORTED,
                                 u"communication is being released");
        auto request = std::make_unique<CommandRequest>(CommandRequest{kind, kept});
        if (!m_worker.Enqueue(request.get()))
            throw CBaseException(DTM_LOCATION(u"CDTMCoreImpl::QueueOnlineRequest"), ERR_NOT_SUPPORTED,
                                 u"the command worker does not run");
        static_cast<void>(request.release());
        *result = VARIANT_TRUE;
    }));
    return S_OK;
}

unsigned CDTMCoreImpl::ShutdownThread()
{
    CoInitialize(nullptr);
    static_cast<void>(StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CDTMCoreImpl::ShutdownThread"), GetTag(), [&] {
        std::unique_ptr<CProgressTicker> ticker = CProgressTicker::Create();
        const bool ticking = ticker->Initialize(this, nullptr, true) &&
                             ticker->RunProgress(DWORD{500}, SHORT{10}, _bstr_t(u"Shutdown ... Please wait..."));
        m_worker.Stop(false);
        m_provider.Terminate();
        if (ticking)
            ticker->WaitForCompletion(true);
        ticker->Terminate();
    }));
    SignalPreparedToReleaseCommunication();
    CoUninitialize();
    return 0;
}

void CDTMCoreImpl::JoinShutdownThread()
{
    if (!m_shutdownThread)
        return;
    static_cast<void>(Threading::WaitForObjectWithMessagePump(m_shutdownThread, INFINITE));
    CloseHandle(m_shutdownThread);
    m_shutdownThread = nullptr;
}

void CDTMCoreImpl::OnSetLanguage(const _bstr_t& languageId)
{
    CLanguageSupport* language = GetLanguageSupport();
    bool loaded = false;
    if (language->GetLanguageId().view() != languageId.view())
    {
        language->SetLanguageFromString(_bstr_t(DeviceDocuments::kLocalization), languageId, false);
        loaded = true;
    }
    // The function manager starts with a document of its own, so "has one" cannot
    // tell whether this instance loaded its template: the instance keeps that.
    if (!m_hasFunctions || loaded)
    {
        GetFunctionManager()->LoadTemplate(_bstr_t(DeviceDocuments::kFunctions));
        m_hasFunctions = true;
        SignalFunctionChanged();
    }
}

bool CDTMCoreImpl::IsDeviceTypeSupported(const CDeviceType& deviceType)
{
    return m_identity.Supports(deviceType.GetVerInfo_Name().view());
}

void CDTMCoreImpl::FillInformationDocument(CDTMInformationDocument* document)
{
    document->LoadTemplate(_bstr_t(DeviceDocuments::kInformationTemplate));
    document->SetFdtVersion(1, 2, 0, 0);
    document->SetVersionInformation(_bstr_t(m_identity.dtmName), _bstr_t(DeviceFamily::kVendor),
                                    _bstr_t(m_identity.dtmVersion), _bstr_t(m_identity.dtmDate));
    CDeviceType deviceType;
    if (document->GetDeviceTypeCount() > 0 && document->GetDeviceType(0, &deviceType))
    {
        deviceType.SetVersionInfo(_bstr_t(m_identity.deviceTypeName), _bstr_t(DeviceFamily::kVendor),
                                  _bstr_t(m_identity.deviceTypeVersion), _bstr_t(m_identity.deviceTypeDate));
        deviceType.AddBusCategory(_bstr_t(DeviceFamily::kHartProtocolId), _bstr_t(DeviceFamily::kBusCategoryName),
                                  FdtCommunicationType::Required);
    }
}

CLSID CDTMCoreImpl::GetClassID()
{
    return m_identity.classId;
}

void CDTMCoreImpl::ConfigureLogger()
{
    const _bstr_t path = CombineFilePath(GetModuleDirectory(GetThisModule().GetModuleInstance()), u"log.txt");
    // The path goes into an attribute: a quote or an ampersand in a directory name
    // must not end it early.
    _bstr_t configuration(u"<Configuration outFile='");
    configuration += CStringUtilities::EscapeAttributeValue(path);
    configuration += u"' logLevel='LOG_LEVEL_LIBRARY_TRACE' />";
    GetLogger()->Initialize(configuration);
}

void CDTMCoreImpl::OnDeviceTypeAccepted(const CDeviceType& /*deviceType*/)
{
    SetTag(_bstr_t(m_identity.deviceTypeName));
    m_cachedAddress.Reset();
    GetPersistenceManager()->AddPersistentObject(&m_tag);
    {
        std::lock_guard lock(m_guard);
        m_slaveAddress.SetSlaveAddress(0);
    }
    GetPersistenceManager()->AddPersistentObject(&m_slaveAddress);
    GetFunctionManager()->RegisterFunction(std::make_unique<CFunctionActiveX>(
        DeviceDocuments::kUserInterfaceFunctionId, _bstr_t(m_identity.userInterfaceProgId), GetUIManager()));
    RegisterLibraryNotification(LibraryNotification::StateChanged, true);
    DeviceLock();
    SetStatusText(kDisconnected);
}

_bstr_t CDTMCoreImpl::GetTag()
{
    std::lock_guard lock(m_guard);
    return m_tag.GetString();
}

bool CDTMCoreImpl::OnInvokeFunction(LONG functionId, const _bstr_t& /*invokeId*/, _bstr_t& /*result*/, bool& handled)
{
    if (functionId != DeviceDocuments::kTestFunctionId)
        return false;
    handled = false;
    CUserDialog(this).ShowDialog(FdtMessageType::MessageExclamation, u"DTM", u"Function was executed synchronously.");
    return true;
}

void CDTMCoreImpl::FillParameterDocument(CDTMParameterDocument* document)
{
    FillBusInformation(m_identity, *document, m_slaveAddress, m_guard, m_cachedAddress);
}

bool CDTMCoreImpl::SetParameters(CDTMParameterDocument* document)
{
    const _bstr_t tag = document->GetTag();
    // Read into a scratch object first: an address out of range must not reach
    // the data set, where it would be saved and refused at every connect.
    CSlaveAddressInfo incoming;
    document->GetBusInformation(&incoming);
    static_cast<void>(incoming.GetSlaveAddress());

    SetTag(tag);
    {
        std::lock_guard lock(m_guard);
        document->GetBusInformation(&m_slaveAddress);
    }
    m_cachedAddress.RefreshFrom(m_slaveAddress, m_guard);
    return true;
}

HRESULT CDTMCoreImpl::RequestDownload(BSTR invokeId, BSTR /*text*/, VARIANT_BOOL* result)
{
    return QueueOnlineRequest(CommandRequestKind::Download, invokeId, m_downloadText, result);
}

HRESULT CDTMCoreImpl::RequestUpload(BSTR invokeId, BSTR /*text*/, VARIANT_BOOL* result)
{
    return QueueOnlineRequest(CommandRequestKind::Upload, invokeId, m_uploadText, result);
}

HRESULT CDTMCoreImpl::WriteRequest(BSTR groupId, BSTR requestDocument, BSTR* /*result*/)
{
    TakeRequest(UIRequest::Kind::Write, groupId, requestDocument);
    return S_OK;
}

HRESULT CDTMCoreImpl::ReadRequest(BSTR groupId, BSTR requestDocument, BSTR* /*result*/)
{
    TakeRequest(UIRequest::Kind::Read, groupId, requestDocument);
    return S_OK;
}

void CDTMCoreImpl::TakeRequest(UIRequest::Kind kind, BSTR groupId, BSTR requestDocument)
{
    static_cast<void>(RunLogged([&] {
        auto request =
            std::make_unique<UIRequest>(UIRequest::Take(kind, BstrView(groupId), _bstr_t(requestDocument, true)));
        if (kind == UIRequest::Kind::Read && request->groupNumber == kOnlineNoticeGroup)
            SendOnlineState();
        m_requests.Submit(std::move(request));
    }));
}

void CDTMCoreImpl::SendOnlineState()
{
    // The connection's own state, not the status text: that text stays "Connected"
    // when the channel breaks off by itself. Only the connection moves the DTM into
    // Online and out of it (an abort of the channel included), so the DTM's state is
    // the connection's, read without the provider's lock: the provider holds that
    // lock while it reports a state change to the frame, which runs on this thread,
    // so waiting for the lock here would dead-lock. No channel yet is offline.
    const bool online = GetState() == DTMState::Online;
    GetUIManager()->NotifyAll(UpdateReason::OnlineState, online ? kOnlineNotice : kOfflineNotice);
}

void CDTMCoreImpl::DispatchReadRequest(const UIRequest& request)
{
    m_access->RunRead(DeviceLock(), *this, request);
}

void CDTMCoreImpl::DispatchWriteRequest(const UIRequest& request)
{
    m_access->RunWrite(DeviceLock(), *this, request);
}

_bstr_t CDTMCoreImpl::RequestTag()
{
    return GetTag();
}

BYTE CDTMCoreImpl::RequestAddress()
{
    // Every request takes the slave-address object's number into the cache first;
    // an address the object refuses fails the request and keeps the cache.
    return m_cachedAddress.RefreshFrom(m_slaveAddress, m_guard);
}

void CDTMCoreImpl::NotifyControls(LONG reason, const _bstr_t& answer)
{
    GetUIManager()->NotifyAll(reason, answer);
}

_bstr_t CDTMCoreImpl::GetStatusText() const
{
    std::lock_guard lock(m_guard);
    return m_statusText;
}

CSlaveAddressInfo CDTMCoreImpl::GetSlaveAddressInfo() const
{
    std::lock_guard lock(m_guard);
    return m_slaveAddress;
}

void CDTMCoreImpl::SetTag(const _bstr_t& tag)
{
    std::lock_guard lock(m_guard);
    m_tag.SetValue(tag);
}

void CDTMCoreImpl::SetStatusText(const _bstr_t& text)
{
    std::lock_guard lock(m_guard);
    m_statusText = text;
}
