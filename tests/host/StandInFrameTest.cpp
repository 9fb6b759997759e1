// The frame thread and the stand-in frame and child DTM: scripts (queue, then
// default, then the object's own answer), actions inside and after a call,
// switched-off and failing interfaces, the DTMs of the topology.
#include "host/FrameThread.h"
#include "host/StandInBusinessObject.h"
#include "host/StandInChildDtm.h"
#include "host/StandInFrame.h"

#include "KitTestSupport.h"

#include "platform/win32/CurrentThread.h"
#include "platform/win32/TickCount.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Checks the building blocks that other tests script against: the frame thread's queue, the answer
// scripts, the actions, the interface gate and the child DTM's document. Most tests configure an
// object from the test thread, call it inside Invoke on the frame thread, and then compare its
// answers or its log. Invoke finishes before the test goes on, whereas posted and delayed
// functions are complete only after Drain, so results of the latter are read behind it. Child and
// business objects created inside a test are not known to the fixture, and the test resets them
// itself on the frame thread.
class StandInFrame : public ::testing::Test
{
protected:
    // The queue is worked off after the frame's reference is dropped and while the thread still
    // exists.
    void TearDown() override
    {
        m_frame.Reset();
        m_frameThread.Drain();
    }

    CFrameThread m_frameThread;
    CFrameObjectRef<CStandInFrame> m_frame = CStandInFrame::Create(m_frameThread);
};

