// The framework implementation's requests of the frame (IContainerServices):
// controls, the data-set lock, other DTMs by system tag, the children below the
// DTM's channels and user messages. Each request checks its frame call against
// the FDT version's table first; how it ends on a failure (logged, silent or
// thrown on) is part of its contract.
#include "framework/dtmbase/DTMBaseImpl.h"

#include "framework/dtmbase/MessageDecoupler.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/Conversions.h"
#include "framework/foundation/Logger.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/StandardCatchSet.h"
#include "framework/foundation/StringUtilities.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoader.h"
#include "framework/foundation/XMLNodeIterator.h"

#include "platform/com/ComError.h"
#include "platform/fdt/FdtDtmInterfaces.h"

namespace {

/// A frame call succeeds only with a success HRESULT and exactly VARIANT_TRUE.
bool Accepted(HRESULT hr, VARIANT_BOOL answer)
{
    // VARIANT_TRUE is -1, so S_OK with an answer of 1 counts as a refusal, just as S_OK with
    // VARIANT_FALSE does.
    return SUCCEEDED(hr) && answer == VARIANT_TRUE;
}

/// `prefix` followed by the HRESULT in signed decimal.
_bstr_t WithResult(const OLECHAR* prefix, HRESULT hr)
{
    _bstr_t text(prefix);
    // E_FAIL (0x80004005) reads as -2147467259 here.
    text += CConversions::long_to_string(hr);
    return text;
}

} // namespace

// The result is set by the last statement of the guarded block, so a missing interface, a caught
// exception, a failed HRESULT and a refusal by the frame come back alike as false.
bool CDTMBaseImpl::OpenActiveXRequest(const _bstr_t& functionCallDocument)
{
    bool opened = false;
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CDTMBaseImpl::OpenActiveXRequest"), GetTag(), [&] {
        VerifyCondition(OutgoingCondition::IFdtActiveX);
        // The smart pointer queries the interface as it is built: E_NOINTERFACE gives a null
        // pointer, while another failure throws and ends in the guard.
        const IFdtActiveXPtr activeX = GetFdtContainer();
        if (!activeX)
            return;
        VARIANT_BOOL answer = VARIANT_FALSE;
        const HRESULT hr = activeX->OpenActiveXControlRequest(GetSystemTag(), functionCallDocument, &answer);
        opened = Accepted(hr, answer);
    });
    return opened;
}

// Closes the control either by a direct frame call or, with `decouple`, through the decoupler
// window. In the decoupled case the result is that of the posting; the frame's own answer comes
// later and does not reach this caller.
bool CDTMBaseImpl::CloseActiveXRequest(const _bstr_t& invokeId, bool decouple)
{
    bool closed = false;
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CDTMBaseImpl::CloseActiveXRequest"), GetTag(), [&] {
        VerifyCondition(OutgoingCondition::IFdtActiveX);
        if (decouple)
        {
            // The window's thread asks the frame later; a window that is gone frees the copy.
            closed = CMessageDecoupler::PostDecoupledClose(m_decouplerWindow, invokeId);
            return;
        }
        const IFdtActiveXPtr activeX = GetFdtContainer();
        if (!activeX)
            return;
        VARIANT_BOOL answer = VARIANT_FALSE;
        const HRESULT hr = activeX->CloseActiveXControlRequest(invokeId, &answer);
        closed = Accepted(hr, answer);
        // A refusal is warned about too, and then carries a success code: S_OK with VARIANT_FALSE
        // logs 0. A frame without IFdtActiveX has left above and gets no warning.
        if (!closed)
            LogEntry(LOG_LEVEL_WARNING, DTM_LOCATION(u"CDTMBaseImpl::CloseActiveXRequest"),
                     u"IFdtActiveX::CloseActiveXControlRequest failed!", CConversions::long_to_string(hr));
    });
    return closed;
}

bool CDTMBaseImpl::LockDataSet()
{
    return ChangeDataSetLock(true);
}

bool CDTMBaseImpl::UnlockDataSet()
{
    return ChangeDataSetLock(false);
}

