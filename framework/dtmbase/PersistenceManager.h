// CPersistenceManager: the persisted data set of one DTM instance and the
// counted lock on it.
//
// It owns the layout of the stream the frame hands over for a save or a load:
// the header, the DTM's device type as DtmDeviceType XML, the data-set state,
// the modified-in-device flag, the repository of named values and one text per
// registered persistent object, in registration order. It keeps the DTM's
// dirty state, turns the first lock and the last unlock of the data set into
// one request of the frame each, and asks the frame to save while the data set
// is dirty. Member of the framework implementation; the device parts register
// their objects when the device type is accepted.
//
//   manager.Init(status, notification, container, owner, &deviceType);
//   if (manager.LockDataSet()) { ...; manager.UnlockDataSet(); }   // the last unlock asks to save first
//   manager.Save(stream, true);
#pragma once

#include "framework/dtmbase/StorageHeader.h"
#include "framework/foundation/Repository.h"

#include "platform/com/Bstr.h"
#include "platform/com/Stream.h"
#include "platform/win32/CriticalSection.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <vector>

class CDeviceType;
class CHandlerLocation;
class IContainerServices;
class IDTMBaseCallback;
class IDTMNotification;
class IDTMStatus;
class IPersistence;
enum class LibraryNotification : int32_t;

/// Threads: the frame's apartment thread and the device part's command worker
/// may lock, unlock, ask to save and mark dirty at once. One lock guards the
/// lock count, the blocked flag, the own dirty flag and the frame call in
/// flight; it is never held across a call to the frame or to the notification,
/// which may be marshalled into the frame's apartment and re-enter the manager
/// there. Only one first-lock or last-unlock request of the frame runs at a
/// time: a caller on another thread waits for it (dispatching its messages on
/// an apartment thread) and then decides again; a caller on the thread that
/// made the request, re-entering during it, is answered false at once. Loads,
/// saves, size queries and registrations run on the frame's thread.
class CPersistenceManager
{
public:
    /// Header version 4 with no objects, not blocked, no lock, dirty, the five
    /// pointers null, an empty repository.
    CPersistenceManager();
    /// With locks outstanding, one level-1 entry "Missing UnlockDataSet!"; the
    /// frame is not asked to unlock.
    virtual ~CPersistenceManager();
    CPersistenceManager(const CPersistenceManager&) = delete;
    CPersistenceManager& operator=(const CPersistenceManager&) = delete;

    /// Keeps the five pointers (not owned), once, before any other thread uses the manager.
    void Init(IDTMStatus* status, IDTMNotification* notification, IContainerServices* container,
              IDTMBaseCallback* owner, CDeviceType* deviceType);
    /// Appends `object` (not owned, not checked) to the persisted objects.
    void AddPersistentObject(IPersistence* object);
    IRepository& GetRepository() { return m_repository; }

    void SetDirty();
    /// The own flag, the device type, the repository or any registered object dirty.
    bool IsDirty();
    /// True when the data set is (now) locked for this DTM. Only the first lock asks
    /// the frame, and counts only when the frame grants it. False while blocked,
    /// before Init and when re-entered during this thread's own frame request.
    bool LockDataSet();
    /// True when one lock was given back. The last one first asks to save, then asks
    /// the frame to unlock, and counts down only when the frame releases. False while
    /// blocked, before Init, without a lock and when re-entered as LockDataSet says.
    bool UnlockDataSet();
    /// At least one lock held and locking not blocked.
    bool IsDataSetLocked();
    /// Set while the frame has locked the project's data sets for itself.
    void SetLockingBlocked(bool blocked);
    /// When dirty, signals a save request while the data set is locked, taking and
    /// giving back a lock of its own when none is held; the last unlock then asks
    /// once more when the frame has not saved meanwhile.
    void RequestSave();

    /// WriteToStream(stream, clearDirty, false).
    void Save(IStream* stream, bool clearDirty);
    /// ReadFromStream(stream).
    void Load(IStream* stream);
    /// The byte count the next Save of the same state writes; sends no event and
    /// changes no dirty flag.
    DWORD CalculatePersistSize();
    /// Writes the data set at the stream's position, between the events before and
    /// after saving unless `sizingOnly`. `clearDirty` clears every dirty flag and
    /// signals a parameter change when the data set was dirty. A failure is thrown
    /// as CBaseException after the after event.
    void WriteToStream(IStream* stream, bool clearDirty, bool sizingOnly);
    /// Reads a data set of any version, between the events before and after loading.
    /// A failure is thrown as CBaseException after the after event; what was read
    /// before it stays applied.
    void ReadFromStream(IStream* stream);

private:
    /// Marks the frame request of the calling thread in flight until destroyed.
    class CFrameRequest;

    /// Whether a lock or unlock may decide now.
    enum class Turn
    {
        Go,     // nothing in flight
        Refuse, // the calling thread's own request is in flight
        Wait,   // another thread's request is in flight
    };
    /// Called under m_cs.
    Turn TakeTurnLocked() const;
    /// LockDataSet (`lock`) or UnlockDataSet.
    bool ChangeLockCount(bool lock);
    /// Waits, outside m_cs, until no frame request is in flight.
    void WaitForFrameRequest();
    /// Throws 528 until Init has given the status, the owner and the device type.
    void CheckInitialized(const OLECHAR* function, int line) const;
    /// Sends `event` to the owner; a failure is logged at `location` and dropped.
    void NotifyOwner(LibraryNotification event, const CHandlerLocation& location);
    /// The log prefix of the instance.
    _bstr_t Tag();

    CStorageHeader m_header;
    bool m_lockingBlocked = false;              // guarded by m_cs
    std::vector<IPersistence*> m_objects;       // not owned; registered before other threads come
    DWORD m_lockCount = 0;                      // guarded by m_cs
    bool m_dirty = true;                        // guarded by m_cs
    IDTMStatus* m_status = nullptr;             // not owned
    IDTMNotification* m_notification = nullptr; // not owned
    IContainerServices* m_container = nullptr;  // not owned
    IDTMBaseCallback* m_owner = nullptr;        // not owned
    CDeviceType* m_deviceType = nullptr;        // not owned
    CRepository m_repository;

    CRITICAL_SECTION m_cs;
    DWORD m_requestThread = 0;       // guarded by m_cs: the thread whose frame request is in flight, 0 none
    HANDLE m_requestEnded = nullptr; // manual reset; set while no frame request is in flight
};
