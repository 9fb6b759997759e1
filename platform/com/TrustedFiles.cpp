// The trusted-file rule on POSIX: realpath for canonical names, stat for the
// owner and mode, and an O_NOFOLLOW descriptor for reading, so the file read is
// the file checked.
#include "platform/com/TrustedFiles.h"

#include "platform/com/Utf.h"
#include "platform/win32/LastError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Decides whether a file or directory may be used, by its path form, type, owner and mode, and
// reads files under the same owner and mode test. CheckTrustedFile examines a path and then its
// directory; CheckTrustedDirectory goes straight to the directory test. ReadTrustedFile opens
// first and examines the descriptor, leaving the directory to its caller. Refusals go through
// Refuse, which pairs E_ACCESSDENIED with a reason, while a missing file or directory gets its own
// code so that callers can tell absence from refusal.
std::string ErrnoText(int error)
{
    char buffer[256];
    // The GNU strerror_r answers a pointer that may or may not be `buffer`.
    return ::strerror_r(error, buffer, sizeof buffer);
}

/// Why a file or directory with this status is not trusted; empty when it is.
std::string OwnerAndModeProblem(const struct stat& status)
{
    // The effective user counts, not the real one, so a set-user-ID process is judged by the
    // identity it runs under.
    if (status.st_uid != 0 && status.st_uid != ::geteuid())
        return "is owned by user " + std::to_string(status.st_uid) + ", neither root nor this user";
    // Either bit is enough to refuse, even when the group is the owner's own: mode 0664 fails,
    // 0644 passes.
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return "is writable by its group or by others";
    return {};
}

HRESULT Refuse(std::u16string& reason, const std::string& path, const std::string& problem)
{
    reason = Utf8ToUtf16(path + " " + problem);
    return E_ACCESSDENIED;
}

/// The directory part of an absolute path ("/" for a file in the root).
std::string DirectoryOf(const std::string& path)
{
    // Expects at least one slash, which the caller's absolute-path test guarantees. "/a/b" gives
    // "/a"; "/a" has its slash at 0, where the plain substr would give an empty string.
    std::string::size_type slash = path.find_last_of('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

HRESULT CheckDirectory(const std::string& path, std::u16string& reason)
{
    struct stat status
    {};
    // stat follows symbolic links, so type, owner and mode are those of the directory a link leads
    // to.
    if (::stat(path.c_str(), &status) != 0)
    {
        int error = errno;
        if (error == ENOENT || error == ENOTDIR)
        {
            reason = Utf8ToUtf16(path + ": no such directory");
            return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
        }
        return Refuse(reason, path, "cannot be examined: " + ErrnoText(error));
    }
    if (!S_ISDIR(status.st_mode))
        return Refuse(reason, path, "is not a directory");
    std::string problem = OwnerAndModeProblem(status);
    if (!problem.empty())
        return Refuse(reason, "the directory " + path, problem);
    return S_OK;
}

} // namespace

HRESULT CheckTrustedFile(const std::u16string& path, std::u16string& reason)
{
    reason.clear();
    const std::string file = Utf16ToUtf8(path);
    if (file.empty() || file.front() != '/')
        return Refuse(reason, "\"" + file + "\"", "is not an absolute path");
    // Given a null buffer, realpath allocates its result with malloc, hence free as the deleter.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(file.c_str(), nullptr), &std::free);
    if (!resolved)
    {
        // Copied at once, since the calls that build the message may change errno.
        int error = errno;
        if (error == ENOENT || error == ENOTDIR)
        {
            reason = Utf8ToUtf16(file + ": no such file");
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        }
        return Refuse(reason, file, "cannot be resolved: " + ErrnoText(error));
    }
    // Any difference refuses the path: a link in any component, "." or "..", a doubled or trailing
    // slash. "/lib/../a.so" resolves to "/a.so" and is refused.
    if (file != resolved.get())
        return Refuse(reason, file, std::string("is not a canonical path (it resolves to ") + resolved.get() + ")");
    struct stat status
    {};
    if (::stat(file.c_str(), &status) != 0)
        return Refuse(reason, file, "cannot be examined: " + ErrnoText(errno));
    if (!S_ISREG(status.st_mode))
        return Refuse(reason, file, "is not a regular file");
    std::string problem = OwnerAndModeProblem(status);
    if (!problem.empty())
        return Refuse(reason, file, problem);
    // The directory is tested too because whoever can write to it can replace the file, whatever
    // the file's own mode.
    return CheckDirectory(DirectoryOf(file), reason);
}

HRESULT CheckTrustedDirectory(const std::u16string& path, std::u16string& reason)
{
    reason.clear();
    const std::string directory = Utf16ToUtf8(path);
    if (directory.empty() || directory.front() != '/')
        return Refuse(reason, "\"" + directory + "\"", "is not an absolute path");
    return CheckDirectory(directory, reason);
}

HRESULT ReadTrustedFile(const std::u16string& path, std::string& content, std::u16string& reason)
{
    reason.clear();
    content.clear();
    const std::string file = Utf16ToUtf8(path);
    // O_NOFOLLOW makes open fail with ELOOP when the last component is a link. O_NONBLOCK keeps
    // the open from waiting for a writer if the path names a FIFO, which the regular-file test
    // below then refuses.
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        int error = errno;
        if (error == ENOENT)
        {
            reason = Utf8ToUtf16(file + ": no such file");
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        }
        if (error == ELOOP)
            return Refuse(reason, file, "is a symbolic link");
        return Refuse(reason, file, "cannot be opened: " + ErrnoText(error));
    }
    struct stat status
    {};
    HRESULT hr = S_OK;
    // fstat asks about the open descriptor, so a file renamed over the path after the open can't
    // be read on the strength of another file's status.
    if (::fstat(fd, &status) != 0)
        hr = Refuse(reason, file, "cannot be examined: " + ErrnoText(errno));
    else if (!S_ISREG(status.st_mode))
        hr = Refuse(reason, file, "is not a regular file");
    else if (std::string problem = OwnerAndModeProblem(status); !problem.empty())
        hr = Refuse(reason, file, problem);
    char buffer[4096];
    // Not entered after a refusal, so no byte is read from a refused file and control still
    // reaches the close below.
    while (SUCCEEDED(hr))
    {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
        {
            content.append(buffer, static_cast<std::size_t>(got));
        }
        else if (got == 0)
        {
            break;
        }
        else if (errno != EINTR)
        {
            // An interrupted read (EINTR) skips this branch and is tried again; other errors end
            // the loop through hr.
            reason = Utf8ToUtf16(file + ": " + ErrnoText(errno));
            hr = E_FAIL;
        }
    }
    ::close(fd);
    // A read may fail after some blocks were appended; the caller gets the whole file or nothing.
    if (FAILED(hr))
        content.clear();
    return hr;
}
