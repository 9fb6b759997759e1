// CPersistenceManager: the stream of the persisted data set, the dirty state
// and the counted data-set lock with its one frame request at a time.
#include "framework/dtmbase/PersistenceManager.h"

#include "framework/dtmbase/DTMStateTypes.h"
#include "framework/dtmbase/IContainerServices.h"
#include "framework/dtmbase/IDTMBaseCallback.h"
#include "framework/dtmbase/IDTMNotification.h"
#include "framework/dtmbase/IDTMStatus.h"
#include "framework/documents/DeviceType.h"
#include "framework/documents/IPersistence.h"
#include "framework/foundation/AutoLock.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/Conversions.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/Logger.h"
#include "framework/foundation/StandardCatchSet.h"
#include "framework/foundation/StreamWrapper.h"
#include "framework/foundation/Threading.h"

#include "platform/com/Apartment.h"
#include "platform/win32/CurrentThread.h"
#include "platform/win32/KernelObjects.h"

// Saves and loads the data set as one ordered stream, tracks whether it has changed, and counts
// data-set locks so that the frame is asked only for the first lock and the last unlock. Init and
// AddPersistentObject come before a save or load, since WriteToStream and ReadFromStream walk the
// same parts in the same order. The lock count, the dirty flag and the blocked flag are guarded by
// m_cs, which is released during frame calls; for that time a CFrameRequest marks the request as
// taken, and its destructor lets waiting threads try again.
class CPersistenceManager::CFrameRequest
{
public:
    /// Called under m_cs by the thread that makes the request.
    explicit CFrameRequest(CPersistenceManager& manager) : m_manager(manager)
    {
        // The id lets TakeTurnLocked tell a nested call on this thread from a call on another one;
        // 0 means no request.
        m_manager.m_requestThread = GetCurrentThreadId();
        ResetEvent(m_manager.m_requestEnded);
    }
    /// Takes m_cs itself: the request ends also when the frame call threw.
    ~CFrameRequest()
    {
        // Clearing the id and setting the event belong under one lock: otherwise another thread
        // could begin a request in between, and its freshly reset event would be set at once.
        CAutoLock lock(&m_manager.m_cs);
        m_manager.m_requestThread = 0;
        SetEvent(m_manager.m_requestEnded);
    }
    CFrameRequest(const CFrameRequest&) = delete;
    CFrameRequest& operator=(const CFrameRequest&) = delete;

private:
    CPersistenceManager& m_manager;
};

CPersistenceManager::CPersistenceManager()
{
    // Manual reset, so the end of a request releases all waiting threads, and set at first because
    // no request is under way.
    m_requestEnded = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    if (!m_requestEnded)
        throw CBaseException(DTM_LOCATION(u"CPersistenceManager::CPersistenceManager"), ERR_OUT_OF_MEMORY,
                             u"CreateEvent");
    // Comes after the event check: a throwing constructor runs no destructor, so nothing may be
    // left to delete at that point.
    InitializeCriticalSection(&m_cs);
}

CPersistenceManager::~CPersistenceManager()
{
    // A remaining count is only logged; the frame is not asked to unlock here.
    if (m_lockCount != 0)
        GetLogger()->Log(LOG_LEVEL_ERROR, u"", DTM_LOCATION(u"CPersistenceManager::~CPersistenceManager"),
                         u"Missing UnlockDataSet!", u"");
    DeleteCriticalSection(&m_cs);
    CloseHandle(m_requestEnded);
}

void CPersistenceManager::Init(IDTMStatus* status, IDTMNotification* notification, IContainerServices* container,
                               IDTMBaseCallback* owner, CDeviceType* deviceType)
{
    // Status, owner and device type are required by CheckInitialized. Without a container every
    // lock change is refused, and without a notification no save is requested.
    m_status = status;
    m_notification = notification;
    m_container = container;
    m_owner = owner;
    m_deviceType = deviceType;
}

