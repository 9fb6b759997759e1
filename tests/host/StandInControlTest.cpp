// The stand-in control against the stand-in business object: the binding of
// Init, PrepareToRelease and the teardown, and updates that block, re-enter the
// business object or answer a scripted HRESULT.
#include "host/FrameThread.h"
#include "host/StandInBusinessObject.h"
#include "host/StandInControl.h"

#include "KitTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> Names(const std::vector<CCall>& calls)
{
    std::vector<std::string> names;
    for (const CCall& call : calls)
        names.push_back(call.Name());
    return names;
}

class StandInControl : public ::testing::Test
{
protected:
    // The count of live objects is read last: both references are dropped first, then the frame
    // thread works off what is queued, so an object held by a pending function is not reported as
    // left over.
    void TearDown() override
    {
        m_control.Reset();
        m_dtm.Reset();
        m_frameThread.Drain();
        EXPECT_EQ(CKitObject::LiveObjects(), 0);
    }

    /// Init on the frame thread with the business object; its result.
    VARIANT_BOOL Init()
    {
        // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so an Init that leaves the result
        // unwritten fails the caller's comparison.
        VARIANT_BOOL result = 7;
        m_frameThread.Invoke([&] {
            EXPECT_EQ(m_control->Init(_bstr_t(u"ui-3").GetBSTR(), kEmptyText.GetBSTR(), m_dtm->GetUnknown(), &result),
                      S_OK);
        });
        return result;
    }

    // Declared first because the two initialisers below need the thread, and because members are
    // destroyed in reverse order, which lets the thread outlive both references.
    CFrameThread m_frameThread;
    CFrameObjectRef<CStandInBusinessObject> m_dtm = CStandInBusinessObject::Create(m_frameThread);
    CFrameObjectRef<CStandInControl> m_control = CStandInControl::Create(m_frameThread);
};

