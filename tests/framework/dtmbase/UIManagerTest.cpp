// The user-interface manager with stand-in controls on a frame thread, so every
// delivery is a call into the frame's apartment, and recording container
// services and notification sink: delivery order from several threads, the
// removal of registrations with their queued notices, the look-up by
// registration text, delivery failures, CloseAll, Shutdown while the worker is
// calling into the frame thread, the state after Shutdown, close requests in
// flight during Shutdown and destruction, destruction without Shutdown, and the
// open request of a function's user interface. Threads move in phases; the only
// time measured is the lower bound of CloseAll's wait.
#include "framework/dtmbase/UIManager.h"

#include "tests/framework/dtmbase/FakeContainerServices.h"
#include "tests/framework/dtmbase/FakeDTMNotification.h"
#include "tests/framework/dtmbase/TraceCapture.h"
#include "tests/framework/foundation/LogCapture.h"
#include "tests/framework/foundation/ThreadTestSupport.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/DefaultLogger.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/XMLLoader.h"
#include "framework/foundation/XMLUtilities.h"

#include "host/FrameThread.h"
#include "host/KitEvent.h"
#include "host/StandInControl.h"

#include "platform/com/DispatchImpl.h"
#include "platform/win32/CurrentThread.h"
#include "platform/win32/Threads.h"
#include "platform/win32/TickCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <list>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kUpdateUI = "IUpdateUI::UpdateUI";
constexpr const char* kClose = "IContainerServices::CloseActiveXRequest";
constexpr const char* kOpen = "IContainerServices::OpenActiveXRequest";
constexpr const char* kClosed = "IDTMNotification::SingalApplicationClosed";
constexpr const char* kFunctionChanged = "IDTMNotification::SignalFunctionChanged";

using ControlRef = CFrameObjectRef<CStandInControl>;

std::vector<std::u16string> Texts(const std::vector<_bstr_t>& texts)
{
    std::vector<std::u16string> result;
    for (const _bstr_t& text : texts)
        result.emplace_back(text.view());
    return result;
}

/// The first text argument of every call of `name`.
std::vector<std::u16string> FirstTexts(const CCallLog& log, const char* name)
{
    std::vector<std::u16string> texts;
    for (const CCall& call : log.Calls(name))
        texts.push_back(call.Text(0));
    return texts;
}

/// The texts a control received, in order.
std::vector<std::u16string> Received(const ControlRef& control)
{
    std::vector<std::u16string> texts;
    for (const CCall& call : control->Log().Calls(kUpdateUI))
        texts.push_back(call.Text(1));
    return texts;
}

/// `prefix` and a letter for `index` (below 26).
std::u16string Numbered(std::u16string_view prefix, int index)
{
    return std::u16string(prefix) + static_cast<char16_t>(u'a' + index);
}