void CPersistenceManager::AddPersistentObject(IPersistence* object)
{
    // The position in this list is the position in the stream. The strings carry no key that is
    // checked on loading, so saving and loading need the same order of registration.
    m_objects.push_back(object);
}

void CPersistenceManager::SetDirty()
{
    CAutoLock lock(&m_cs);
    m_dirty = true;
}

bool CPersistenceManager::IsDirty()
{
    {
        // Held for the manager's own flag only; the other parts are asked after it is released, so
        // their code does not run under m_cs.
        CAutoLock lock(&m_cs);
        if (m_dirty)
            return true;
    }
    if (m_deviceType && m_deviceType->IsDirty())
        return true;
    if (m_repository.IsDirty())
        return true;
    for (const IPersistence* object : m_objects)
        if (object && object->IsDirty())
            return true;
    return false;
}

CPersistenceManager::Turn CPersistenceManager::TakeTurnLocked() const
{
    // The caller holds m_cs. A thread that comes back in from its own frame request is refused,
    // because waiting for that request to end would block it forever.
    if (m_requestThread == 0)
        return Turn::Go;
    return m_requestThread == GetCurrentThreadId() ? Turn::Refuse : Turn::Wait;
}

void CPersistenceManager::WaitForFrameRequest()
{
    // A frame thread waiting here must keep serving the marshalled request it waits for.
    APTTYPE type = APTTYPE_MTA;
    APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
    if (SUCCEEDED(CoGetApartmentType(&type, &qualifier)) && type == APTTYPE_STA)
        Threading::WaitForObjectWithMessagePump(m_requestEnded, INFINITE);
    else
        WaitForSingleObject(m_requestEnded, INFINITE);
}

bool CPersistenceManager::LockDataSet()
{
    return ChangeLockCount(true);
}

bool CPersistenceManager::UnlockDataSet()
{
    return ChangeLockCount(false);
}

bool CPersistenceManager::ChangeLockCount(bool lock)
{
    // After a wait all conditions are read afresh: another waiter may have begun its own request,
    // changed the count or blocked locking meanwhile.
    for (;;)
    {
        CAutoLock guard(&m_cs);
        if (m_lockingBlocked || !m_container)
            return false;
        switch (TakeTurnLocked())
        {
        case Turn::Refuse: return false;
        case Turn::Wait:
            // Must precede the wait: the destructor of the running CFrameRequest needs m_cs to
            // signal the end.
            guard.Unlock();
            WaitForFrameRequest();
            continue;
        case Turn::Go: break;
        }

        // Only the first lock and the last unlock ask the frame.
        if (lock && m_lockCount > 0)
        {
            ++m_lockCount;
            return true;
        }
        // Traced for two locks and two unlocks: 0 to 1 asks the frame, 1 to 2 and 2 to 1 only
        // count, 1 to 0 asks again. An unlock at 0 fails without a frame call.
        if (!lock && m_lockCount != 1)
        {
            if (m_lockCount == 0)
                return false;
            --m_lockCount;
            return true;
        }

        // No other thread takes or gives back a lock until the frame has answered.
        CFrameRequest request(*this);
        guard.Unlock();
        // The count is still 1 here, so RequestSave sees the data set locked and takes no lock of
        // its own, which would be refused on this thread.
        if (!lock)
            RequestSave();
        const bool done = lock ? m_container->LockDataSet() : m_container->UnlockDataSet();
        CAutoLock relock(&m_cs);
        // A refusal leaves the count alone, so a failed last unlock stays at 1 and can be tried
        // again. The count is written before the request ends, so woken threads see the new value.
        if (done)
            m_lockCount = lock ? 1 : 0;
        return done;
    }
}

bool CPersistenceManager::IsDataSetLocked()
{
    CAutoLock lock(&m_cs);
    return m_lockCount >= 1 && !m_lockingBlocked;
}

void CPersistenceManager::SetLockingBlocked(bool blocked)
{
    CAutoLock lock(&m_cs);
    // The count survives blocking: with 2 locks held, IsDataSetLocked turns false and further
    // locks and unlocks fail, and after unblocking the 2 locks count again.
    m_lockingBlocked = blocked;
}