// Shared body of LockDataSet and UnlockDataSet: `lock` selects the condition to verify, the frame
// call and the log texts, so both directions judge the frame's answer alike.
bool CDTMBaseImpl::ChangeDataSetLock(bool lock)
{
    const OLECHAR* const function = lock ? u"CDTMBaseImpl::LockDataSet" : u"CDTMBaseImpl::UnlockDataSet";
    bool done = false;
    StandardCatchSet::Log(CHandlerLocation(function, __FILE__, __LINE__), GetTag(), [&] {
        VerifyCondition(lock ? OutgoingCondition::IFdtContainer_LockDataSet
                             : OutgoingCondition::IFdtContainer_UnlockDataSet);
        const IFdtContainerPtr container = GetFdtContainer();
        if (!container)
            return;
        const _bstr_t systemTag = GetSystemTag();
        VARIANT_BOOL answer = VARIANT_FALSE;
        const HRESULT hr =
            lock ? container->LockDataSet(systemTag, &answer) : container->UnlockDataSet(systemTag, &answer);
        done = Accepted(hr, answer);
    });
    // Standing after the guard, this also reports what left the block early: a missing container
    // and a caught exception reach the same warning as a refusal.
    if (done)
        LogEntry(LOG_LEVEL_LIBRARY_TRACE, FormatLocation(function, __FILE__, __LINE__),
                 lock ? u"DataSet was successfully locked" : u"DataSet was successfully unlocked", GetSystemTag());
    else
        LogEntry(LOG_LEVEL_WARNING, FormatLocation(function, __FILE__, __LINE__),
                 lock ? u"Cannot lock DTM dataset" : u"UnlockDataSet failed!");
    return done;
}

// Gets another DTM from the frame by its tag. A non-null result has raised the balance by one, so
// the caller owes one ReleaseDTMForSystemTag with the same tag; dropping the pointer alone does
// not lower the count.
IUnknownPtr CDTMBaseImpl::GetDTMForSystemTag(const _bstr_t& systemTag)
{
    LogEntry(LOG_LEVEL_LIBRARY_TRACE, DTM_LOCATION(u"CDTMBaseImpl::GetDTMForSystemTag"), _bstr_t());
    IUnknownPtr dtm;
    try
    {
        VerifyCondition(OutgoingCondition::IFdtTopology);
        const IFdtTopologyPtr topology = GetFdtContainer();
        if (!topology)
            return dtm;
        IUnknownPtr answer;
        if (FAILED(topology->GetDtmForSystemTag(systemTag, &answer)))
        {
            LogEntry(LOG_LEVEL_WARNING, DTM_LOCATION(u"CDTMBaseImpl::GetDTMForSystemTag"), u"SystemTag not found!");
            return dtm;
        }
        ChangeDTMForSystemTagBalance(+1); // also for a success without a DTM, as the frame counts it
        // Set last, so an exception anywhere above returns a null pointer.
        dtm = answer;
    }
    catch (...)
    {
        // Silent by contract: the caller sees no DTM.
    }
    return dtm;
}

// Counterpart of GetDTMForSystemTag. The balance falls by one when the frame accepts the release;
// after a refusal or without IFdtTopology it stays, so one get and one refused release leave it at
// +1.
bool CDTMBaseImpl::ReleaseDTMForSystemTag(const _bstr_t& systemTag)
{
    LogEntry(LOG_LEVEL_LIBRARY_TRACE, DTM_LOCATION(u"CDTMBaseImpl::ReleaseDTMForSystemTag"), _bstr_t());
    bool released = false;
    try
    {
        VerifyCondition(OutgoingCondition::IFdtTopology);
        if (const IFdtTopologyPtr topology = GetFdtContainer())
        {
            VARIANT_BOOL answer = VARIANT_FALSE;
            const HRESULT hr = topology->ReleaseDtmForSystemTag(systemTag, &answer);
            released = Accepted(hr, answer);
            if (released)
                ChangeDTMForSystemTagBalance(-1);
        }
    }
    catch (...)
    {
        // Silent by contract; the warning below says the release failed.
    }
    if (!released)
        LogEntry(LOG_LEVEL_WARNING, DTM_LOCATION(u"CDTMBaseImpl::ReleaseDTMForSystemTag"),
                 u"ReleaseDTMForSystemTag failed!");
    return released;
}

