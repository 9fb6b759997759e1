// File handles over POSIX descriptors. A file is one more kind of object in
// the handle table; its descriptor is closed when the last reference to the
// object goes, after CloseHandle and any call still using it. Reads run
// outside the table's lock.
#include "platform/win32/FileRead.h"

#include "platform/com/Utf.h"
#include "platform/win32/KernelInternal.h"
#include "platform/win32/KernelObjects.h"
#include "platform/win32/LastError.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform_internal;

namespace {

// Set by FailNextReadFile and taken by ReadFile with an atomic exchange, so of several concurrent
// reads exactly one gets the failure.
std::atomic<DWORD> g_nextReadFailure{0}; // 0: none pending

/// An open descriptor. Signalled, as a file without pending I/O is.
class FileObject final : public Waitable
{
public:
    // Takes ownership of an open descriptor. Copying is deleted because two owners would close the
    // same number twice, perhaps after the system had reused it.
    explicit FileObject(int descriptor) : m_descriptor(descriptor) {}
    ~FileObject() override { ::close(m_descriptor); }
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    bool IsSignalled() const override { return true; }
    int Descriptor() const { return m_descriptor; }

private:
    const int m_descriptor;
};

/// The file object of `handle`; null with ERROR_INVALID_HANDLE when it is none.
std::shared_ptr<FileObject> FindFile(HANDLE handle)
{
    // Declared outside the lock's scope: if CloseHandle drops the table's reference meanwhile,
    // this one may be the last, and the object is then destroyed without KernelLock() held.
    std::shared_ptr<Waitable> object;
    {
        std::lock_guard lock(KernelLock());
        object = FindHandleLocked(handle);
    }
    // The cast of a null pointer is null too, so an unknown handle and the handle of another kind
    // of object, such as an event, end in the same error.
    auto file = std::dynamic_pointer_cast<FileObject>(object);
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

// Call it directly after the failing system call, before anything else can overwrite errno.
void SetLastErrorFromErrno()
{
    SetLastError(Win32ErrorFromErrno(errno));
}

} // namespace

DWORD Win32ErrorFromErrno(int error)
{
    switch (error)
    {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    }
    return ERROR_GEN_FAILURE;
}

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD /*share*/, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD /*attributes*/, HANDLE templateFile)
{
    if (!path || access != GENERIC_READ || disposition != OPEN_EXISTING || security || templateFile)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string utf8 = Utf16ToUtf8(path);
    int descriptor;
    // A signal can interrupt open before it finishes; EINTR is therefore retried and not reported
    // as a failure.
    do
        descriptor = ::open(utf8.c_str(), O_RDONLY | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
    {
        SetLastErrorFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    // Holds the error until the descriptor is closed, since close may change errno. No FileObject
    // owns the descriptor yet, so this path must close it itself.
    DWORD refusal = ERROR_SUCCESS;
    struct stat status
    {};
    // POSIX lets a directory be opened with O_RDONLY, so open succeeding does not rule one out.
    if (::fstat(descriptor, &status) != 0)
        refusal = Win32ErrorFromErrno(errno);
    else if (S_ISDIR(status.st_mode))
        refusal = ERROR_ACCESS_DENIED; // a folder is not a readable file
    if (refusal != ERROR_SUCCESS)
    {
        ::close(descriptor);
        SetLastError(refusal);
        return INVALID_HANDLE_VALUE;
    }
    return AddHandle(std::make_shared<FileObject>(descriptor));
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size)
{
    const std::shared_ptr<FileObject> object = FindFile(file);
    if (!object)
        return FALSE;
    if (!size)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat status
    {};
    if (::fstat(object->Descriptor(), &status) != 0)
    {
        SetLastErrorFromErrno();
        return FALSE;
    }
    size->QuadPart = static_cast<LONGLONG>(status.st_size);
    return TRUE;
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read, LPOVERLAPPED overlapped)
{
    if (read)
        *read = 0;
    const std::shared_ptr<FileObject> object = FindFile(file);
    if (!object)
        return FALSE;
    if (overlapped || (!buffer && count > 0))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Comes after the handle and argument checks, so a call refused by them leaves the pending
    // failure for a later read. A read of 0 bytes does use it up.
    if (const DWORD failure = g_nextReadFailure.exchange(0); failure != 0)
    {
        SetLastError(failure);
        return FALSE;
    }
    auto* next = static_cast<char*>(buffer);
    DWORD done = 0;
    // One read may return less than asked, so the loop goes on until the count is reached or the
    // file ends. With count 10 and 6 bytes left, the first pass gets 6, the second asks for 4 and
    // gets 0, and the call answers TRUE with *read = 6. A count of 0 skips the loop, so a null
    // buffer is not touched.
    while (done < count)
    {
        const ssize_t got = ::read(object->Descriptor(), next + done, count - done);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            SetLastErrorFromErrno();
            if (read)
                *read = done;
            return FALSE;
        }
        if (got == 0)
            break; // end of the file
        done += static_cast<DWORD>(got);
    }
    if (read)
        *read = done;
    return TRUE;
}

void FailNextReadFile(DWORD error)
{
    g_nextReadFailure.store(error);
}
