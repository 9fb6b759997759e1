// The requests of the framework implementation to the kit's frame, run on the
// frame thread: one table of (FDT version and state, frame script, request)
// against (result or exception, the entries of the requests, the balance of
// DTMs by system tag, the frame calls made); the balance left open by a frame
// that answers without a DTM; decoupled close requests through the window.
#include "framework/dtmbase/DTMBaseImpl.h"

#include "tests/framework/dtmbase/DTMBaseImplTestRig.h"
#include "tests/framework/dtmbase/FakeChannel.h"
#include "tests/framework/foundation/LogCapture.h"
#include "tests/framework/foundation/XMLTestSupport.h"

#include "framework/foundation/BaseException.h"

#include "host/StandInChildDtm.h"

#include "platform/com/ComError.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using xmltest::U8;

// The bus category that the child's parameters below list as required, in upper case. A table row
// asks for it in lower case and expects true, so the protocol comparison must ignore letter case.
constexpr const char16_t* kHart = u"036D1498-387B-11D4-86E1-00E0987270B9";
// The document the child DTM hands out when its parameters are read. It requires exactly one bus
// category, so a request for kHart answers true and one for "Profibus" answers false.
constexpr const char16_t* kChildParameters =
    u"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:DtmDeviceType deviceTypeId='1'><fdt:BusCategories>"
    u"<fdt:BusCategory busCategory='036D1498-387B-11D4-86E1-00E0987270B9' busCategoryName='HART'>"
    u"<fdt:CommunicationTypeEntry communicationType='required'/></fdt:BusCategory></fdt:BusCategories>"
    u"</fdt:DtmDeviceType></FDT>";
// The frame's unscripted answer to GetChildNodes. The foreign element between the two tags is
// there to be skipped: the expected list is "[a,b]", in document order and without a gap.
constexpr const char16_t* kChildNodes =
    u"<FDT><DtmSystemTag systemTag='a'/><Other/><DtmSystemTag systemTag='b'/></FDT>";

// Gives truth values as words, so results of different types fit the one text column of the table.
std::string Flag(bool value)
{
    return value ? "true" : "false";
}

// Writes a list as one text that can be compared with the table, e.g. "a" and "b" become "[a,b]"
// and an empty list becomes "[]".
std::string Joined(const std::vector<_bstr_t>& texts)
{
    std::string joined = "[";
    for (const _bstr_t& text : texts)
    {
        // The text starts as "[", so a size above 1 means that an item is already in it and a
        // comma is due: "[" takes "a" without one, "[a" takes ",b".
        joined += joined.size() > 1 ? "," : "";
        joined += U8(text);
    }
    return joined + "]";
}

/// The request's result, or what it threw.
std::string Outcome(const std::function<std::string()>& request)
{
    // Both kinds of failure become text, so a row states an exception in the same column as a
    // result. The catch has to sit here because the request runs inside the frame's Invoke, away
    // from the test body's own checks.
    try
    {
        return request();
    }
    catch (const CBaseException& e)
    {
        // Error code and details are separated by one blank, which stays when the details are
        // empty: the row for an unknown channel therefore expects "throws 582 " with the blank at
        // the end.
        std::string outcome = "throws ";
        outcome += std::to_string(e.GetErrorCode());
        outcome += " ";
        outcome += U8(e.GetDetails());
        return outcome;
    }
    catch (const _com_error& e)
    {
        // The HRESULT is printed as a signed decimal number, so E_UNEXPECTED (0x8000FFFF) reads
        // "COM error -2147418113".
        std::string outcome = "COM error ";
        outcome += std::to_string(e.Error());
        return outcome;
    }
}