// Borrows the DTM with this tag, reads its parameter document and looks for `protocolId` among the
// bus categories of its required protocols. False also covers a DTM that could not be found, asked
// or parsed, so it does not prove that the protocol is unneeded.
bool CDTMBaseImpl::IsProtocolRequired(const _bstr_t& systemTag, const _bstr_t& protocolId)
{
    bool required = false;
    // Held outside the guarded block, so the release at the end still happens after an early
    // return or a caught exception.
    const IUnknownPtr dtm = GetDTMForSystemTag(systemTag);
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CDTMBaseImpl::IsProtocolRequired"), GetTag(), [&] {
        const IDtmParameterPtr parameter = dtm;
        if (!parameter)
            return;
        _bstr_t parameters;
        if (FAILED(parameter->GetParameters(_bstr_t(u"FDT"), parameters.GetAddress())))
            return;
        CDeviceType deviceType(parameters, this);
        IXMLDOMDocument2Ptr protocols;
        GetXMLLoader()->LoadFromString(protocols, deviceType.ExtractRequiredProtocols(), true,
                                       GetNullNamespaceManager());
        LogEntry(LOG_LEVEL_LIBRARY_TRACE, DTM_LOCATION(u"CDTMBaseImpl::IsProtocolRequired"),
                 u"Required protocols of the child DTM", XMLDomCalls::NodeXml(protocols));
        for (const IXMLDOMNodePtr& category : XMLDomCalls::SelectAll(protocols, u"//fdt:BusCategory/@busCategory"))
        {
            _variant_t value;
            XMLDomCalls::Check(category->get_nodeValue(&value));
            if (CStringUtilities::IsEqual(static_cast<_bstr_t>(value), protocolId, true))
            {
                required = true;
                break;
            }
        }
    });
    if (dtm)
        ReleaseDTMForSystemTag(systemTag);
    return required;
}

// Appends the system tags the frame reports below `channelPath` of the given parent; entries
// already in `systemTags` stay. A parent without children and a failed GetChildNodes both add
// nothing, and the log alone tells them apart.
void CDTMBaseImpl::GetLinkedDTMs(const _bstr_t& parentSystemTag, const _bstr_t& channelPath,
                                 std::vector<_bstr_t>& systemTags)
{
    // Before the guard: a query that fails otherwise than E_NOINTERFACE reaches the caller.
    const IFdtTopologyPtr topology = GetFdtContainer();
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CDTMBaseImpl::GetLinkedDTMs"), GetTag(), [&] {
        VerifyCondition(OutgoingCondition::IFdtTopology);
        if (!topology)
        {
            LogEntry(LOG_LEVEL_WARNING, DTM_LOCATION(u"CDTMBaseImpl::GetLinkedDTMs"),
                     u"Container application does not suppoert IFdtTopology");
            return;
        }
        _bstr_t childNodes;
        const HRESULT hr = topology->GetChildNodes(parentSystemTag, channelPath, childNodes.GetAddress());
        if (FAILED(hr))
        {
            LogEntry(LOG_LEVEL_WARNING, DTM_LOCATION(u"CDTMBaseImpl::GetLinkedDTMs"),
                     u"IFdtContainer::GetChildNodes failed!", CConversions::long_to_string(hr));
            return;
        }
        IXMLDOMDocument2Ptr document;
        GetXMLLoader()->LoadFromString(document, childNodes, true, GetFdtCommonNamespaceManager());
        // The query finds the attribute at any depth, and a child listed twice is added twice. If
        // a later value cannot be read, the tags before it remain in the list.
        for (const IXMLDOMNodePtr& node : XMLDomCalls::SelectAll(document, u"//DtmSystemTag/@systemTag"))
        {
            _variant_t value;
            XMLDomCalls::Check(node->get_nodeValue(&value));
            systemTags.push_back(static_cast<_bstr_t>(value));
        }
    });
}

// Returns the frame's answer to a user message; an empty string stands for a missing interface, a
// failed call or a caught exception.
_bstr_t CDTMBaseImpl::UserDialog(const _bstr_t& userMessageDocument)
{
    _bstr_t answer(u"");
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CDTMBaseImpl::UserDialog"), GetTag(), [&] {
        VerifyCondition(OutgoingCondition::IFdtDialog);
        const IFdtDialogPtr dialog = GetFdtContainer();
        // Preset to a failure so that a frame without IFdtDialog takes the same warning as a
        // failed call.
        HRESULT hr = E_FAIL;
        if (dialog)
        {
            _bstr_t frameAnswer;
            hr = dialog->UserDialog(GetSystemTag(), userMessageDocument, frameAnswer.GetAddress());
            if (SUCCEEDED(hr))
                answer = frameAnswer;
        }
        if (FAILED(hr))
            LogEntry(LOG_LEVEL_WARNING, DTM_LOCATION(u"CDTMBaseImpl::UserDialog"), u"UserDialog failed!");
    });
    return answer;
}

