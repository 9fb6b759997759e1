// CStorageHeader: writing the header and telling a headed stream from an old one.
#include "framework/dtmbase/StorageHeader.h"

#include "framework/foundation/StreamWrapper.h"

CStorageHeader::CStorageHeader() : m_magic(kStorageMagic) {}

CStorageHeader::~CStorageHeader() = default;

void CStorageHeader::Write(IStream* stream)
{
    CStreamWrapper wrapper(stream);
    m_version = kStorageVersion;
    wrapper.WriteString(m_magic);
    wrapper.WriteDWORD(m_version);
    wrapper.WriteDWORD(m_objectCount);
}

void CStorageHeader::Read(IStream* stream)
{
    CStreamWrapper wrapper(stream);
    wrapper.StoreSeekPointer();
    _bstr_t first;
    try
    {
        first = wrapper.ReadString();
    }
    catch (...)
    {
        // An unreadable first String is no magic: the stream is an old one.
    }
    if (first.view() == m_magic.view())
    {
        m_version = wrapper.ReadDWORD();
        m_objectCount = wrapper.ReadDWORD();
        return;
    }
    m_version = 0;
    wrapper.RestoreSeekPointer();
}