// Gives each test a rig with one registered child DTM and a frame with default answers. The
// balance of DTMs is a static count of CDTMBaseImpl and outlives the fixture, so a test has to
// bring it back to 0 before it ends.
class ContainerServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The child is created for the rig's frame and gets its document before it is registered,
        // so a lookup of "child" can't meet a DTM without parameters.
        m_child = CStandInChildDtm::Create(m_rig.frame);
        m_child->SetDocument(kChildParameters);
        m_rig.frame.Invoke([&] { m_rig.container->RegisterDtm(u"child", m_child->GetUnknown()); });
        // These two are the frame's standing answers. ResetFrame leaves them alone, and they apply
        // whenever a row has queued no answer of its own for the call.
        m_rig.container->SetChildNodes(kChildNodes);
        m_rig.container->SetUserDialogAnswer(u"<answer/>");
    }
    void TearDown() override
    {
        // Registering null takes the child out of the frame again, on the frame thread as in
        // SetUp, before the members are destroyed.
        m_rig.frame.Invoke([&] { m_rig.container->RegisterDtm(u"child", nullptr); });
        // The count is shared by the tests of the process. One left open here would make the next
        // test's check fail although that test did nothing wrong.
        EXPECT_EQ(CDTMBaseImpl::GetDTMForSystemTagBalance(), 0) << "a test left the balance open";
    }

    /// The frame as it is at first: every interface offered, nothing scripted.
    void ResetFrame()
    {
        // Drops answers that a previous row queued and its request did not use up; otherwise they
        // would answer the next row's calls.
        m_rig.container->Script().Reset();
        // Rows switch off single interfaces or make their query fail. Both settings last until
        // they are undone, and a failure code of S_OK is what undoes the second.
        for (REFIID iid : {IID_IFdtActiveX, IID_IFdtDialog, IID_IFdtTopology, IID_IFdtContainer})
        {
            m_rig.container->Gate().SetOffered(iid, true);
            m_rig.container->Gate().FailQuery(iid, S_OK);
        }
        // The container is set again because one row sets it to null, and the channel path because
        // two rows change it. The topology calls expect "SYS-7/ch", the path given here.
        m_rig.frame.Invoke([&] {
            Impl().SetContainer(m_rig.container.Query<IFdtContainer>());
            FakeChannel::From(m_rig.channel)->SetChannelPath(u"SYS-7/ch");
        });
    }

    CDTMBaseImpl& Impl() { return *m_rig.impl; }
    FakeChannel& Channel() { return *FakeChannel::From(m_rig.channel); }

    // Declared before the child because members are destroyed in reverse order: the child was
    // created on this rig's frame and has to go first.
    CDTMBaseImplRig m_rig;
    CFrameObjectRef<CStandInChildDtm> m_child;
};

