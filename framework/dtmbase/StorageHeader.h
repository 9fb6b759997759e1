// CStorageHeader: the header at the start of every persisted data set.
//
// A magic String, the stream version and the number of persisted objects that
// follow. Streams written before the header existed (version 0) begin with the
// device type instead; reading one leaves the stream where the header would
// have begun. Used by the persistence manager only, for one load or save at a
// time.
//
//   header.SetObjectCount(2);
//   header.Write(stream);     // 48 00 00 00, the magic, 04 00 00 00, 02 00 00 00
//   header.Read(stream);      // header.GetVersion() == 0 for a stream without the magic
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Stream.h"

/// The text that marks a stream with a header.
inline constexpr const OLECHAR* kStorageMagic = u"786733B6-1A38-4008-8279-35199C31106C";
/// The version every stream is written in.
inline constexpr DWORD kStorageVersion = 4;

class CStorageHeader
{
public:
    /// The magic, version 4, no objects.
    CStorageHeader();
    virtual ~CStorageHeader();

    /// Writes the magic String, the version (set to 4 first) and the object count
    /// at the stream's position. Failures leave as the stream primitives raise them.
    void Write(IStream* stream);
    /// Reads the header at the stream's position. A first String that is not the
    /// magic exactly, or cannot be read, makes the version 0, keeps the object count
    /// and seeks back to where the read began. Failures of the version, the count
    /// or the seek leave as the stream primitives raise them.
    void Read(IStream* stream);

    DWORD GetVersion() const { return m_version; }
    DWORD GetObjectCount() const { return m_objectCount; }
    void SetObjectCount(DWORD count) { m_objectCount = count; }

private:
    _bstr_t m_magic;
    DWORD m_version = kStorageVersion;
    DWORD m_objectCount = 0;
};