void CPersistenceManager::RequestSave()
{
    if (!m_notification || !IsDirty())
        return;
    bool ownLock = false;
    if (!IsDataSetLocked())
        ownLock = LockDataSet();
    // Asked again because LockDataSet may have been refused; then nothing is signalled.
    if (IsDataSetLocked())
        m_notification->SignalSaveRequest();
    // Giving back a last lock passes through RequestSave once more if the data is still dirty.
    // That nested call finds the lock held, so it goes no deeper.
    if (ownLock)
        UnlockDataSet();
}

void CPersistenceManager::Save(IStream* stream, bool clearDirty)
{
    WriteToStream(stream, clearDirty, false);
}

void CPersistenceManager::Load(IStream* stream)
{
    ReadFromStream(stream);
}

DWORD CPersistenceManager::CalculatePersistSize()
{
    return StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CPersistenceManager::CalculatePersistSize"), [&] {
        const IStreamPtr memory = CStreamWrapper::CreateMemoryStream();
        // Uses the real writer, so the size follows the stream format by itself. The flags keep
        // the dirty state and spare the owner the save notifications.
        WriteToStream(memory, false, true);
        LARGE_INTEGER none{};
        ULARGE_INTEGER end{};
        const HRESULT hr = memory->Seek(none, STREAM_SEEK_END, &end);
        if (FAILED(hr))
            throw CBaseException(DTM_LOCATION(u"CPersistenceManager::CalculatePersistSize"), ERR_STREAM_ERROR,
                                 CConversions::long_to_string(hr));
        return static_cast<DWORD>(end.QuadPart & 0xFFFFFFFFu);
    });
}

void CPersistenceManager::WriteToStream(IStream* stream, bool clearDirty, bool sizingOnly)
{
    const IStreamPtr held(stream);
    // Read before the parts are written, since the ClearDirty calls below would hide that there
    // was anything to save.
    const bool wasDirty = IsDirty();
    if (!sizingOnly)
        NotifyOwner(LibraryNotification::BeforeSave, DTM_HANDLER_LOCATION(u"CPersistenceManager::WriteToStream"));

    // The error is kept rather than thrown, so AfterSave reaches the owner also after a failed
    // write; it is rethrown afterwards.
    CBaseException error = StandardCatchSet::Collect(DTM_HANDLER_LOCATION(u"CPersistenceManager::WriteToStream"), [&] {
        CheckInitialized(u"CPersistenceManager::WriteToStream", __LINE__);
        CStreamWrapper wrapper(held);
        m_header.SetObjectCount(static_cast<DWORD>(m_objects.size()));
        m_header.Write(held);

        wrapper.WriteString(m_deviceType->WriteToXML());
        if (clearDirty)
            m_deviceType->ClearDirty();
        wrapper.WriteDWORD(static_cast<DWORD>(m_status->GetDataSetState()));
        wrapper.WriteDWORD(m_status->GetIsModifiedInDevice() ? 1 : 0);
        m_repository.Save(wrapper);
        if (clearDirty)
            m_repository.ClearDirty();
        for (IPersistence* object : m_objects)
        {
            wrapper.WriteString(object->WriteToXML());
            if (clearDirty)
                object->ClearDirty();
        }

        // Leaves only the lambda; AfterSave still follows.
        if (!clearDirty)
            return;
        {
            CAutoLock lock(&m_cs);
            m_dirty = false;
        }
        // The lock's block has ended, so the listener is not called under m_cs. Only a save that
        // clears a dirty data set signals.
        if (wasDirty && m_notification)
            m_notification->SignalParameterChanged();
    });

    if (!sizingOnly)
        NotifyOwner(LibraryNotification::AfterSave, DTM_HANDLER_LOCATION(u"CPersistenceManager::WriteToStream"));
    if (error.HasError())
        error.Rethrow(DTM_LOCATION(u"CPersistenceManager::WriteToStream"));
}

