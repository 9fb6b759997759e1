// File descriptors over POSIX open, write and close. Paths arrive as UTF-16
// and are handed to the system as UTF-8.
#include "platform/win32/FileWrite.h"

#include "platform/com/Utf.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

int OpenFileForWriting(const OLECHAR* path, bool truncate)
{
    if (path == nullptr)
        return INVALID_FILE_DESCRIPTOR;
    const std::string utf8 = Utf16ToUtf8(path);
    // O_APPEND moves each write to the current end of the file, even when another opener has
    // extended it; O_TRUNC empties the file only once, at opening.
    const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    int file;
    do
        file = ::open(utf8.c_str(), flags, 0666);
    while (file < 0 && errno == EINTR);
    return file < 0 ? INVALID_FILE_DESCRIPTOR : file;
}

BOOL WriteFileBytes(int file, const void* bytes, DWORD count)
{
    const char* next = static_cast<const char*>(bytes);
    std::size_t left = count;
    // If 60 of 100 bytes are written, the next pass starts at byte 60 with 40 left. A count of 0
    // gives TRUE without using the descriptor.
    while (left > 0)
    {
        const ssize_t written = ::write(file, next, left);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return FALSE;
        }
        // Without progress the same write would repeat endlessly.
        if (written == 0)
            return FALSE;
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return TRUE;
}

void CloseFileDescriptor(int file)
{
    if (file != INVALID_FILE_DESCRIPTOR)
        ::close(file);
}
