// Unbuffered file output through descriptors, for texts that must reach a file
// whole and at once, such as log entries.
//
// A descriptor comes from OpenFileForWriting and is closed with
// CloseFileDescriptor. WriteFileBytes hands all its bytes to the system in one
// write, so an entry is never split by a buffer and a failure is seen by the
// call that caused it.
//
//   int file = OpenFileForWriting(u"/var/log/dtm/log.txt", false);
//   if (file != INVALID_FILE_DESCRIPTOR && !WriteFileBytes(file, bytes.data(), size)) { ... }
//   CloseFileDescriptor(file);
#pragma once

#include "platform/com/ComTypes.h"

inline constexpr int INVALID_FILE_DESCRIPTOR = -1;

/// Opens the file at `path` for writing, creating it when missing. With
/// `truncate` the file starts empty; every write appends at the file's end.
/// Other openers may read and write the file meanwhile. INVALID_FILE_DESCRIPTOR
/// when the file cannot be opened (missing folder, no permission, null path).
DTM_PLATFORM_API int OpenFileForWriting(const OLECHAR* path, bool truncate);

/// Writes the `count` bytes with one write call; only a short write or an
/// interrupted call is continued. FALSE when not every byte was written (full
/// device, closed or invalid descriptor).
DTM_PLATFORM_API BOOL WriteFileBytes(int file, const void* bytes, DWORD count);

/// Closes a descriptor; nothing for INVALID_FILE_DESCRIPTOR.
DTM_PLATFORM_API void CloseFileDescriptor(int file);