void CPersistenceManager::ReadFromStream(IStream* stream)
{
    const IStreamPtr held(stream);
    CBaseException error = StandardCatchSet::Collect(DTM_HANDLER_LOCATION(u"CPersistenceManager::ReadFromStream"), [&] {
        CheckInitialized(u"CPersistenceManager::ReadFromStream", __LINE__);
        CStreamWrapper wrapper(held);
        wrapper.FindInitialReadPosition();
        m_header.Read(held);
        const DWORD version = m_header.GetVersion();

        // Bound to no element yet, so the copy below hands the DTM's status on.
        CDeviceType loaded;
        loaded.SetElement(nullptr, nullptr, m_status);
        loaded.LoadFromXML(wrapper.ReadString());
        // Checked before anything is copied, so an unsupported type leaves the DTM's own device
        // type as it was.
        if (!m_owner->IsDeviceTypeSupported(loaded))
            throw CBaseException(DTM_LOCATION(u"CPersistenceManager::ReadFromStream"), ERR_DEVICE_TYPE_NOT_SUPPORTED,
                                 u"");

        bool newDirty = true; // a reload keeps the DTM's device type and stays dirty
        // Only a device type without an element takes over the loaded one; otherwise the streamed
        // type has served just for the check above.
        if (!m_deviceType->GetElement())
        {
            if (m_status->GetState() == DTMState::Zombie)
                throw CBaseException(DTM_LOCATION(u"CPersistenceManager::ReadFromStream"),
                                     ERR_REJECTED_BY_STATE_MACHINE, u"Reload in state Zombie not allowed!");
            m_owner->OnDeviceTypeAccepted(loaded);
            loaded.CopyTo(*m_deviceType);
            newDirty = loaded.IsDirty();
        }

        NotifyOwner(LibraryNotification::BeforeLoad, DTM_HANDLER_LOCATION(u"CPersistenceManager::ReadFromStream"));
        // Older streams lack the later fields, and reading one that is absent would shift all
        // reads after it. A version 2 stream holds the data-set state but neither the modified
        // flag nor the repository.
        if (version >= 2)
            m_status->SetDataSetState(static_cast<LONG>(wrapper.ReadDWORD()));
        if (version >= 3)
            m_status->SetIsModifiedInDevice(wrapper.ReadDWORD() != 0);
        if (version >= 4)
            m_repository.Load(wrapper);
        DWORD number = 0;
        for (IPersistence* object : m_objects)
        {
            ++number;
            // With 3 objects registered and a count of 2 in the header, the third is left unread.
            // Version 0 does not consult the count and reads a string for each object.
            if (version != 0 && number > m_header.GetObjectCount())
                break;
            object->LoadFromXML(wrapper.ReadString());
        }

        CAutoLock lock(&m_cs);
        // Reached only when everything has loaded; a failed load leaves the flag unchanged.
        m_dirty = newDirty;
    });

    // Sent after a failed load too, even one that was refused before BeforeLoad.
    NotifyOwner(LibraryNotification::AfterLoad, DTM_HANDLER_LOCATION(u"CPersistenceManager::ReadFromStream"));
    if (error.HasError())
        error.Rethrow(DTM_LOCATION(u"CPersistenceManager::ReadFromStream"));
}

void CPersistenceManager::CheckInitialized(const OLECHAR* function, int line) const
{
    // Function and line come from the caller, so the error names the save or load that was
    // attempted.
    if (!m_status || !m_owner || !m_deviceType)
        throw CBaseException(FormatLocation(function, __FILE__, line), ERR_CLASS_NOT_INITIALIZED, u"");
}

void CPersistenceManager::NotifyOwner(LibraryNotification event, const CHandlerLocation& location)
{
    if (!m_owner)
        return;
    // An exception from the owner is logged here and does not stop the save or load.
    StandardCatchSet::Log(location, Tag(), [&] { m_owner->OnLibraryNotification(event); });
}

_bstr_t CPersistenceManager::Tag()
{
    return m_status ? m_status->GetTag() : _bstr_t();
}