TEST_F(StandInFrame, TheThreadRunsInvokedAndPostedFunctionsInOrder)
{
    std::vector<int> order;
    DWORD ranOn = 0;
    ASSERT_TRUE(m_frameThread.Invoke([&] { ranOn = GetCurrentThreadId(); }));
    EXPECT_EQ(ranOn, m_frameThread.ThreadId());

    // Posted from the thread itself, so that none runs before all are queued.
    m_frameThread.Invoke([&] {
        // When the invoked function returns, 1 and 2 are queued and 4 waits for its time. Running
        // 1 queues 3 behind 2, which gives 1, 2, 3, 4.
        m_frameThread.Post([&] {
            order.push_back(1);
            m_frameThread.Post([&] { order.push_back(3); }); // still before the delayed one
        });
        m_frameThread.Post([&] { order.push_back(2); });
        m_frameThread.PostDelayed(1, [&] { order.push_back(4); });
    });
    // Drain has to wait for delayed functions as well; otherwise 4 would be missing from the
    // comparison.
    m_frameThread.Drain();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(StandInFrame, DelayedFunctionsRunByDueTimeThenPostingOrderAndNeverEarly)
{
    struct Ran
    {
        const char* name;
        DWORD after; // milliseconds after posting
    };
    std::vector<Ran> ran;
    // Posted from the thread itself, so that all have the same start.
    m_frameThread.Invoke([&] {
        // The difference of two unsigned tick counts stays right when the counter wraps: from
        // 0xFFFFFFF0 to 0x10 is 0x20, or 32 milliseconds.
        const DWORD start = GetTickCount();
        // The start is captured by value because this local is gone when the delayed functions
        // run; the vector outlives them and is captured by reference.
        const auto record = [&ran, start](const char* name) { ran.push_back({name, GetTickCount() - start}); };
        // Posted longest delay first, so that the due times and not the posting order must decide;
        // the two entries of 50 then show that posting order settles a tie.
        m_frameThread.PostDelayed(100, [=] { record("100"); });
        m_frameThread.PostDelayed(50, [=] { record("50 first"); });
        m_frameThread.PostDelayed(50, [=] { record("50 second"); });
        m_frameThread.PostDelayed(0, [=, this] {
            record("0");
            m_frameThread.Post([=] { record("message"); }); // served while the others wait
        });
    });
    m_frameThread.Drain();
    // The numbers are lower bounds only. A busy machine may run a function late, but never before
    // its delay has passed.
    const std::vector<std::pair<const char*, DWORD>> expected = {
        {"0", 0}, {"message", 0}, {"50 first", 50}, {"50 second", 50}, {"100", 100}};
    // The loop indexes the recorded entries by the expected size, so a missing entry has to end
    // the test here.
    ASSERT_EQ(ran.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(expected[i].first);
        EXPECT_STREQ(ran[i].name, expected[i].first);
        EXPECT_GE(ran[i].after, expected[i].second);
    }

    // Quitting drops what is still pending, unrun, on the thread.
    auto kept = std::make_shared<int>(0);
    // The function posted below takes over the only owner, so this expires exactly when that
    // function is destroyed, whether it ran or not.
    const std::weak_ptr<int> watch = kept;
    bool ranLate = false;
    {
        // The inner scope destroys the thread while the function is still waiting, and both checks
        // behind it rely on the thread having finished by then.
        CFrameThread thread;
        thread.PostDelayed(kKitHangGuard, [kept = std::move(kept), &ranLate] { ranLate = true; });
    }
    EXPECT_FALSE(ranLate);
    EXPECT_TRUE(watch.expired());
}

TEST_F(StandInFrame, AScriptAnswersFromItsQueueThenItsDefaultThenTheOwnAnswer)
{
    // Queued answers are consumed in the order they were added: first a refusal with S_OK, then a
    // refusal with an error. The third row finds the queue empty and gets the frame's own grant.
    m_frame->Script().Queue("IFdtContainer::LockDataSet", {.flag = VARIANT_FALSE});
    m_frame->Script().Queue("IFdtContainer::LockDataSet", {.hr = E_ACCESSDENIED, .flag = VARIANT_FALSE});
    m_frame->SetSchemaPath(u"/schemas");
    m_frameThread.Invoke([&] {
        struct Row
        {
            HRESULT hr;
            VARIANT_BOOL granted;
        };
        const Row rows[] = {{S_OK, VARIANT_FALSE}, {E_ACCESSDENIED, VARIANT_FALSE}, {S_OK, VARIANT_TRUE}};
        for (const Row& row : rows)
        {
            // 7 is no valid VARIANT_BOOL, so each row proves that the call wrote the flag, even
            // when it failed.
            VARIANT_BOOL granted = 7;
            EXPECT_EQ(m_frame->LockDataSet(kNullText.GetBSTR(), &granted), row.hr);
            EXPECT_EQ(granted, row.granted);
        }
        // With the queue empty, the default takes the place of the frame's own answer, which the
        // last row had just returned.
        m_frame->Script().SetDefault("IFdtContainer::LockDataSet", {.hr = S_FALSE, .flag = VARIANT_FALSE});
        VARIANT_BOOL granted = VARIANT_TRUE;
        EXPECT_EQ(m_frame->LockDataSet(kNullText.GetBSTR(), &granted), S_FALSE);
        EXPECT_EQ(granted, VARIANT_FALSE);

        // A text: the configured one, then scripted null and empty ones.
        m_frame->Script().Queue("IFdtContainer::GetXMLSchemaPath", {.text = std::nullopt});
        m_frame->Script().Queue("IFdtContainer::GetXMLSchemaPath", {.text = u""});
        _bstr_t path;
        EXPECT_EQ(m_frame->GetXMLSchemaPath(path.GetAddress()), S_OK);
        EXPECT_EQ(path.GetBSTR(), nullptr);
        EXPECT_EQ(m_frame->GetXMLSchemaPath(path.GetAddress()), S_OK);
        ASSERT_NE(path.GetBSTR(), nullptr);
        EXPECT_EQ(path.length(), 0u);
        EXPECT_EQ(m_frame->GetXMLSchemaPath(path.GetAddress()), S_OK);
        EXPECT_EQ(path.view(), u"/schemas");
    });
    // Three rows and the call with the default make four; calls that answer an error are logged
    // too.
    EXPECT_EQ(m_frame->Log().Calls("IFdtContainer::LockDataSet").size(), 4u);
}

TEST_F(StandInFrame, ScriptingAMethodTheObjectDoesNotAnswerFailsNamingIt)
{
    // The three ways take different arguments, so each is wrapped to need only the method name and
    // can share the loops below.
    const struct
    {
        const char* name;
        std::function<void(const char* method)> script;
    } ways[] = {
        {"queue", [&](const char* method) { m_frame->Script().Queue(method, {}); }},
        {"default", [&](const char* method) { m_frame->Script().SetDefault(method, {}); }},
        {"action", [&](const char* method) { m_frame->Script().SetAction(method, [](const CCall&) {}); }},
    };
    for (const auto& way : ways)
    {
        // One name is misspelt, the other belongs to an interface the frame does not answer.
        // Either would otherwise leave a script that no call ever uses.
        for (const char* method : {"IFdtContainer::LockDataSett", "IFdtCommunication::ConnectRequest"})
        {
            SCOPED_TRACE(std::string(way.name) + " " + method);
            try
            {
                way.script(method);
                ADD_FAILURE() << "scripted without complaint";
            }
            catch (const std::invalid_argument& e)
            {
                EXPECT_NE(std::string(e.what()).find(method), std::string::npos) << e.what();
            }
        }
    }
    // A correct name is accepted by the same call, so the exceptions above come from the names.
    EXPECT_NO_THROW(m_frame->Script().Queue("IFdtContainer::LockDataSet", {}));
}

TEST_F(StandInFrame, AnActionRunsInsideTheCallOrAfterItReturned)
{
    CFrameObjectRef<CStandInBusinessObject> dtm = CStandInBusinessObject::Create(m_frameThread);
    // Takes the id from the logged call, so the business object sees what the frame was asked to
    // close.
    const auto unregister = [&](const CCall& call) {
        VARIANT_BOOL done = VARIANT_FALSE;
        EXPECT_EQ(dtm->UnregisterActiveXControl(_bstr_t(call.Text(0)).GetBSTR(), VARIANT_TRUE, &done), S_OK);
    };
    for (const ActionTiming timing : {ActionTiming::InsideCall, ActionTiming::Posted})
    {
        SCOPED_TRACE(timing == ActionTiming::InsideCall ? "inside" : "posted");
        dtm->Log().Clear();
        // The second pass sets the action again without clearing the first, and the single call
        // found in the log shows that it was replaced rather than added.
        m_frame->Script().SetAction("IFdtActiveX::CloseActiveXControlRequest", unregister, timing);
        std::uint64_t returned = 0;
        m_frameThread.Invoke([&] {
            VARIANT_BOOL closed = VARIANT_FALSE;
            EXPECT_EQ(m_frame->CloseActiveXControlRequest(_bstr_t(u"ui-1").GetBSTR(), &closed), S_OK);
            EXPECT_EQ(closed, VARIANT_TRUE);
            // Taken from the counter that numbers logged calls, after the frame returned but
            // before the invoked function ends. A posted action cannot run in between, so its call
            // gets no smaller number, while an action inside the call has a smaller one.
            returned = CCallLog::NextOrder();
        });
        // A posted action is still pending when Invoke returns, so the log is complete only after
        // this.
        m_frameThread.Drain();
        const std::vector<CCall> calls = dtm->Log().Calls("IDTMBaseServices::UnregisterActiveXControl");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].Text(0), u"ui-1");
        EXPECT_EQ(calls[0].Number(1), VARIANT_TRUE);
        EXPECT_EQ(calls[0].ThreadId(), m_frameThread.ThreadId());
        if (timing == ActionTiming::InsideCall)
        {
            EXPECT_LT(calls[0].Order(), returned);
        }
        else
        {
            EXPECT_GE(calls[0].Order(), returned);
        }
    }
    m_frame->Script().ClearAction("IFdtActiveX::CloseActiveXControlRequest");
    m_frameThread.Invoke([&] { dtm.Reset(); });
}