TEST_F(StandInControl, BindsReleasesAndTearsDownAsTheSystemsControlsDo)
{
    struct Row
    {
        const char* name;
        VARIANT_BOOL lockGranted;
        bool uiServicesOffered;
        bool prepareToRelease;
        VARIANT_BOOL initResult;
        std::vector<std::string> calls; // what the business object saw, to the control's end
    };
    // The way a control ends decides the last call. A bound control unregisters when released but
    // sends CloseRequest when destroyed; a refused one sends nothing after the lock, and one
    // without user-interface services never asks for the lock but still sends CloseRequest.
    const Row rows[] = {
        {"granted, released",
         VARIANT_TRUE,
         true,
         true,
         VARIANT_TRUE,
         {"IDTMBaseServices::LockDataSet", "IDTMBaseServices::RegisterActiveXControl",
          "IDTMBaseServices::UnregisterActiveXControl"}},
        {"granted, destroyed bound",
         VARIANT_TRUE,
         true,
         false,
         VARIANT_TRUE,
         {"IDTMBaseServices::LockDataSet", "IDTMBaseServices::RegisterActiveXControl",
          "IDTMBaseServices::CloseRequest"}},
        {"refused, released", VARIANT_FALSE, true, true, VARIANT_FALSE, {"IDTMBaseServices::LockDataSet"}},
        {"refused, destroyed", VARIANT_FALSE, true, false, VARIANT_FALSE, {"IDTMBaseServices::LockDataSet"}},
        {"no user-interface services, destroyed",
         VARIANT_TRUE,
         false,
         false,
         VARIANT_FALSE,
         {"IDTMBaseServices::CloseRequest"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_control = CStandInControl::Create(m_frameThread);
        m_control->EnableBinding(u"PrjLQT50PHDTM.UserCntrl");
        // Kept as a plain address for comparison only, since the log is examined after the control
        // has been reset.
        const void* identity = m_control->GetUnknown();
        // The business object is shared by the rows, so the calls and answers of the previous row
        // have to go before this row is scripted.
        m_dtm->Log().Clear();
        m_dtm->Script().Reset();
        m_dtm->Script().SetDefault("IDTMBaseServices::LockDataSet", {.flag = row.lockGranted});
        m_dtm->Gate().SetOffered(IID_IUIServices, row.uiServicesOffered);

        EXPECT_EQ(Init(), row.initResult);
        // Holding services is not the same as a successful Init. In the last row Init answers
        // VARIANT_FALSE, yet the services are held, which is why a CloseRequest follows; with a
        // refused lock both sides of the condition are false and nothing is held.
        EXPECT_EQ(m_control->HoldsServices(), row.lockGranted == VARIANT_TRUE || !row.uiServicesOffered);
        if (row.prepareToRelease)
        {
            m_frameThread.Invoke([&] {
                VARIANT_BOOL released = VARIANT_FALSE;
                EXPECT_EQ(m_control->PrepareToRelease(&released), S_OK);
                EXPECT_EQ(released, VARIANT_TRUE);
            });
            EXPECT_FALSE(m_control->HoldsServices());
        }
        // Reset comes before the log is read, so that calls made by the control's teardown, such
        // as CloseRequest, are part of the comparison.
        m_control.Reset();

        const std::vector<CCall> calls = m_dtm->Log().Calls();
        EXPECT_EQ(Names(calls), row.calls);
        for (const CCall& call : calls)
        {
            if (call.Name() == "IDTMBaseServices::RegisterActiveXControl")
            {
                EXPECT_EQ(call.Text(0), u"PrjLQT50PHDTM.UserCntrl");
                EXPECT_EQ(call.Text(1), u"ui-3");
                EXPECT_EQ(call.Identity(2), identity) << "the control registers itself";
                EXPECT_EQ(call.Number(3), VARIANT_FALSE);
            }
            else if (call.Name() == "IDTMBaseServices::UnregisterActiveXControl")
            {
                EXPECT_EQ(call.Text(0), u"ui-3");
                EXPECT_EQ(call.Number(1), VARIANT_TRUE);
            }
            else if (call.Name() == "IDTMBaseServices::CloseRequest")
            {
                EXPECT_EQ(call.Text(0), u"ui-3");
            }
        }
    }
}

TEST_F(StandInControl, WithoutBindingInitOnlyRecordsAndAnswers)
{
    // The single queued answer is used up by the first Init; the second gets the control's own
    // answer, VARIANT_TRUE.
    m_control->Script().Queue("IDtmActiveXControl::Init", {.flag = VARIANT_FALSE});
    EXPECT_EQ(Init(), VARIANT_FALSE);
    EXPECT_EQ(Init(), VARIANT_TRUE);
    EXPECT_TRUE(m_dtm->Log().Calls().empty());
    const std::vector<CCall> inits = m_control->Log().Calls("IDtmActiveXControl::Init");
    ASSERT_EQ(inits.size(), 2u);
    EXPECT_EQ(inits[0].Text(0), u"ui-3");
    EXPECT_FALSE(inits[0].IsNull(1)) << "an empty text is not null";
    EXPECT_EQ(inits[0].Identity(2), m_dtm->GetUnknown());
}

TEST_F(StandInControl, AnUpdateCanBlockUntilReleased)
{
    const IUpdateUIPtr update = m_control.Query<IUpdateUI>();
    ASSERT_NE(update, nullptr);
    CKitEvent returned;
    ReleaseOnExit guard({}, {&returned});
    // Set before the notifier thread starts, so the update cannot slip through ahead of the block.
    m_control->BlockUpdates();
    HRESULT result = E_FAIL;
    std::thread notifier([&] {
        VARIANT details;
        VariantInit(&details);
        details.vt = VT_BSTR;
        // The copy belongs to the variant, and VariantClear frees it after the call.
        details.bstrVal = _bstr_t(u"<DTMInfo state='Online' />").copy();
        result = update->UpdateUI(0, details);
        VariantClear(&details);
        returned.Set();
    });
    // Waiting for the log entry proves that the update has reached the control; without it, the
    // next check could pass merely because the notifier had not started.
    ASSERT_TRUE(m_control->Log().WaitForCalls("IUpdateUI::UpdateUI", 1));
    EXPECT_FALSE(returned.IsSet()) << "the update returned while blocked";
    m_control->UnblockUpdates();
    EXPECT_TRUE(returned.Wait());
    // The result is a plain variable written by the notifier, so it may be read only after the
    // join.
    notifier.join();
    EXPECT_EQ(result, S_OK);
    const CCall call = m_control->Log().Calls("IUpdateUI::UpdateUI").at(0);
    EXPECT_EQ(call.Number(0), 0);
    EXPECT_EQ(call.Type(1), VT_BSTR);
    EXPECT_EQ(call.Text(1), u"<DTMInfo state='Online' />");
    // The update was sent from the notifier thread but executed on the control's frame thread.
    EXPECT_EQ(call.ThreadId(), m_frameThread.ThreadId());
}

TEST_F(StandInControl, AnUpdateCanReenterTheBusinessObjectAndAnswerAScriptedResult)
{
    m_control->Script().SetAction("IUpdateUI::UpdateUI", [&](const CCall&) {
        _bstr_t answer;
        EXPECT_EQ(m_dtm->ReadRequest(_bstr_t(u"1").GetBSTR(), kEmptyText.GetBSTR(), answer.GetAddress()), S_OK);
    });
    // Only the first update uses this answer, while the action stays in place for both, hence two
    // reads and then S_OK.
    m_control->Script().Queue("IUpdateUI::UpdateUI", {.hr = E_UNEXPECTED});
    const IUpdateUIPtr update = m_control.Query<IUpdateUI>();
    ASSERT_NE(update, nullptr);
    VARIANT empty;
    VariantInit(&empty);
    EXPECT_EQ(update->UpdateUI(3000, empty), E_UNEXPECTED);
    EXPECT_EQ(update->UpdateUI(3000, empty), S_OK);

    const std::vector<CCall> reads = m_dtm->Log().Calls("IUIServices::ReadRequest");
    const std::vector<CCall> updates = m_control->Log().Calls("IUpdateUI::UpdateUI");
    ASSERT_EQ(reads.size(), 2u);
    ASSERT_EQ(updates.size(), 2u);
    // All logs draw on one order counter, so calls of different objects compare: update 0, then
    // read 0, then update 1.
    EXPECT_GT(reads[0].Order(), updates[0].Order());
    EXPECT_LT(reads[0].Order(), updates[1].Order()) << "the action ran inside the first update";
    EXPECT_EQ(reads[0].ThreadId(), m_frameThread.ThreadId());
    EXPECT_EQ(updates[0].Type(1), VT_EMPTY);
    EXPECT_TRUE(updates[0].IsNull(1));
    // The action refers to the fixture, so it is removed before the fixture's objects are torn
    // down.
    m_control->Script().ClearAction("IUpdateUI::UpdateUI");
}

} // namespace

// A pointer to member lets one body check reading and writing, through the three states of a
// control: not bound, bound and released.
TEST_F(StandInControl, SendsReadAndWriteRequestsOnlyWhileItHoldsTheUserInterfaceServices)
{
    using Request = HRESULT (CStandInControl::*)(const std::u16string&, const std::u16string&, std::u16string*);
    struct Row
    {
        const char* name;
        Request request;
        const char* method;
    };
    const Row rows[] = {
        {"read", &CStandInControl::ReadRequest, "IUIServices::ReadRequest"},
        {"write", &CStandInControl::WriteRequest, "IUIServices::WriteRequest"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_control = CStandInControl::Create(m_frameThread);
        m_control->EnableBinding(u"PrjLQT50PHDTM.UserCntrl");
        m_dtm->Log().Clear();
        m_dtm->Script().Reset();
        // S_FALSE differs from both plain success and the control's own errors, so seeing it again
        // proves that the HRESULT is passed through.
        m_dtm->Script().Queue(row.method, {.hr = S_FALSE, .text = u"<now/>"});
        const auto send = [&](std::u16string* answer) {
            HRESULT hr = E_FAIL;
            m_frameThread.Invoke([&] { hr = (m_control.Get()->*row.request)(u"6", u"<ViewData/>", answer); });
            return hr;
        };
        // The old text must be gone after the failed request, which shows that the answer is
        // cleared even when nothing is sent.
        std::u16string answer = u"stale";
        EXPECT_EQ(send(&answer), E_UNEXPECTED) << "not bound yet";
        EXPECT_EQ(answer, u"");
        EXPECT_EQ(Init(), VARIANT_TRUE);
        EXPECT_EQ(send(&answer), S_FALSE) << "the business object's HRESULT";
        EXPECT_EQ(answer, u"<now/>");
        EXPECT_EQ(send(nullptr), E_POINTER);
        const std::vector<CCall> requests = m_dtm->Log().Calls(row.method);
        // Of the three requests so far only the bound one with a valid answer pointer got through;
        // the null pointer was rejected before the business object was called.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].Text(0), u"6");
        EXPECT_EQ(requests[0].Text(1), u"<ViewData/>");
        EXPECT_EQ(requests[0].ThreadId(), m_frameThread.ThreadId());
        m_frameThread.Invoke([&] {
            VARIANT_BOOL released = VARIANT_FALSE;
            EXPECT_EQ(m_control->PrepareToRelease(&released), S_OK);
        });
        EXPECT_EQ(send(&answer), E_UNEXPECTED) << "released";
        // Still one: the request after the release was stopped in the control.
        EXPECT_EQ(m_dtm->Log().Calls(row.method).size(), 1u);
        m_control.Reset();
    }
}