// Common first step of GetChildren, DeleteChild and CreateChild. It hands back the channel's path
// and, through `topology`, the frame interface to use it with; a missing interface or path is
// thrown, so the callers use both without checking.
_bstr_t CDTMBaseImpl::ChildChannelPath(const _bstr_t& channelName, IFdtTopologyPtr& topology)
{
    VerifyCondition(OutgoingCondition::IFdtTopology);
    topology = GetFdtContainer();
    if (!topology)
        throw CBaseException(DTM_LOCATION(u"CDTMBaseImpl::ChildChannelPath"), ERR_INTERFACE_NOT_SUPPORTED,
                             u"IFdtTopology");
    const IFdtChannelPtr channel = FindChannelByName(channelName);
    _bstr_t path;
    // Two failures share the throw below: a failed HRESULT and a success with an empty path. For
    // S_OK with an empty path the message ends in hr=0.
    const HRESULT hr = channel->GetChannelPath(path.GetAddress());
    // An empty path would name another node of the project: no topology call without one.
    if (FAILED(hr) || path.view().empty())
        throw CBaseException(DTM_LOCATION(u"CDTMBaseImpl::ChildChannelPath"), ERR_FRAME_CALL_FAILED,
                             WithResult(u"IFdtTopology::GetChannelPath hr=", hr));
    return path;
}

// Appends the tags of the children below one of this DTM's own channels. Unlike GetLinkedDTMs,
// which logs a failed child query, this throws it on to the caller.
void CDTMBaseImpl::GetChildren(const _bstr_t& channelName, std::vector<_bstr_t>& systemTags)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMBaseImpl::GetChildren"), [&] {
        IFdtTopologyPtr topology;
        const _bstr_t path = ChildChannelPath(channelName, topology);
        _bstr_t childNodes;
        const HRESULT hr = topology->GetChildNodes(GetSystemTag(), path, childNodes.GetAddress());
        if (FAILED(hr))
            throw CBaseException(DTM_LOCATION(u"CDTMBaseImpl::GetChildren"), ERR_FRAME_CALL_FAILED,
                                 WithResult(u"IFdtTopology::GetChildren hr=", hr));
        CXMLNodeIterator children;
        children.Load(childNodes, u"//DtmSystemTag/@systemTag", false, GetNullNamespaceManager());
        while (children.MoveNext())
            systemTags.push_back(static_cast<_bstr_t>(children.GetValue()));
    });
}

// There is no result to check: a normal return means the child was deleted, while a refusal or an
// error arrives as an exception.
void CDTMBaseImpl::DeleteChild(const _bstr_t& channelName, const _bstr_t& childSystemTag)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMBaseImpl::DeleteChild"), [&] {
        IFdtTopologyPtr topology;
        const _bstr_t path = ChildChannelPath(channelName, topology);
        // Starts as a refusal, so a frame that returns S_OK without writing the answer is treated
        // as failed, with hr=0 in the message. An answer of 1 passes here, though Accepted would
        // turn it down.
        VARIANT_BOOL deleted = VARIANT_FALSE;
        const HRESULT hr = topology->DeleteChild(path, childSystemTag, &deleted);
        if (FAILED(hr) || deleted == VARIANT_FALSE) // any other answer counts as done
            throw CBaseException(DTM_LOCATION(u"CDTMBaseImpl::DeleteChild"), ERR_FRAME_CALL_FAILED,
                                 WithResult(u"IFdtTopology::DeleteChild hr=", hr));
    });
}

// Has the frame create a child below the named channel and returns its answer text unchanged. That
// text is not empty: an empty answer is thrown as a failure even when the HRESULT is a success.
_bstr_t CDTMBaseImpl::CreateChild(const _bstr_t& channelName, const _bstr_t& creationDocument)
{
    return StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMBaseImpl::CreateChild"), [&] {
        IFdtTopologyPtr topology;
        const _bstr_t path = ChildChannelPath(channelName, topology);
        _bstr_t answer;
        const HRESULT hr = topology->CreateChild(path, creationDocument, answer.GetAddress());
        if (FAILED(hr) || answer.view().empty())
            throw CBaseException(DTM_LOCATION(u"CDTMBaseImpl::CreateChild"), ERR_FRAME_CALL_FAILED,
                                 WithResult(u"IFdtTopology::CreateChild hr=", hr));
        return answer;
    });
}
