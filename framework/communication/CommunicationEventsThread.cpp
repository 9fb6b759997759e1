// CCommunicationEventsThread: start, body and joined stop of the events thread.
#include "framework/communication/CommunicationEventsThread.h"

#include "framework/communication/ApartmentWait.h"
#include "framework/communication/CommunicationEventsProxy.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/ProcessServices.h"
#include "framework/foundation/StandardCatchSet.h"
#include "framework/foundation/Threading.h"

#include "platform/com/Apartment.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"
#include "platform/win32/KernelObjects.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Threads.h"

#include <memory>

namespace {

constexpr DWORD kReadyTimeout = 10000;
// The wait for the parent's last release after the loop: rounds of pumping and a pause.
constexpr int kReleaseRounds = 500;
constexpr DWORD kReleasePause = 20;

[[noreturn]] void ThrowNotStarted()
{
    throw CBaseException(DTM_LOCATION(u"CCommunicationProvider::Initialize"), ERR_THREAD_CREATION_FAILED, g_emptyText);
}

} // namespace

CCommunicationEventsThread::CCommunicationEventsThread(_IFdtCommunicationEvents* target,
                                                       _IFdtCommunicationEvents2* target2)
    : CCommunicationEventsThread(target, target2, GetGIT())
{}

CCommunicationEventsThread::CCommunicationEventsThread(_IFdtCommunicationEvents* target,
                                                       _IFdtCommunicationEvents2* target2, CGIT& git)
    : m_target(target), m_target2(target2), m_git(git), m_proxyReady(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{}

CCommunicationEventsThread::~CCommunicationEventsThread()
{
    StopProxyThread();
    CloseHandle(m_proxyReady);
}

void CCommunicationEventsThread::StartProxyThread()
{
    if (m_proxyThread || m_proxyThreadId)
        return;
    m_stopRequested = false;
    ResetEvent(m_proxyReady); // a thread that was late for an earlier start may have set it
    const auto [thread, id] = Threading::StartThread(this, &CCommunicationEventsThread::ProxyThread);
    if (!thread)
        ThrowNotStarted();
    m_proxyThread = thread;
    m_proxyThreadId = id;
    if (WaitForSingleObject(m_proxyReady, kReadyTimeout) != WAIT_OBJECT_0)
        ThrowNotStarted();
    if (m_proxyCookie == 0)
    {
        // Without a proxy the thread has ended by itself; forget it so that a later start
        // tries again.
        JoinProxyThread();
        ThrowNotStarted();
    }
}

void CCommunicationEventsThread::StopProxyThread()
{
    if (!m_proxyThread || !m_proxyThreadId)
        return;
    m_proxyCookie = 0;
    // The flag serves a thread that has no queue yet (a start that timed out): it then
    // never enters its loop.
    m_stopRequested = true;
    PostThreadMessageW(m_proxyThreadId, WM_QUIT, 0, 0);
    JoinProxyThread();
}

void CCommunicationEventsThread::JoinProxyThread()
{
    ApartmentWait(1, &m_proxyThread, INFINITE);
    CloseHandle(m_proxyThread);
    m_proxyThread = nullptr;
    m_proxyThreadId = 0;
    m_proxyCookie = 0; // also what a thread late for its start stored after the stop began
}

unsigned CCommunicationEventsThread::ProxyThread()
{
    const HRESULT initialized = CoInitialize(nullptr);
    // Shared with the proxy, whose last release may come after this thread gave up waiting.
    const auto released = std::make_shared<std::atomic<bool>>(false);
    CComObject<CCommunicationEventsProxy>* proxy = nullptr; // kept alive by the table while registered
    DWORD cookie = 0;
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CCommunicationProvider::ProxyThread"), g_emptyText, [&] {
        if (FAILED(initialized))
            _com_issue_error(initialized);
        CComObject<CCommunicationEventsProxy>* created = nullptr;
        const HRESULT hr = CComObject<CCommunicationEventsProxy>::CreateInstance(&created);
        if (FAILED(hr))
            _com_issue_error(hr);
        created->SetTargets(m_target, m_target2);
        created->SetReleasedFlag(released);
        // From here the local pointer holds the proxy; once registered the table holds it.
        const IFdtCommunicationEventsPtr events(static_cast<IFdtCommunicationEvents*>(created));
        cookie = m_git.RegisterInterface(events, IID_IFdtCommunicationEvents);
        proxy = created;
    });
    m_proxyCookie = cookie;
    SetEvent(m_proxyReady);

    if (cookie != 0)
    {
        MSG msg{};
        while (!m_stopRequested.load() && GetMessageW(&msg, nullptr, 0, 0) > 0)
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        proxy->SetTargets(nullptr, nullptr); // later calls do nothing
        m_git.RevokeInterface(cookie);       // releases the table's reference: the proxy may be gone now
        // A parent that still holds the callback releases it through this thread.
        for (int round = 0; round < kReleaseRounds && !released->load(); ++round)
        {
            Threading::PumpMessages();
            Sleep(kReleasePause);
        }
    }
    // Closing the apartment releases what other apartments still hold of its objects.
    if (SUCCEEDED(initialized))
        CoUninitialize();
    return 0;
}