// A control outside every apartment, between the notification worker and a
// stand-in control on the frame thread: the worker calls it on its own thread,
// where it holds the worker until `forward` is set and then passes the update on
// to the frame thread.
class RelayControl final : public IDispatchImpl<IDtmActiveXControl>, public IDispatchImpl<IUpdateUI>
{
public:
    RelayControl(IUpdateUIPtr target, CKitEvent& entered, CKitEvent& forward)
        : m_target(std::move(target)), m_entered(entered), m_forward(forward)
    {}

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        *object = nullptr;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IDtmActiveXControl)
            *object = static_cast<IDtmActiveXControl*>(this);
        else if (riid == IID_IUpdateUI)
            *object = static_cast<IUpdateUI*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT Init(BSTR, BSTR, IUnknown*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT PrepareToRelease(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT UpdateUI(LONG reason, VARIANT details) override
    {
        m_entered.Set();
        if (!WaitWithoutPumping(m_forward.Handle(), kKitHangGuard))
            return E_FAIL;
        return m_target->UpdateUI(reason, details);
    }

private:
    ~RelayControl() = default;

    IUpdateUIPtr m_target;
    CKitEvent& m_entered;
    CKitEvent& m_forward;
    std::atomic<ULONG> m_refs{0};
};

// A function with an id, or one whose id cannot be read.
class FakeFunction final : public IFunction
{
public:
    explicit FakeFunction(LONG id, bool fails = false) : m_id(id), m_fails(fails) {}

    LONG GetId() override
    {
        if (m_fails)
            throw CBaseException(u"FakeFunction::GetId (FakeFunction.cpp:1)", ERR_UNKNOWN_ERROR, u"no id");
        return m_id;
    }
    bool IsEnabled(FdtOperationPhase) override { return true; }
    bool IsVisible(FdtOperationPhase) override { return true; }
    bool IsChecked(FdtOperationPhase) override { return false; }
    bool HasLabel() override { return false; }
    _bstr_t GetLabel() override { return _bstr_t(); }
    bool HasName() override { return false; }
    _bstr_t GetName() override { return _bstr_t(); }

private:
    const LONG m_id;
    const bool m_fails;
};

class UIManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { Restart(); }
    void TearDown() override
    {
        DestroyManager();
        m_controls.clear();
        m_frame.Drain();
        EXPECT_EQ(CKitObject::LiveObjects(), 0) << "every control was released";
    }

    /// A new, initialised manager; the earlier one and its controls are gone.
    void Restart()
    {
        DestroyManager();
        m_controls.clear();
        m_services.Log().Clear();
        m_notification.Log().Clear();
        m_manager = std::make_unique<CUIManager>();
        m_manager->Initialize(&m_services, &m_notification);
    }

    /// Destroys the manager on the frame thread, as the DTM's release does.
    void DestroyManager()
    {
        m_services.SetOnCall({});
        m_notification.SetOnCall({});
        m_frame.Invoke([this] { m_manager.reset(); });
    }

    /// A stand-in control registered on the frame thread.
    ControlRef& Register(const char16_t* progId, const char16_t* invokeId)
    {
        ControlRef& control = m_controls.emplace_back(CStandInControl::Create(m_frame));
        EXPECT_TRUE(
            m_frame.Invoke([&] { m_manager->RegisterControl(progId, invokeId, control.Query<IDtmActiveXControl>()); }));
        return control;
    }
    /// A registration without a control, on the frame thread.
    void RegisterNull(const char16_t* progId, const char16_t* invokeId)
    {
        EXPECT_TRUE(m_frame.Invoke([&] { m_manager->RegisterControl(progId, invokeId, nullptr); }));
    }

    std::vector<std::u16string> ControlIds()
    {
        std::vector<_bstr_t> ids;
        m_manager->GetControlIds(ids);
        return Texts(ids);
    }

    FakeContainerServices m_services;
    FakeDTMNotification m_notification;
    CFrameThread m_frame;
    std::unique_ptr<CUIManager> m_manager;
    std::list<ControlRef> m_controls; // released before the frame thread ends
};

TEST_F(UIManagerTest, NoticesFromManyThreadsReachEveryControlInQueueOrderOnTheFrameThread)
{
    ControlRef& a = Register(u"PrjA", u"ui-a");
    ControlRef& b = Register(u"PrjB", u"ui-b");
    ControlRef& c = Register(u"PrjC", u"ui-c");
    const ControlRef* controls[] = {&a, &b, &c};

    // The worker is held inside A's UpdateUI, which holds the frame thread.
    a->BlockUpdates();
    OnExit unblock([&] { a->UnblockUpdates(); });
    m_manager->NotifyAll(1, u"held");
    ASSERT_TRUE(a->Log().WaitForCalls(kUpdateUI, 1));

    // Two threads queue meanwhile; neither waits for a control.
    constexpr int kRounds = 20;
    {
        TestThread first([&] {
            for (int k = 0; k < kRounds; ++k)
                m_manager->NotifyAll(600, _bstr_t(Numbered(u"t1-", k)));
        });
        TestThread second([&] {
            for (int k = 0; k < kRounds; ++k)
            {
                m_manager->NotifyAll(3000, _bstr_t(Numbered(u"t2-", k)));
                m_manager->Notify(u"PrjB", 3, _bstr_t(Numbered(u"t2-b-", k)));
            }
        });
        EXPECT_TRUE(first.Join());
        EXPECT_TRUE(second.Join());
    }
    EXPECT_EQ(a->Log().Calls(kUpdateUI).size(), 1u) << "the senders returned while the first delivery was held";
    a->UnblockUpdates();
    ASSERT_TRUE(a->Log().WaitForCalls(kUpdateUI, 1 + 2 * kRounds));
    ASSERT_TRUE(b->Log().WaitForCalls(kUpdateUI, 1 + 3 * kRounds));
    ASSERT_TRUE(c->Log().WaitForCalls(kUpdateUI, 1 + 2 * kRounds));

    // All deliveries in the order they were made: each NotifyAll reaches A, B, C in a
    // row, a Notify only B; so the worker served one queue, one delivery at a time.
    struct Delivery
    {
        int control;
        CCall call;
    };
    std::vector<Delivery> deliveries;
    for (int index = 0; index < 3; ++index)
        for (const CCall& call : (*controls[index])->Log().Calls(kUpdateUI))
            deliveries.push_back({index, call});
    std::sort(deliveries.begin(), deliveries.end(),
              [](const Delivery& x, const Delivery& y) { return x.call.Order() < y.call.Order(); });
    std::vector<std::u16string> queued; // the notices in delivery order
    for (size_t i = 0; i < deliveries.size();)
    {
        const CCall& call = deliveries[i].call;
        EXPECT_EQ(call.ThreadId(), m_frame.ThreadId());
        EXPECT_EQ(call.Type(1), VT_BSTR);
        if (call.Text(1).starts_with(u"t2-b-"))
        {
            EXPECT_EQ(deliveries[i].control, 1) << "a Notify reaches B only";
            EXPECT_EQ(call.Number(0), 3);
            queued.push_back(call.Text(1));
            ++i;
            continue;
        }
        ASSERT_LE(i + 3, deliveries.size());
        for (int index = 0; index < 3; ++index)
        {
            EXPECT_EQ(deliveries[i + index].control, index) << "at delivery " << i + index;
            EXPECT_EQ(deliveries[i + index].call.Text(1), call.Text(1));
            EXPECT_EQ(deliveries[i + index].call.Number(0), call.Number(0));
            EXPECT_EQ(deliveries[i + index].call.ThreadId(), m_frame.ThreadId());
        }
        queued.push_back(call.Text(1));
        i += 3;
    }
    // Each sender's notices keep the order it queued them in.
    std::vector<std::u16string> fromFirst;
    std::vector<std::u16string> fromSecond;
    std::vector<std::u16string> expectedFirst;
    std::vector<std::u16string> expectedSecond;
    for (int k = 0; k < kRounds; ++k)
    {
        expectedFirst.push_back(Numbered(u"t1-", k));
        expectedSecond.push_back(Numbered(u"t2-", k));
        expectedSecond.push_back(Numbered(u"t2-b-", k));
    }
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.front(), u"held");
    for (const std::u16string& text : queued)
    {
        if (text.starts_with(u"t1-"))
            fromFirst.push_back(text);
        else if (text.starts_with(u"t2-"))
            fromSecond.push_back(text);
    }
    EXPECT_EQ(fromFirst, expectedFirst);
    EXPECT_EQ(fromSecond, expectedSecond);
}