TEST_F(StandInFrame, InterfacesCanBeSwitchedOffOrTheirQueryFail)
{
    m_frame->Gate().SetOffered(IID_IDtmEvents2, false);
    m_frame->Gate().FailQuery(IID_IFdtDialog, E_ACCESSDENIED);
    m_frameThread.Invoke([&] {
        struct Row
        {
            const char* name;
            const IID& iid;
            HRESULT expected;
        };
        const Row rows[] = {
            {"IDtmEvents2 off", IID_IDtmEvents2, E_NOINTERFACE},
            {"IFdtDialog failing", IID_IFdtDialog, E_ACCESSDENIED},
            {"IDtmEvents offered", IID_IDtmEvents, S_OK},
            {"IFdtTopology offered", IID_IFdtTopology, S_OK},
            {"IUnknown", IID_IUnknown, S_OK},
            {"not a frame interface", IID_IStream, E_NOINTERFACE},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.name);
            // Starts as a pointer that is not null, so a failing query passes only if it sets the
            // pointer to null itself.
            IUnknown* found = reinterpret_cast<IUnknown*>(1);
            EXPECT_EQ(m_frame->GetUnknown()->QueryInterface(row.iid, reinterpret_cast<void**>(&found)), row.expected);
            EXPECT_EQ(found != nullptr, SUCCEEDED(row.expected));
            // A successful query hands over a reference, which is given back here.
            if (found)
                found->Release();
        }
    });
    // The gate works in both directions on a living object: the same query that failed above now
    // succeeds.
    m_frame->Gate().SetOffered(IID_IDtmEvents2, true);
    m_frameThread.Invoke([&] {
        IDtmEvents2Ptr events2;
        EXPECT_EQ(m_frame->GetUnknown()->QueryInterface(IID_IDtmEvents2, reinterpret_cast<void**>(&events2)), S_OK);
    });
}

