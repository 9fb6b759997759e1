// The framework implementation's requests of the frame (IContainerServices).
// Until the frame's services are served here, each request answers as for a
// frame that offers none of them.
#include "framework/dtmbase/DTMBaseImpl.h"

bool CDTMBaseImpl::OpenActiveXRequest(const _bstr_t& /*functionCallDocument*/)
{
    return false;
}

bool CDTMBaseImpl::CloseActiveXRequest(const _bstr_t& /*invokeId*/, bool /*decouple*/)
{
    return false;
}

bool CDTMBaseImpl::LockDataSet()
{
    return false;
}

bool CDTMBaseImpl::UnlockDataSet()
{
    return false;
}

IUnknownPtr CDTMBaseImpl::GetDTMForSystemTag(const _bstr_t& /*systemTag*/)
{
    return nullptr;
}

bool CDTMBaseImpl::ReleaseDTMForSystemTag(const _bstr_t& /*systemTag*/)
{
    return false;
}

bool CDTMBaseImpl::IsProtocolRequired(const _bstr_t& /*systemTag*/, const _bstr_t& /*protocolId*/)
{
    return false;
}

void CDTMBaseImpl::GetLinkedDTMs(const _bstr_t& /*parentSystemTag*/, const _bstr_t& /*channelPath*/,
                                 std::vector<_bstr_t>& /*systemTags*/)
{}

_bstr_t CDTMBaseImpl::UserDialog(const _bstr_t& /*userMessageDocument*/)
{
    return _bstr_t(u"");
}

void CDTMBaseImpl::GetChildren(const _bstr_t& /*channelName*/, std::vector<_bstr_t>& /*systemTags*/) {}

void CDTMBaseImpl::DeleteChild(const _bstr_t& /*channelName*/, const _bstr_t& /*childSystemTag*/) {}

_bstr_t CDTMBaseImpl::CreateChild(const _bstr_t& /*channelName*/, const _bstr_t& /*creationDocument*/)
{
    return _bstr_t(u"");
}
