// The online-state observer: the frame's state reports in both FDT versions,
// the transition document and the state notices of the user interfaces.
#include "framework/dtmbase/OnlineStateObserver.h"

#include "framework/dtmbase/DTMStateMachine.h"
#include "framework/dtmbase/IContainerServices.h"
#include "framework/dtmbase/IDTMStatus.h"
#include "framework/dtmbase/StateTracker.h"
#include "framework/dtmbase/UIManager.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/Conversions.h"
#include "framework/foundation/Logger.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/StandardCatchSet.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoader.h"
#include "framework/foundation/XMLUtilities.h"

#include "platform/fdt/FdtFrameInterfaces.h"
#include "platform/xml/MsXml.h"

namespace {

// Carries a state change from the tracker first to the frame and then to the user interfaces. Once
// Initialize has registered the object, OnStateChanged is the entry point: it makes at most one
// frame call, chosen by FDT version, and both frame methods run their bodies under a logging catch
// set, so control comes back to send the notice. The document path loads the template below afresh
// for a change and fills in the two state words and, if present, the error element.
constexpr const OLECHAR* kTransitionTemplate =
    u"<FDT xmlns='x-schema:DTMStateSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' >"
    u"\t<DtmStateTransition>\t\t<PreviousState fdt:dtmStateMachine=''/>\t\t<CurrentState fdt:dtmStateMachine=''/>"
    u"</DtmStateTransition></FDT>";

} // namespace

COnlineStateObserver::COnlineStateObserver() = default;

COnlineStateObserver::~COnlineStateObserver() = default;

void COnlineStateObserver::Initialize(CStateTracker* tracker, IContainerServices* containerServices, IDTMStatus* status,
                                      CUIManager* uiManager)
{
    // The pointers are stored before the first Register, so a change reported while the loop still
    // runs finds them set. The tracker must not be null, and a second call needs Terminate first,
    // because the ids are overwritten.
    m_containerServices = containerServices;
    m_status = status;
    m_uiManager = uiManager;
    m_tracker = tracker;
    for (size_t i = 0; i < kObservedStates.size(); ++i)
        m_registrations[i] = m_tracker->Register(kObservedStates[i], this);
}

void COnlineStateObserver::Terminate()
{
    if (!m_tracker)
        return;
    for (const DWORD id : m_registrations)
        m_tracker->Unregister(id);
    // The null pointer doubles as the "not registered" mark that keeps a second Terminate from
    // unregistering the same ids again.
    m_tracker = nullptr;
}

void COnlineStateObserver::OnStateChanged(DTMState previous, DTMState current, const _bstr_t& communicationError)
{
    // GoingOnline to Online passes this test; Configured to CommunicationSet does not and goes
    // straight on to the notice.
    if (previous != DTMState::Configured && current != DTMState::Configured)
    {
        const LONG version = m_status->GetFdtVersion();
        // Exactly one form is used: 1 and above get the document, 0 the plain online flag, and a
        // negative version gets neither.
        if (version >= 1)
            UseIDtmEvents2(previous, current, communicationError);
        else if (version == 0)
            UseIDtmEvents(previous, current);
    }
    _bstr_t notice(u"<DTMInfo state='");
    // Both conditions are needed for "Aborted": Online to CommunicationSet with an error text
    // gives state='Aborted', while the same change with an empty text gives the state machine's
    // own text.
    if (current == DTMState::CommunicationSet && !communicationError.view().empty())
        notice += u"Aborted";
    else
        notice += CDTMStateMachine::GetStateText(current);
    notice += u"' />";
    m_uiManager->NotifyAll(UpdateReason::DtmInfo, notice);
}