// Runs the table row by row against one rig. FDT 1.2.1 rows show that a refusing state stops the
// request before any frame call; the same requests under FDT 1.2 reach the frame in state Running,
// and its scripted answer decides the result.
TEST_F(ContainerServicesTest, EachRequestChecksTheStateThenTheFrameDecides)
{
    // One case: the situation (version, state, script), the request, and what must come of it. The
    // last three columns are checked for completeness, so an empty list means that nothing may be
    // logged or called.
    struct Row
    {
        const char* name;
        // 0 stands for FDT 1.2 and 1 for FDT 1.2.1; the state in the next column makes a
        // difference only with 1.
        LONG version;
        DTMState state;
        // Runs on the test's thread after the reset. A script that touches the implementation
        // itself has to go through Invoke, as the row without a container does.
        std::function<void()> script;
        // Runs on the frame thread through Outcome, so it may throw CBaseException or _com_error
        // and still yield a comparable text.
        std::function<std::string()> request;
        std::string result;
        std::vector<std::u16string> entries; // parts of the requests' own entries, in order
        // The change caused by this row, not the absolute count. A get that succeeds and is
        // released gives 0, and so does a get that the frame fails.
        LONG balance;
        // The calls as DescribeCall prints them, name and arguments, in the order made. Both order
        // and number have to match.
        std::vector<std::string> calls;
    };
    CDTMBaseImpl& impl = Impl();
    CCallScript& frame = m_rig.container->Script();
    // Shared by the list requests below and cleared only between rows. The requests append to it,
    // which the rows that ask twice rely on.
    std::vector<_bstr_t> list;
    const auto nothing = [] {};
    // Names the channel by its id "ch"; the implementation asks that channel for its path, which
    // is why the expected frame call carries "SYS-7/ch".
    const auto children = [&] {
        impl.GetChildren(u"ch", list);
        return Joined(list);
    };
    // Takes the parent's tag and the channel path directly, so no channel is looked up. A frame
    // failure is logged and leaves the list empty, where GetChildren throws.
    const auto linked = [&] {
        impl.GetLinkedDTMs(u"P", u"P/ch", list);
        return Joined(list);
    };
    // DeleteChild returns nothing, so "done" stands for a return without an exception.
    const auto deleteChild = [&] {
        impl.DeleteChild(u"ch", u"kid");
        return std::string("done");
    };
    const auto createChild = [&] { return U8(impl.CreateChild(u"ch", u"<create/>")); };
    // The expected calls that several rows share. A protocol check makes the last two as a pair:
    // it fetches the DTM, reads its parameters and gives it back.
    const std::string getChildNodes = "IFdtTopology::GetChildNodes(SYS-7,SYS-7/ch)";
    const std::string getDtm = "IFdtTopology::GetDtmForSystemTag(child)";
    const std::string releaseDtm = "IFdtTopology::ReleaseDtmForSystemTag(child)";
    const Row rows[] = {
        // FDT 1.2.1 in a state that refuses the topology
        {"get, refused",
         1,
         DTMState::Running,
         nothing,
         [&] { return impl.GetDTMForSystemTag(u"child") ? "dtm" : "null"; },
         "null",
         {},
         0,
         {}},
        {"release, refused",
         1,
         DTMState::Running,
         nothing,
         [&] { return Flag(impl.ReleaseDTMForSystemTag(u"child")); },
         "false",
         {u"ReleaseDTMForSystemTag failed!"},
         0,
         {}},
        {"linked DTMs, refused", 1, DTMState::Running, nothing, linked, "[]", {u"IFdtTopology [State:Running]"}, 0, {}},
        {"children, refused",
         1,
         DTMState::Running,
         nothing,
         children,
         "throws 525 IFdtTopology [State:Running]",
         {},
         0,
         {}},
        {"delete, refused",
         1,
         DTMState::Running,
         nothing,
         deleteChild,
         "throws 525 IFdtTopology [State:Running]",
         {},
         0,
         {}},
        {"create, refused",
         1,
         DTMState::Running,
         nothing,
         createChild,
         "throws 525 IFdtTopology [State:Running]",
         {},
         0,
         {}},
        {"open, refused",
         1,
         DTMState::NewEnabled,
         nothing,
         [&] { return Flag(impl.OpenActiveXRequest(u"<call/>")); },
         "false",
         {u"IFdtActiveX [State:NewEnabled]"},
         0,
         {}},
        {"unlock, refused",
         1,
         DTMState::Up,
         nothing,
         [&] { return Flag(impl.UnlockDataSet()); },
         "false",
         {u"IFdtContainer::UnlockDataSet [State:Up]", u"UnlockDataSet failed!"},
         0,
         {}},
        {"children, allowed", 1, DTMState::Configured, nothing, children, "[a,b]", {}, 0, {getChildNodes}},
        // FDT 1.2: only the frame decides
        {"get and release",
         0,
         DTMState::Running,
         nothing,
         [&] {
             // The get has a statement of its own because C++ doesn't fix the order in which the
             // operands of + are evaluated; inside the sum below, the release could run first.
             const bool got = impl.GetDTMForSystemTag(u"child") != nullptr;
             return Flag(got) + "," + Flag(impl.ReleaseDTMForSystemTag(u"child"));
         },
         "true,true",
         {},
         0,
         {getDtm, releaseDtm}},
        {"get, no such system tag",
         0,
         DTMState::Running,
         nothing,
         [&] { return impl.GetDTMForSystemTag(u"stranger") ? "dtm" : "null"; },
         "null",
         {u"SystemTag not found!"},
         0,
         {"IFdtTopology::GetDtmForSystemTag(stranger)"}},
        {"release refused by the frame",
         0,
         DTMState::Running,
         [&] { frame.Queue("IFdtTopology::ReleaseDtmForSystemTag", {.flag = VARIANT_FALSE}); },
         [&] { return Flag(impl.ReleaseDTMForSystemTag(u"child")); },
         "false",
         {u"ReleaseDTMForSystemTag failed!"},
         0,
         {releaseDtm}},
        {"protocol of another letter case",
         0,
         DTMState::Running,
         nothing,
         [&] { return Flag(impl.IsProtocolRequired(u"child", u"036d1498-387b-11d4-86e1-00e0987270b9")); },
         "true",
         {},
         0,
         {getDtm, releaseDtm}},
        {"protocol not required",
         0,
         DTMState::Running,
         nothing,
         [&] { return Flag(impl.IsProtocolRequired(u"child", u"Profibus")); },
         "false",
         {},
         0,
         {getDtm, releaseDtm}},
        {"lock",
         0,
         DTMState::Running,
         nothing,
         [&] { return Flag(impl.LockDataSet()); },
         "true",
         {},
         0,
         {"IFdtContainer::LockDataSet(SYS-7)"}},
        {"lock refused",
         0,
         DTMState::Running,
         [&] { frame.Queue("IFdtContainer::LockDataSet", {.flag = VARIANT_FALSE}); },
         [&] { return Flag(impl.LockDataSet()); },
         "false",
         {u"Cannot lock DTM dataset"},
         0,
         {"IFdtContainer::LockDataSet(SYS-7)"}},
        {"lock without a container",
         0,
         DTMState::Running,
         [&] { m_rig.frame.Invoke([&] { impl.SetContainer(nullptr); }); },
         [&] { return Flag(impl.LockDataSet()); },
         "false",
         {u"Cannot lock DTM dataset"},
         0,
         {}},
        {"unlock fails",
         0,
         DTMState::Running,
         [&] { frame.Queue("IFdtContainer::UnlockDataSet", {.hr = E_FAIL}); },
         [&] { return Flag(impl.UnlockDataSet()); },
         "false",
         {u"UnlockDataSet failed!"},
         0,
         {"IFdtContainer::UnlockDataSet(SYS-7)"}},
        {"children twice into one list",
         0,
         DTMState::Running,
         nothing,
         [&] {
             // The second request finds a and b already in the list and adds them once more. A
             // result of "[a,b]" would mean that GetChildren clears the caller's list.
             impl.GetChildren(u"ch", list);
             return children();
         },
         "[a,b,a,b]",
         {},
         0,
         {getChildNodes, getChildNodes}},
        {"children, the frame fails",
         0,
         DTMState::Running,
         [&] { frame.Queue("IFdtTopology::GetChildNodes", {.hr = E_FAIL}); },
         children,
         "throws 583 IFdtTopology::GetChildren hr=-2147467259",
         {},
         0,
         {getChildNodes}},
        {"children of an unknown channel",
         0,
         DTMState::Running,
         nothing,
         [&] {
             // The rig has no channel of this id, so the request fails with 582 at the lookup and
             // the frame is never asked for child nodes.
             impl.GetChildren(u"nope", list);
             return Joined(list);
         },
         "throws 582 ",
         {},
         0,
         {}},
        {"children without topology",
         0,
         DTMState::Running,
         [&] { m_rig.container->Gate().SetOffered(IID_IFdtTopology, false); },
         children,
         "throws 540 IFdtTopology",
         {},
         0,
         {}},
        {"a refused channel path",
         0,
         DTMState::Running,
         [&] { Channel().SetChannelPath(u"SYS-7/ch", E_FAIL); },
         children,
         "throws 583 IFdtTopology::GetChannelPath hr=-2147467259",
         {},
         0,
         {}},
        {"an empty channel path",
         0,
         DTMState::Running,
         [&] { Channel().SetChannelPath(u""); },
         deleteChild,
         "throws 583 IFdtTopology::GetChannelPath hr=0",
         {},
         0,
         {}},
        {"delete answered 1",
         0,
         DTMState::Running,
         [&] { frame.Queue("IFdtTopology::DeleteChild", {.flag = 1}); },
         deleteChild,
         "done",
         {},
         0,
         {"IFdtTopology::DeleteChild(SYS-7/ch,kid)"}},
        {"delete answered 0",
         0,
         DTMState::Running,
         [&] { frame.Queue("IFdtTopology::DeleteChild", {.flag = VARIANT_FALSE}); },
         deleteChild,
         "throws 583 IFdtTopology::DeleteChild hr=0",
         {},
         0,
         {"IFdtTopology::DeleteChild(SYS-7/ch,kid)"}},
        {"create",
         0,
         DTMState::Running,
         [&] { frame.Queue("IFdtTopology::CreateChild", {.text = u"<created/>"}); },
         createChild,
         "<created/>",
         {},
         0,
         {"IFdtTopology::CreateChild(SYS-7/ch,<create/>)"}},
        {"create answered empty",
         0,
         DTMState::Running,
         [&] { frame.Queue("IFdtTopology::CreateChild", {.text = u""}); },
         createChild,
         "throws 583 IFdtTopology::CreateChild hr=0",
         {},
         0,
         {"IFdtTopology::CreateChild(SYS-7/ch,<create/>)"}},
        {"linked DTMs twice into one list",
         0,
         DTMState::Running,
         nothing,
         [&] {
             // Fills the list once before the shared request runs, to show that linked DTMs are
             // appended too.
             impl.GetLinkedDTMs(u"P", u"P/ch", list);
             return linked();
         },
         "[a,b,a,b]",
         {},
         0,
         {"IFdtTopology::GetChildNodes(P,P/ch)", "IFdtTopology::GetChildNodes(P,P/ch)"}},
        {"linked DTMs, the frame fails",
         0,
         DTMState::Running,
         [&] { frame.Queue("IFdtTopology::GetChildNodes", {.hr = E_FAIL}); },
         linked,
         "[]",
         {u"IFdtContainer::GetChildNodes failed!\n-2147467259"},
         0,
         {"IFdtTopology::GetChildNodes(P,P/ch)"}},
        {"linked DTMs without topology",
         0,
         DTMState::Running,
         [&] { m_rig.container->Gate().SetOffered(IID_IFdtTopology, false); },
         linked,
         "[]",
         {u"Container application does not suppoert IFdtTopology"},
         0,
         {}},
        {"linked DTMs, the query fails",
         0,
         DTMState::Running,
         [&] { m_rig.container->Gate().FailQuery(IID_IFdtTopology, E_UNEXPECTED); },
         linked,
         "COM error -2147418113",
         {},
         0,
         {}},
        {"user dialog",
         0,
         DTMState::Running,
         nothing,
         [&] { return U8(impl.UserDialog(u"<message/>")); },
         "<answer/>",
         {},
         0,
         {"IFdtDialog::UserDialog(SYS-7,<message/>)"}},
        {"user dialog fails",
         0,
         DTMState::Running,
         [&] { frame.Queue("IFdtDialog::UserDialog", {.hr = E_FAIL}); },
         [&] { return U8(impl.UserDialog(u"<message/>")); },
         "",
         {u"UserDialog failed!"},
         0,
         {"IFdtDialog::UserDialog(SYS-7,<message/>)"}},
        {"user dialog without IFdtDialog",
         0,
         DTMState::Running,
         [&] { m_rig.container->Gate().SetOffered(IID_IFdtDialog, false); },
         [&] { return U8(impl.UserDialog(u"<message/>")); },
         "",
         {u"UserDialog failed!"},
         0,
         {}},
        {"open",
         0,
         DTMState::Running,
         nothing,
         [&] { return Flag(impl.OpenActiveXRequest(u"<call/>")); },
         "true",
         {},
         0,
         {"IFdtActiveX::OpenActiveXControlRequest(SYS-7,<call/>)"}},
        {"open refused",
         0,
         DTMState::Running,
         [&] { frame.Queue("IFdtActiveX::OpenActiveXControlRequest", {.flag = VARIANT_FALSE}); },
         [&] { return Flag(impl.OpenActiveXRequest(u"<call/>")); },
         "false",
         {},
         0,
         {"IFdtActiveX::OpenActiveXControlRequest(SYS-7,<call/>)"}},
        {"open without IFdtActiveX",
         0,
         DTMState::Running,
         [&] { m_rig.container->Gate().SetOffered(IID_IFdtActiveX, false); },
         [&] { return Flag(impl.OpenActiveXRequest(u"<call/>")); },
         "false",
         {},
         0,
         {}},
        {"close refused by the frame",
         0,
         DTMState::Running,
         [&] { frame.Queue("IFdtActiveX::CloseActiveXControlRequest", {.flag = VARIANT_FALSE}); },
         [&] { return Flag(impl.CloseActiveXRequest(u"ui-9", false)); },
         "false",
         {u"IFdtActiveX::CloseActiveXControlRequest failed!\n0"},
         0,
         {"IFdtActiveX::CloseActiveXControlRequest(ui-9)"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The reset comes before the row's own settings, since it would undo what the script
        // changes.
        ResetFrame();
        impl.SetFdtVersion(row.version);
        impl.SetState(row.state, true, u"");
        list.clear();
        // Runs after the reset and before the log is cleared: its changes stay in force for the
        // request, while calls made during preparation don't count.
        row.script();
        m_rig.container->Log().Clear();
        // Taken just before the request, so the check below sees only this row's difference.
        const LONG balance = CDTMBaseImpl::GetDTMForSystemTagBalance();
        // Starts capturing after the state change and the script, so entries they write aren't
        // taken for the request's. It ends with the loop's pass, and the next row starts with an
        // empty capture.
        LogCapture log;

        std::string result;
        // The result is read right after this line, which is sound because Invoke returns only
        // once the request has run. Its own answer is checked too: a request that never ran would
        // leave an empty text, which some rows expect.
        EXPECT_TRUE(m_rig.frame.Invoke([&] { result = Outcome(row.request); }));
        EXPECT_EQ(result, row.result);
        // Only entries that name CDTMBaseImpl are compared. What other classes log during the
        // request is left out, so it can't upset the count.
        std::vector<std::u16string> entries;
        for (const std::u16string& entry : log.Entries())
            if (entry.find(u"CDTMBaseImpl::") != std::u16string::npos)
                entries.push_back(entry);
        // An ASSERT, since the loop below uses the same index for both lists. A wrong count ends
        // the test here, and later rows don't run.
        ASSERT_EQ(entries.size(), row.entries.size());
        // The table holds only the telling part of each entry, so the rest of the entry's wording
        // may change without touching the rows.
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_NE(entries[i].find(row.entries[i]), std::u16string::npos) << Utf16ToUtf8(entries[i]);
        // The count is static and belongs to the whole process, so the difference is compared, not
        // the value.
        EXPECT_EQ(CDTMBaseImpl::GetDTMForSystemTagBalance() - balance, row.balance);
        std::vector<std::string> calls;
        for (const CCall& call : m_rig.container->Log().Calls())
            calls.push_back(DescribeCall(call));
        EXPECT_EQ(calls, row.calls);
    }
}

// The frame reports success but hands out no DTM. The get is counted all the same, which leaves
// the balance open until someone releases the tag; termination has to report this.
TEST_F(ContainerServicesTest, AFrameThatAnswersWithoutADTMLeavesTheBalanceOpen)
{
    // S_OK without an object is the success without a DTM. Two answers are queued because the
    // direct get and the protocol check each use up one.
    m_rig.container->Script().Queue("IFdtTopology::GetDtmForSystemTag", {.hr = S_OK});
    m_rig.container->Script().Queue("IFdtTopology::GetDtmForSystemTag", {.hr = S_OK});
    EXPECT_TRUE(m_rig.frame.Invoke([&] {
        EXPECT_FALSE(Impl().GetDTMForSystemTag(u"nobody"));
        // With no DTM there are no parameters to read, so the answer is false. The check also
        // skips its usual release, and its get stays counted.
        EXPECT_FALSE(Impl().IsProtocolRequired(u"nobody", kHart));
    }));
    EXPECT_EQ(CDTMBaseImpl::GetDTMForSystemTagBalance(), 2) << "each success counts, with or without a DTM";
    EXPECT_TRUE(m_rig.container->Log().Calls("IFdtTopology::ReleaseDtmForSystemTag").empty()) << "nothing to release";
    {
        // The capture covers only the termination, so the one expected entry must come from there.
        // Two open gets still give a single message.
        LogCapture log;
        m_rig.Terminate();
        EXPECT_EQ(log.CountContaining(u"Imbalance between GetDTMForSystemTag and ReleaseDTMForSystemTag detected!"),
                  1u);
    }
    // Give both back, so the library's balance is closed again.
    EXPECT_TRUE(m_rig.frame.Invoke([&] {
        // A release goes through the container, so it is set again after the termination before
        // the tags are given back.
        Impl().SetContainer(m_rig.container.Query<IFdtContainer>());
        // Each release that the frame accepts takes one off the count: 2, then 1, then the 0 that
        // TearDown demands.
        EXPECT_TRUE(Impl().ReleaseDTMForSystemTag(u"nobody"));
        EXPECT_TRUE(Impl().ReleaseDTMForSystemTag(u"nobody"));
    }));
}

// A decoupled close is posted to a window and runs later from its message loop. The test follows
// one that arrives, one that the state refuses and one that has no window left.
TEST_F(ContainerServicesTest, ADecoupledCloseReachesTheFrameOnlyWhenTheWindowsThreadDispatches)
{
    constexpr const char* kClose = "IFdtActiveX::CloseActiveXControlRequest";
    EXPECT_TRUE(m_rig.frame.Invoke([&] {
        m_rig.container->Log().Clear();
        // True means only that the request was posted. The frame has not been asked yet, so its
        // answer can't be part of this result.
        EXPECT_TRUE(Impl().CloseActiveXRequest(u"ui-9", true));
        // Checked inside the same Invoke on purpose: while this code occupies the frame thread,
        // the posted message can't be dispatched. After the Invoke the close might already have
        // arrived.
        EXPECT_TRUE(m_rig.container->Log().Calls(kClose).empty()) << "not on the caller's stack";
    }));
    // Lets the frame thread work off its waiting messages, so the close has run before the log is
    // read.
    m_rig.frame.Drain();
    const std::vector<CCall> closes = m_rig.container->Log().Calls(kClose);
    // Has to stop the test on a wrong number, because the next line reads the first element.
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].Text(0), u"ui-9");

    // A state that refuses the control interface posts nothing.
    Impl().SetFdtVersion(1);
    // Version 1 makes the state count, and NewEnabled doesn't allow IFdtActiveX, as in the table's
    // row for a refused open.
    Impl().SetState(DTMState::NewEnabled, true, u"");
    // Starts as true so that the false expected below can only come from the request itself.
    bool posted = true;
    EXPECT_TRUE(m_rig.frame.Invoke([&] { posted = Impl().CloseActiveXRequest(u"ui-8", true); }));
    // Drained before counting: without it, a close posted by mistake could still be waiting and
    // the unchanged count would prove nothing.
    m_rig.frame.Drain();
    EXPECT_FALSE(posted);
    // Still the one close of "ui-9" from the first step; the log isn't cleared in between.
    EXPECT_EQ(m_rig.container->Log().Calls(kClose).size(), 1u);

    // Once the window is gone there is nothing to post to.
    Impl().SetFdtVersion(0);
    // With version 0 set again the state no longer refuses, so the false expected below is due to
    // the missing window alone.
    m_rig.DiscardDecoupler();
    EXPECT_TRUE(m_rig.frame.Invoke([&] { posted = Impl().CloseActiveXRequest(u"ui-7", true); }));
    m_rig.frame.Drain();
    EXPECT_FALSE(posted);
    // The missing window doesn't turn the request into a direct call either: the frame still knows
    // only the first close.
    EXPECT_EQ(m_rig.container->Log().Calls(kClose).size(), 1u);
}

} // namespace
