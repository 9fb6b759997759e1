// Find handles over a snapshot of a directory. FindFirstFileW reads every
// entry with readdir and the entry's kind with fstatat, sorts them, and keeps
// the list in a handle-table object that FindNextFileW walks.
#include "platform/win32/FileFind.h"

#include "platform/com/Utf.h"
#include "platform/win32/FileRead.h"
#include "platform/win32/KernelInternal.h"
#include "platform/win32/KernelObjects.h"
#include "platform/win32/LastError.h"
#include "platform/win32/TextCase.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

using namespace platform_internal;

namespace {

struct FindEntry
{
    std::u16string name;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    unsigned long long size = 0;
};

/// The listed entries of one directory and the place of the next one.
/// Signalled, as nothing ever waits on it.
class FindObject final : public Waitable
{
public:
    explicit FindObject(std::vector<FindEntry> entries) : m_entries(std::move(entries)) {}

    bool IsSignalled() const override { return true; }

    /// The next entry into `data`; false at the end.
    bool Next(WIN32_FIND_DATAW& data)
    {
        std::lock_guard lock(m_mutex);
        if (m_next >= m_entries.size())
            return false;
        Fill(m_entries[m_next++], data);
        return true;
    }

private:
    static void Fill(const FindEntry& entry, WIN32_FIND_DATAW& data)
    {
        data = WIN32_FIND_DATAW{};
        data.dwFileAttributes = entry.attributes;
        data.nFileSizeHigh = static_cast<DWORD>(entry.size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(entry.size & 0xFFFFFFFFu);
        std::copy(entry.name.begin(), entry.name.end(), data.cFileName); // fits: checked when listed
    }

    std::mutex m_mutex;
    const std::vector<FindEntry> m_entries;
    std::size_t m_next = 0; // guarded by m_mutex
};

std::shared_ptr<FindObject> FindFindObject(HANDLE handle)
{
    std::shared_ptr<Waitable> object;
    {
        std::lock_guard lock(KernelLock());
        object = FindHandleLocked(handle);
    }
    auto find = std::dynamic_pointer_cast<FindObject>(object);
    if (!find)
        SetLastError(ERROR_INVALID_HANDLE);
    return find;
}

/// Negative, 0 or positive as `a` sorts before, with or after `b` when case
/// is ignored by the fixed mapping.
int CompareIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i)
    {
        const char16_t x = SimpleLowerCase(a[i]);
        const char16_t y = SimpleLowerCase(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

/// Ignoring case, then by code units.
bool SortsBefore(const FindEntry& a, const FindEntry& b)
{
    const int folded = CompareIgnoringCase(a.name, b.name);
    return folded != 0 ? folded < 0 : a.name < b.name;
}

/// The attributes and size of `name` in the open directory `directory`;
/// false when the entry vanished meanwhile.
bool ReadEntryKind(int directory, const char* name, FindEntry& entry)
{
    struct stat status
    {};
    if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    DWORD attributes = 0;
    if (S_ISLNK(status.st_mode))
    {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        struct stat target
        {};
        if (::fstatat(directory, name, &target, 0) == 0 && S_ISDIR(target.st_mode))
            attributes |= FILE_ATTRIBUTE_DIRECTORY;
    }
    else if (S_ISDIR(status.st_mode))
    {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    }
    entry.attributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    entry.size = (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)
                     ? 0
                     : static_cast<unsigned long long>(status.st_size);
    return true;
}

DWORD DirectoryError(int error)
{
    return error == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(error);
}

/// Reads the directory; false with the last error set when it cannot be read.
bool ListDirectory(const std::string& path, std::vector<FindEntry>& entries)
{
    DIR* directory = ::opendir(path.c_str());
    if (!directory)
    {
        SetLastError(DirectoryError(errno));
        return false;
    }
    std::vector<FindEntry> dots;
    int readError = 0;
    for (;;)
    {
        errno = 0; // readdir tells its end from a failure only through errno
        const dirent* item = ::readdir(directory);
        if (!item)
        {
            readError = errno;
            break;
        }
        const std::string_view name(item->d_name);
        FindEntry entry;
        entry.name = Utf8ToUtf16(name);
        if (entry.name.size() >= MAX_PATH || Utf16ToUtf8(entry.name) != name)
            continue; // no path could name it
        if (!ReadEntryKind(::dirfd(directory), item->d_name, entry))
            continue;
        (name == "." || name == ".." ? dots : entries).push_back(std::move(entry));
    }
    ::closedir(directory);
    if (readError != 0)
    {
        SetLastError(DirectoryError(readError));
        return false;
    }
    std::sort(entries.begin(), entries.end(), SortsBefore);
    std::sort(dots.begin(), dots.end(), SortsBefore); // "." before ".."
    entries.insert(entries.begin(), dots.begin(), dots.end());
    return true;
}

/// The directory part of "dir/*"; false when the last component is not "*".
bool DirectoryOfPattern(std::u16string_view pattern, std::u16string& directory)
{
    const std::size_t separator = pattern.find_last_of(u"/\\");
    const std::u16string_view last = separator == std::u16string_view::npos ? pattern : pattern.substr(separator + 1);
    if (last != u"*")
        return false;
    if (separator == std::u16string_view::npos)
        directory = u".";
    else if (separator == 0)
        directory = u"/";
    else
        directory = std::u16string(pattern.substr(0, separator));
    return true;
}

} // namespace

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data)
{
    std::u16string directory;
    if (!pattern || !data || !DirectoryOfPattern(pattern, directory))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::vector<FindEntry> entries;
    if (!ListDirectory(Utf16ToUtf8(directory), entries))
        return INVALID_HANDLE_VALUE;
    auto find = std::make_shared<FindObject>(std::move(entries));
    if (!find->Next(*data))
    {
        SetLastError(ERROR_FILE_NOT_FOUND); // not even "." could be read
        return INVALID_HANDLE_VALUE;
    }
    return AddHandle(std::move(find));
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data)
{
    const std::shared_ptr<FindObject> object = FindFindObject(find);
    if (!object)
        return FALSE;
    if (!data)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!object->Next(*data))
    {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    if (!FindFindObject(find))
        return FALSE;
    return CloseHandle(find);
}