void COnlineStateObserver::UseIDtmEvents(DTMState previous, DTMState current)
{
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"COnlineStateObserver::UseIDtmEvents"), Tag(), [&] {
        VARIANT_BOOL online = VARIANT_FALSE;
        // A failed connection attempt, GoingOnline to CommunicationSet, matches neither branch and
        // returns, since this frame was never told of being online. The return leaves only the
        // lambda.
        if (previous == DTMState::GoingOnline && current == DTMState::Online)
            online = VARIANT_TRUE;
        else if (current != DTMState::CommunicationSet ||
                 (previous != DTMState::GoingOffline && previous != DTMState::Online))
            return;
        const IDtmEventsPtr events = m_containerServices->GetFdtContainer();
        // E_FAIL stands in for a missing interface, so that case and a refusing frame share the
        // one log entry below.
        const HRESULT hr = events ? events->OnOnlineStateChanged(m_status->GetSystemTag(), online) : E_FAIL;
        if (FAILED(hr))
            LogFailure(u"COnlineStateObserver::UseIDtmEvents", __LINE__, hr);
    });
}

void COnlineStateObserver::UseIDtmEvents2(DTMState previous, DTMState current, const _bstr_t& communicationError)
{
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"COnlineStateObserver::UseIDtmEvents2"), Tag(), [&] {
        const IDtmEvents2Ptr events = m_containerServices->GetFdtContainer();
        HRESULT hr = E_FAIL;
        // The document is built as an argument of the call: if building it throws, the frame is
        // not called and the catch set logs the exception.
        if (events)
            hr = events->OnStateTransition(m_status->GetSystemTag(),
                                           MakeTransitionDocument(previous, current, communicationError));
        if (FAILED(hr))
            LogFailure(u"COnlineStateObserver::UseIDtmEvents2", __LINE__, hr);
    });
}

_bstr_t COnlineStateObserver::MakeTransitionDocument(DTMState previous, DTMState current,
                                                     const _bstr_t& communicationError)
{
    // Declared outside the guarded block so that it simply stays null when the error text fails to
    // load; the transition is then still reported.
    IXMLDOMNodePtr errorElement;
    if (!communicationError.view().empty())
    {
        StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"COnlineStateObserver::MakeTransitionDocument"), Tag(), [&] {
            IXMLDOMDocument2Ptr error;
            GetXMLLoader()->LoadFromString(error, communicationError, false, GetNullNamespaceManager());
            errorElement = XMLDomCalls::SelectFirst(error, u"//fdt:CommunicationError");
        });
    }
    IXMLDOMDocument2Ptr document;
    GetXMLLoader()->LoadFromString(document, kTransitionTemplate, false, GetNullNamespaceManager());
    if (errorElement)
        CXMLUtilities::AppendChildAt(document, u"//DtmStateTransition", errorElement, true, false);
    // CommunicationSet to GoingOnline fills in 'communicationSet' here and 'goingOnline' below. A
    // state without a word leaves its attribute empty.
    CXMLUtilities::SetNodeValue(document, u"//PreviousState/@fdt:dtmStateMachine", GetStateWord(previous));
    CXMLUtilities::SetNodeValue(document, u"//CurrentState/@fdt:dtmStateMachine", GetStateWord(current));
    const _bstr_t text = XMLDomCalls::NodeXml(document);
    GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, Tag(), DTM_LOCATION(u"COnlineStateObserver::MakeTransitionDocument"),
                     text, _bstr_t());
    return text;
}

_bstr_t COnlineStateObserver::GetStateWord(DTMState state)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when DTMState grows.
    switch (state)
    {
    case DTMState::GoingOffline: return u"goingOffline";
    case DTMState::Online: return u"online";
    case DTMState::GoingOnline: return u"goingOnline";
    case DTMState::CommunicationSet: return u"communicationSet";
    case DTMState::Up:
    case DTMState::NewCreated:
    case DTMState::NewEnabled:
    case DTMState::ExistingCreated:
    case DTMState::Running:
    case DTMState::Configured:
    case DTMState::Destroyed:
    case DTMState::Zombie: break;
    }
    return _bstr_t(u"");
}

void COnlineStateObserver::LogFailure(const OLECHAR* function, int line, HRESULT hr)
{
    GetLogger()->Log(LOG_LEVEL_ERROR, Tag(), FormatLocation(function, __FILE__, line), u"Failed!",
                     CConversions::long_to_string(hr));
}

_bstr_t COnlineStateObserver::Tag()
{
    // Tolerates a missing status because log calls use the tag too.
    return m_status ? m_status->GetTag() : _bstr_t();
}