TEST_F(StandInFrame, TheTopologyHandsOutTheDtmRegisteredUnderATag)
{
    CFrameObjectRef<CStandInChildDtm> child = CStandInChildDtm::Create(m_frameThread);
    m_frame->RegisterDtm(u"child", child->GetUnknown());
    m_frameThread.Invoke([&] {
        struct Row
        {
            const char* tag;
            std::optional<CAnswer> scripted;
            HRESULT hr;
            bool handsOut;
        };
        // A scripted answer comes before the registered DTMs. The third row succeeds for an
        // unknown tag but hands out nothing, and the fourth fails although the child is
        // registered.
        const Row rows[] = {
            {"child", std::nullopt, S_OK, true},
            {"other", std::nullopt, E_FAIL, false},
            {"other", CAnswer{}, S_OK, false}, // success without a DTM
            {"child", CAnswer{.hr = E_ACCESSDENIED}, E_ACCESSDENIED, false},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.tag);
            if (row.scripted)
                m_frame->Script().Queue("IFdtTopology::GetDtmForSystemTag", *row.scripted);
            IUnknownPtr dtm;
            EXPECT_EQ(m_frame->GetDtmForSystemTag(_bstr_t(row.tag).GetBSTR(), &dtm), row.hr);
            EXPECT_EQ(dtm.GetInterfacePtr(), row.handsOut ? child->GetUnknown() : nullptr);
        }
    });
    // The null entry takes the child's place under the tag before the test drops its own
    // reference.
    m_frame->RegisterDtm(u"child", nullptr);
    m_frameThread.Invoke([&] { child.Reset(); });
}

TEST_F(StandInFrame, AChildDtmKeepsItsDocumentAsItsWriteModeSays)
{
    CFrameObjectRef<CStandInChildDtm> child = CStandInChildDtm::Create(m_frameThread);
    struct Row
    {
        const char* name;
        ParameterWrite mode;
        VARIANT_BOOL answer;
        const char16_t* kept;
    };
    // The answer alone does not tell what was stored: keeping the old text and rewriting both
    // report VARIANT_TRUE, and only reading the document back shows the difference.
    const Row rows[] = {
        {"accept", ParameterWrite::Accept, VARIANT_TRUE, u"<new/>"},
        {"refuse", ParameterWrite::Refuse, VARIANT_FALSE, u"<old/>"},
        {"keep the old text", ParameterWrite::KeepOld, VARIANT_TRUE, u"<old/>"},
        {"rewrite", ParameterWrite::Rewrite, VARIANT_TRUE, u"<rewritten/>"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Every row starts from the old text, so what a former row stored cannot pass for this
        // row's result.
        child->SetDocument(u"<old/>");
        // The second text matters only when rewriting; the accepting row gets it too and still
        // stores the new text.
        child->SetWriteMode(row.mode, u"<rewritten/>");
        m_frameThread.Invoke([&] {
            VARIANT_BOOL result = 7;
            EXPECT_EQ(child->SetParameters(kEmptyText.GetBSTR(), _bstr_t(u"<new/>").GetBSTR(), &result), S_OK);
            EXPECT_EQ(result, row.answer);
            _bstr_t document;
            EXPECT_EQ(child->GetParameters(kNullText.GetBSTR(), document.GetAddress()), S_OK);
            EXPECT_EQ(document.view(), row.kept);
        });
    }
    child->Script().Queue("IDtmParameter::SetParameters", {.hr = E_FAIL});
    // The mode would accept the write, so only the scripted failure can keep the document, which
    // still holds the text of the last row.
    child->SetWriteMode(ParameterWrite::Accept);
    m_frameThread.Invoke([&] {
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(child->SetParameters(kEmptyText.GetBSTR(), _bstr_t(u"<new/>").GetBSTR(), &result), E_FAIL);
    });
    EXPECT_EQ(child->Document(), std::u16string(u"<rewritten/>")) << "a failed write keeps the document";
    m_frameThread.Invoke([&] { child.Reset(); });
}

} // namespace