TEST_F(UIManagerTest, UnregisteringRemovesTheFirstMatchingRegistrationAndOnlyItsQueuedNotices)
{
    enum class Expect
    {
        Served,  // receives every notice: "n1", "n2" and the later "end"
        Nothing, // unregistered before its notices were delivered
        Any,     // the leading registration: its first notice may be under way
    };
    struct Registration
    {
        const char16_t* progId;
        const char16_t* invokeId;
        bool withControl;
        Expect expect;
    };
    struct Row
    {
        const char* name;
        std::vector<Registration> registrations; // the first is served first by every NotifyAll
        std::vector<const char16_t*> unregister;
        std::vector<std::u16string> remaining;
        std::vector<std::u16string> closed;
    };
    const Row rows[] = {
        {"A and B registered, A unregistered",
         {{u"PrjZ", u"ui-z", true, Expect::Served},
          {u"PrjA", u"ui-a", true, Expect::Nothing},
          {u"PrjB", u"ui-b", true, Expect::Served}},
         {u"ui-a"},
         {u"ui-z", u"ui-b"},
         {u"ui-a"}},
        {"a registration without control unregistered while B stays",
         {{u"PrjZ", u"ui-z", true, Expect::Served},
          {u"PrjN", u"ui-n", false, Expect::Any},
          {u"PrjB", u"ui-b", true, Expect::Served}},
         {u"ui-n"},
         {u"ui-z", u"ui-b"},
         {u"ui-n"}},
        {"the last control unregistered",
         {{u"PrjZ", u"ui-z", true, Expect::Any}, {u"PrjA", u"ui-a", true, Expect::Nothing}},
         {u"ui-a", u"ui-z"},
         {},
         {u"ui-a", u"ui-z"}},
        {"two registrations under one invoke id",
         {{u"PrjZ", u"ui-z", true, Expect::Served},
          {u"PrjFirst", u"ui-dup", true, Expect::Nothing},
          {u"PrjSecond", u"ui-dup", true, Expect::Served}},
         {u"ui-dup"},
         {u"ui-z", u"ui-dup"},
         {u"ui-dup"}},
        {"the invoke id in other letter case",
         {{u"PrjZ", u"ui-z", true, Expect::Served}, {u"PrjA", u"ui-a", true, Expect::Nothing}},
         {u"UI-A"},
         {u"ui-z"},
         {u"ui-a"}},
        {"an unknown invoke id",
         {{u"PrjZ", u"ui-z", true, Expect::Served}, {u"PrjA", u"ui-a", true, Expect::Served}},
         {u"ui-x"},
         {u"ui-z", u"ui-a"},
         {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Restart();
        std::vector<const ControlRef*> controls;
        for (const Registration& registration : row.registrations)
        {
            if (registration.withControl)
            {
                controls.push_back(&Register(registration.progId, registration.invokeId));
            }
            else
            {
                RegisterNull(registration.progId, registration.invokeId);
                controls.push_back(nullptr);
            }
        }
        m_notification.Log().Clear();

        // Queued while the frame thread is busy, so nothing but the first notice can be
        // under way when the unregistrations run.
        m_frame.Invoke([&] {
            m_manager->NotifyAll(600, u"n1");
            m_manager->NotifyAll(600, u"n2");
            for (const char16_t* invokeId : row.unregister)
                m_manager->UnregisterControl(invokeId);
        });
        EXPECT_EQ(ControlIds(), row.remaining);
        EXPECT_EQ(m_manager->HasOpenControls(), !row.remaining.empty());
        EXPECT_EQ(FirstTexts(m_notification.Log(), kClosed), row.closed);
        EXPECT_EQ(m_notification.Log().Calls(kFunctionChanged).size(), row.closed.size());

        // A control registered now gets only what is queued from now on; once it has the
        // last notice, every earlier one is through.
        const ControlRef& last = Register(u"PrjLast", u"ui-last");
        m_manager->NotifyAll(600, u"end");
        ASSERT_TRUE(last->Log().WaitForCalls(kUpdateUI, 1));
        EXPECT_EQ(Received(last), std::vector<std::u16string>{u"end"});
        for (size_t index = 0; index < controls.size(); ++index)
        {
            SCOPED_TRACE(index);
            if (!controls[index] || row.registrations[index].expect == Expect::Any)
                continue;
            const std::vector<std::u16string> expected = row.registrations[index].expect == Expect::Served
                                                             ? std::vector<std::u16string>{u"n1", u"n2", u"end"}
                                                             : std::vector<std::u16string>{};
            EXPECT_EQ(Received(*controls[index]), expected);
        }
    }
}

TEST(UIManagerLookUpTest, IsOpenMatchesTheRegistrationTextExactlyAndAFunctionIdOnlyWhereItAsksForOne)
{
    struct Row
    {
        const char16_t* registered;
        const char16_t* asked;
        LONG functionId;
        bool open;
    };
    const Row rows[] = {
        {u"P.2=FunctionId", u"P", 2, true},
        {u"P.2=FunctionId", u"P", 3, false},
        {u"P.2=FunctionId", u"P.2=FunctionId", 2, false},
        {u"P.-1=FunctionId", u"P", -1, true},
        {u"P", u"P", 0, true},
        {u"P", u"P", 7, true},
        {u"P", u"P", -1, true},
        {u"P", u"p", 7, false},
        {u"P", u"P.7=FunctionId", 7, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "registered '" << static_cast<const char*>(_bstr_t(row.registered))
                                        << "', asked '" << static_cast<const char*>(_bstr_t(row.asked)) << "' "
                                        << row.functionId);
        CUIManager manager;
        EXPECT_FALSE(manager.IsOpen(row.asked, row.functionId));
        manager.RegisterControl(row.registered, u"ui-1", nullptr);
        EXPECT_EQ(manager.IsOpen(row.asked, row.functionId), row.open);
        manager.UnregisterControl(u"ui-1");
        EXPECT_FALSE(manager.IsOpen(row.asked, row.functionId));
        EXPECT_FALSE(manager.HasOpenControls());
    }
}

TEST_F(UIManagerTest, NotifyReachesTheFirstRegistrationWhoseTextMatches)
{
    const ControlRef& forFunction = Register(u"P.7=FunctionId", u"ui-f");
    const ControlRef& first = Register(u"P", u"ui-1");
    const ControlRef& second = Register(u"P", u"ui-2");
    m_manager->Notify(u"P", UpdateReason::ViewNotice, u"to P");
    m_manager->Notify(u"p", UpdateReason::ViewNotice, u"to p");
    m_manager->Notify(u"Q", UpdateReason::ViewNotice, u"to Q");
    m_manager->NotifyAll(UpdateReason::DtmInfo, u"end");
    for (const ControlRef* control : {&forFunction, &first, &second})
        ASSERT_TRUE((*control)->Log().WaitForCalls(kUpdateUI, 1));
    ASSERT_TRUE(first->Log().WaitForCalls(kUpdateUI, 2));

    EXPECT_EQ(Received(forFunction), std::vector<std::u16string>{u"end"});
    EXPECT_EQ(Received(first), (std::vector<std::u16string>{u"to P", u"end"}));
    EXPECT_EQ(Received(second), std::vector<std::u16string>{u"end"});
    EXPECT_EQ(first->Log().Calls(kUpdateUI).at(0).Number(0), 3);
    EXPECT_EQ(first->Log().Calls(kUpdateUI).at(1).Number(0), 1);
}

TEST_F(UIManagerTest, ADeliveryThatFailsOrHasNoTargetEndsOnlyThatDelivery)
{
    struct Row
    {
        const char* name;
        HRESULT query;    // what the query for IUpdateUI answers
        HRESULT answer;   // what UpdateUI answers
        size_t delivered; // calls the control receives
        size_t errors;    // level-1 entries
    };
    const Row rows[] = {
        {"no IUpdateUI", E_NOINTERFACE, S_OK, 0, 0},
        {"the query fails", E_UNEXPECTED, S_OK, 0, 1},
        {"UpdateUI fails", S_OK, E_FAIL, 2, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Restart();
        const ControlRef& control = Register(u"PrjFailing", u"ui-f");
        const ControlRef& next = Register(u"PrjNext", u"ui-n");
        if (row.query == E_NOINTERFACE)
            control->Gate().SetOffered(IID_IUpdateUI, false);
        else if (FAILED(row.query))
            control->Gate().FailQuery(IID_IUpdateUI, row.query);
        control->Script().SetDefault(kUpdateUI, {.hr = row.answer});

        LogCapture log;
        m_manager->NotifyAll(600, u"first");
        m_manager->NotifyAll(600, u"second");
        ASSERT_TRUE(next->Log().WaitForCalls(kUpdateUI, 2)) << "the worker goes on";
        EXPECT_EQ(control->Log().Calls(kUpdateUI).size(), row.delivered);
        EXPECT_EQ(log.CountContaining(u"Level: 1\n"), 2 * row.errors);
        EXPECT_EQ(log.CountContaining(u"COM exception"), 2 * row.errors);
    }
}

TEST_F(UIManagerTest, ARegistrationTheTableRefusesLeavesWith548AndAddsNothing)
{
    IDtmActiveXControlPtr orphan;
    {
        const ControlRef control = ControlRef::Create(nullptr); // on a thread of its own
        orphan = control.Query<IDtmActiveXControl>();           // a proxy into that thread
    }                                                           // the thread has ended: the proxy is disconnected

    bool thrown = false;
    try
    {
        m_manager->RegisterControl(u"PrjOrphan", u"ui-o", orphan);
    }
    catch (const CBaseException& error)
    {
        thrown = true;
        EXPECT_EQ(error.GetErrorCode(), ERR_GIT_REGISTRATION_FAILED);
        EXPECT_TRUE(error.GetLocation().view().starts_with(u"_RegisteredUserControl::Initialize"));
    }
    EXPECT_TRUE(thrown);
    EXPECT_TRUE(ControlIds().empty());
    EXPECT_FALSE(m_manager->HasOpenControls());
    EXPECT_TRUE(m_notification.Log().Calls().empty());
}

TEST_F(UIManagerTest, CloseAllAsksTheFrameForEveryControlAndWaitsALittleForItsAnswer)
{
    enum class Frame
    {
        None,           // nothing registered
        NeverCloses,    // answers and does nothing
        ClosesAtOnce,   // unregisters inside its close call
        ClosesOnceFree, // unregisters on the next dispatch
    };
    struct Row
    {
        const char* name;
        Frame frame;
        std::vector<std::u16string> remaining;
        std::vector<std::u16string> closed;
    };
    const Row rows[] = {
        {"no control", Frame::None, {}, {}},
        {"a frame that never closes", Frame::NeverCloses, {u"ui-1", u"ui-2"}, {}},
        {"a frame that closes inside the request", Frame::ClosesAtOnce, {}, {u"ui-1", u"ui-2"}},
        {"a frame that closes on its next dispatch", Frame::ClosesOnceFree, {}, {u"ui-1", u"ui-2"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Restart();
        if (row.frame != Frame::None)
        {
            RegisterNull(u"PrjA", u"ui-1");
            RegisterNull(u"PrjB", u"ui-2");
        }
        m_notification.Log().Clear();
        m_services.SetOnCall([&](const CCall& call) {
            const std::u16string invokeId = call.Text(0);
            if (row.frame == Frame::ClosesAtOnce)
                m_manager->UnregisterControl(_bstr_t(invokeId));
            else if (row.frame == Frame::ClosesOnceFree)
                m_frame.Post([this, invokeId] { m_manager->UnregisterControl(_bstr_t(invokeId)); });
        });

        TraceCapture log;
        DWORD elapsed = 0;
        m_frame.Invoke([&] {
            const DWORD start = GetTickCount();
            m_manager->CloseAll();
            elapsed = GetTickCount() - start;
        });

        const std::vector<CCall> requests = m_services.Log().Calls();
        ASSERT_EQ(requests.size(), row.frame == Frame::None ? 0u : 2u);
        for (size_t index = 0; index < requests.size(); ++index)
        {
            EXPECT_EQ(requests[index].Name(), kClose);
            EXPECT_EQ(requests[index].Text(0), index == 0 ? u"ui-1" : u"ui-2");
            EXPECT_EQ(requests[index].Number(1), 0) << "not decoupled";
            EXPECT_EQ(requests[index].ThreadId(), m_frame.ThreadId());
        }
        EXPECT_EQ(ControlIds(), row.remaining);
        // A later unregistration may run inside an earlier one's wait: any order.
        std::vector<std::u16string> closed = FirstTexts(m_notification.Log(), kClosed);
        std::sort(closed.begin(), closed.end());
        EXPECT_EQ(closed, row.closed);
        EXPECT_EQ(log.CountContaining(u"No ActiveX control is left open!"), row.frame == Frame::None ? 1u : 0u);
        EXPECT_EQ(log.CountContaining(u"] Level: 5\nCUIManager::CloseAll (UIManager.cpp:"),
                  row.frame == Frame::None ? 1u : 0u);
        EXPECT_EQ(log.CountContaining(u"ActiveX is released"), row.closed.size());
        if (row.frame == Frame::NeverCloses)
        {
            EXPECT_GT(elapsed, 100u) << "CloseAll waits a little for the frame";
        }
    }
}

TEST_F(UIManagerTest, ShutdownStopsAWorkerThatIsCallingIntoTheFrameThread)
{
    // The worker calls the relay on its own thread; the relay passes the call on to
    // the frame thread only once the frame thread is past its last other wait.
    ControlRef& target = m_controls.emplace_back(CStandInControl::Create(m_frame));
    CKitEvent entered;
    CKitEvent forward;
    OnExit release([&] { forward.Set(); });
    {
        // Registered on a thread outside every apartment, the worker gets the relay itself.
        TestThread registering([&] {
            const IDtmActiveXControlPtr relay(new RelayControl(target.Query<IUpdateUI>(), entered, forward));
            m_manager->RegisterControl(u"PrjRelay", u"ui-r", relay);
        });
    }
    // The frame closes the control at once; once it is gone, the frame thread
    // dispatches nothing more before the worker's stop.
    m_services.SetOnCall([&](const CCall& call) { m_manager->UnregisterControl(_bstr_t(call.Text(0))); });
    m_notification.SetOnCall([&](const CCall& call) {
        if (call.Name() == kClosed)
            forward.Set();
    });

    m_manager->NotifyAll(600, u"in flight");
    ASSERT_TRUE(entered.Wait());
    CKitEvent shutDown;
    m_frame.Post([&] {
        m_manager->Shutdown();
        shutDown.Set();
    });
    ASSERT_TRUE(shutDown.Wait()) << "the stop waited for a worker that waits for the frame thread";

    const std::vector<CCall> updates = target->Log().Calls(kUpdateUI);
    ASSERT_EQ(updates.size(), 1u) << "the delivery under way got through during the stop";
    EXPECT_EQ(updates[0].Text(1), u"in flight");
    EXPECT_EQ(updates[0].ThreadId(), m_frame.ThreadId());
    EXPECT_EQ(FirstTexts(m_notification.Log(), kClosed), std::vector<std::u16string>{u"ui-r"});
    EXPECT_EQ(m_notification.Log().Calls(kFunctionChanged).size(), 1u) << "only the registration's";
}

TEST_F(UIManagerTest, AReleaseInsideADeliveryDoesNotWaitForTheWorkerThatWaitsForIt)
{
    // The control's UpdateUI runs on the frame thread while the worker waits for it
    // to return: a stop that joined the worker there would never end.
    struct Row
    {
        const char* name;
        bool destroyInside; // the manager also ends inside the delivery
    };
    const Row rows[] = {
        {"shut down inside, destroyed after", false},
        {"shut down and destroyed inside", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Restart();
        const DWORD threads = GetRunningThreadCount(); // with the manager's worker
        ControlRef& control = Register(u"PrjA", u"ui-a");
        CKitEvent returned;
        control->Script().SetAction(kUpdateUI, [&](const CCall&) {
            m_manager->Shutdown();
            if (row.destroyInside)
                m_manager.reset();
            returned.Set();
        });
        // Both queued before the frame thread can serve the first.
        m_frame.Invoke([&] {
            m_manager->NotifyAll(600, u"first");
            m_manager->NotifyAll(600, u"dropped");
        });
        ASSERT_TRUE(returned.Wait()) << "the release inside the delivery did not return";
        control->Script().ClearAction(kUpdateUI);
        DestroyManager();

        // The worker ends by itself once the delivery has returned.
        const DWORD start = GetTickCount();
        while (GetRunningThreadCount() >= threads && GetTickCount() - start < kKitHangGuard)
            Sleep(5);
        EXPECT_EQ(GetRunningThreadCount(), threads - 1) << "the worker did not end";
        EXPECT_EQ(Received(control), std::vector<std::u16string>{u"first"});
    }
}

TEST_F(UIManagerTest, AfterShutdownNothingIsDeliveredAndUnregisteringWaitsForNothing)
{
    TraceCapture log;
    m_frame.Invoke([&] { m_manager->Shutdown(); });
    EXPECT_EQ(log.CountContaining(u"No ActiveX control is left open!"), 1u);

    // A late registration is counted and announced, never served.
    const ControlRef& late = Register(u"PrjLate", u"ui-late");
    EXPECT_TRUE(m_manager->HasOpenControls());
    EXPECT_EQ(m_notification.Log().Calls(kFunctionChanged).size(), 1u);
    m_manager->NotifyAll(600, u"late");
    m_manager->Notify(u"PrjLate", 600, u"late");

    // The second Shutdown does nothing: no close request for the open control.
    m_frame.Invoke([&] { m_manager->Shutdown(); });
    EXPECT_TRUE(m_services.Log().Calls().empty());
    EXPECT_TRUE(m_frame.Invoke([&] { EXPECT_FALSE(m_manager->RequestClose(u"ui-late")); }));

    // Unregistering dispatches nothing: what was posted before runs after it.
    std::atomic<bool> posted{false};
    bool ranInside = true;
    m_frame.Invoke([&] {
        m_frame.Post([&] { posted = true; });
        m_manager->UnregisterControl(u"ui-late");
        ranInside = posted;
    });
    EXPECT_FALSE(ranInside) << "the unregistration waited for a stopped worker";
    m_frame.Drain();
    EXPECT_TRUE(posted);
    EXPECT_FALSE(m_manager->HasOpenControls());
    EXPECT_EQ(FirstTexts(m_notification.Log(), kClosed), std::vector<std::u16string>{u"ui-late"});
    EXPECT_EQ(m_notification.Log().Calls(kFunctionChanged).size(), 1u) << "no function change while shut down";
    EXPECT_TRUE(late->Log().Calls(kUpdateUI).empty());
}

TEST_F(UIManagerTest, ACloseRequestReachesTheFrameFromAThreadOfItsOwn)
{
    EXPECT_TRUE(m_frame.Invoke([&] { EXPECT_TRUE(m_manager->RequestClose(u"ui-7")); }));
    ASSERT_TRUE(m_services.Log().WaitForCalls(kClose, 1));
    const CCall call = m_services.Log().Calls(kClose).at(0);
    EXPECT_EQ(call.Text(0), u"ui-7");
    EXPECT_EQ(call.Number(1), 0) << "not decoupled again";
    EXPECT_NE(call.ThreadId(), m_frame.ThreadId());
    EXPECT_NE(call.ThreadId(), GetCurrentThreadId());
}

// The decoupled request below calls the frame thread once that thread is in its
// last step, as the frame's close request is marshalled there, and once more when
// the test has seen the first call: the second call marks its end.
struct CloseRequestInFlight
{
    CKitEvent inCall;
    CKitEvent callFrame;
    CKitEvent frameCalled;
    CKitEvent finish;
    std::atomic<bool> left{false};

    void Run(CFrameThread& frame)
    {
        inCall.Set();
        EXPECT_TRUE(callFrame.Wait());
        EXPECT_TRUE(frame.Invoke([this] { frameCalled.Set(); }));
        EXPECT_TRUE(finish.Wait());
        EXPECT_TRUE(frame.Invoke([this] { left = true; }));
    }
    void ReleaseAll()
    {
        callFrame.Set();
        finish.Set();
    }
};

TEST_F(UIManagerTest, ShutdownWaitsForACloseRequestInFlightWhileItCallsTheFrame)
{
    RegisterNull(u"PrjOpen", u"ui-1");
    CloseRequestInFlight request;
    OnExit release([&] { request.ReleaseAll(); });
    m_services.SetOnCall([&](const CCall& call) {
        if (call.Text(0) == u"ui-1")
            m_manager->UnregisterControl(u"ui-1"); // CloseAll's request: the frame closes it at once
        else
            request.Run(m_frame);
    });
    // Once the control is gone the frame thread dispatches nothing before the gate.
    m_notification.SetOnCall([&](const CCall& call) {
        if (call.Name() == kClosed)
            request.callFrame.Set();
    });

    EXPECT_TRUE(m_frame.Invoke([&] { EXPECT_TRUE(m_manager->RequestClose(u"ui-7")); }));
    ASSERT_TRUE(request.inCall.Wait());
    CKitEvent shutDown;
    std::atomic<bool> leftBeforeReturn{false};
    std::atomic<bool> refusedAfter{false};
    m_frame.Post([&] {
        m_manager->Shutdown();
        leftBeforeReturn = request.left.load();
        refusedAfter = !m_manager->RequestClose(u"ui-8");
        shutDown.Set();
    });
    ASSERT_TRUE(request.frameCalled.Wait()) << "Shutdown waited for the request without dispatching its frame call";
    request.finish.Set();
    ASSERT_TRUE(shutDown.Wait());
    EXPECT_TRUE(leftBeforeReturn) << "Shutdown returned while the request was still under way";
    EXPECT_TRUE(refusedAfter) << "no close request after Shutdown";
    EXPECT_EQ(FirstTexts(m_services.Log(), kClose), (std::vector<std::u16string>{u"ui-7", u"ui-1"}));
}

TEST_F(UIManagerTest, DestructionWaitsForACloseRequestInFlightWhileItCallsTheFrame)
{
    CloseRequestInFlight request;
    OnExit release([&] { request.ReleaseAll(); });
    m_services.SetOnCall([&](const CCall&) { request.Run(m_frame); });

    EXPECT_TRUE(m_frame.Invoke([&] { EXPECT_TRUE(m_manager->RequestClose(u"ui-7")); }));
    ASSERT_TRUE(request.inCall.Wait());
    CKitEvent destroyed;
    std::atomic<bool> leftBeforeEnd{false};
    m_frame.Post([&] {
        request.callFrame.Set();
        m_manager.reset();
        leftBeforeEnd = request.left.load();
        destroyed.Set();
    });
    ASSERT_TRUE(request.frameCalled.Wait()) << "the destruction waited without dispatching the request's frame call";
    request.finish.Set();
    ASSERT_TRUE(destroyed.Wait());
    EXPECT_TRUE(leftBeforeEnd) << "the manager ended while its close request was still under way";
}

TEST_F(UIManagerTest, DestructionWithoutShutdownStopsTheWorkerAndReleasesEveryControl)
{
    const ControlRef& first = Register(u"PrjA", u"ui-a");
    const ControlRef& second = Register(u"PrjB", u"ui-b");
    m_notification.Log().Clear();
    LogCapture log;

    // Queued while the frame thread is busy: at most the first notice is under way.
    m_frame.Invoke([&] {
        for (int k = 0; k < 3; ++k)
            m_manager->NotifyAll(600, u"never");
        m_manager.reset();
    });
    m_frame.Drain();
    EXPECT_LE(first->Log().Calls(kUpdateUI).size(), 1u);
    EXPECT_TRUE(second->Log().Calls(kUpdateUI).empty());
    EXPECT_TRUE(m_notification.Log().Calls().empty()) << "the frame is not told";
    EXPECT_EQ(log.CountContaining(u"ActiveX control still registered at destruction"), 2u);
    EXPECT_EQ(log.CountContaining(u"Level: 2\nCUIManager::~CUIManager (UIManager.cpp:"), 2u);
    EXPECT_EQ(log.CountContaining(u"\nui-a\n"), 1u);
    EXPECT_EQ(log.CountContaining(u"\nui-b\n"), 1u);
    // TearDown finds no control alive once the test's own references are gone.
}

TEST_F(UIManagerTest, OpenFunctionUISendsTheFunctionsCallDocumentAndAnswersTheFrame)
{
    struct Row
    {
        const char* name;
        bool frameAccepts;
        bool functionFails;
        bool result;
    };
    const Row rows[] = {
        {"accepted", true, false, true},
        {"refused", false, false, false},
        {"the function's id cannot be read", true, true, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Restart();
        m_services.SetDefaultAnswer("OpenActiveXRequest", row.frameAccepts);
        FakeFunction function(2, row.functionFails);
        LogCapture log;
        bool result = !row.result;
        EXPECT_TRUE(m_frame.Invoke([&] { result = m_manager->OpenFunctionUI(&function); }));
        EXPECT_EQ(result, row.result);

        const std::vector<CCall> requests = m_services.Log().Calls(kOpen);
        if (row.functionFails)
        {
            EXPECT_TRUE(requests.empty());
            EXPECT_EQ(log.CountContaining(u"no id"), 1u);
            continue;
        }
        ASSERT_EQ(requests.size(), 1u);
        IXMLDOMDocument2Ptr document;
        GetXMLLoader()->LoadFromString(document, _bstr_t(requests[0].Text(0)), false, GetNullNamespaceManager());
        GetXMLLoader()->CheckNamespace(document, u"x-schema:DTMFunctionCallSchema.xml");
        EXPECT_EQ(CXMLUtilities::GetNodeValue(document, u"/FDT/FDTFunctionCall/@func:functionId", true), _bstr_t(u"2"));
        EXPECT_TRUE(log.Entries().empty());
    }
}

TEST(UIManagerWithoutServicesTest, NeitherOpensNorClosesAnything)
{
    CUIManager manager;
    FakeFunction function(2);
    EXPECT_FALSE(manager.OpenFunctionUI(&function));
    EXPECT_FALSE(manager.RequestClose(u"ui-1"));
}

} // namespace
