// The events proxy on its own: its interfaces, forwarding of the very BSTRs it
// is given, nothing forwarded without targets, and the released flag and
// module lock of its life.
#include "framework/communication/CommunicationEventsProxy.h"

#include "CommunicationTestSupport.h"

#include "platform/com/ComModule.h"
#include "platform/com/ComObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Takes one proxy through its COM life: created, wired to a sink, called through both event
// interfaces, detached and released. The same table of calls runs twice, first with the recording
// sink as both targets and then with none, so the count of recorded calls shows whether a detached
// proxy still forwards. The interface pointers alone keep the object alive, so clearing them at
// the end is what sets the flag and drops the module lock.
TEST(CommunicationEventsProxyTest, ForwardsEachCallWithItsOwnBstrsAndAnswersSOk)
{
    const LONG locks = GetThisModule().GetLockCount();
    auto released = std::make_shared<std::atomic<bool>>(false);
    CRecordingSink sink;
    CComObject<CCommunicationEventsProxy>* proxy = nullptr;
    ASSERT_EQ(CComObject<CCommunicationEventsProxy>::CreateInstance(&proxy), S_OK);
    // This smart pointer takes the reference that keeps the object alive. The raw `proxy` holds
    // none and must not be used once the interface pointers are cleared at the end.
    IFdtCommunicationEventsPtr events(static_cast<IFdtCommunicationEvents*>(proxy));
    proxy->SetReleasedFlag(released);
    EXPECT_EQ(GetThisModule().GetLockCount(), locks + 1) << "a living proxy locks its module";

    IFdtCommunicationEvents2Ptr events2;
    ASSERT_EQ(events->QueryInterface(IID_IFdtCommunicationEvents2, reinterpret_cast<void**>(&events2)), S_OK);
    _com_ptr_t<IDispatch> dispatch;
    ASSERT_EQ(events->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    EXPECT_EQ(static_cast<void*>(dispatch.GetInterfacePtr()), static_cast<void*>(events.GetInterfacePtr()))
        << "IDispatch is the IFdtCommunicationEvents pointer";

    const _bstr_t id(u"17");
    const _bstr_t document(u"<FDT/>");
    const _bstr_t version(u"<version/>");
    const _bstr_t empty(std::u16string_view(u""));
    struct Case
    {
        const char* name;
        std::function<HRESULT()> call;
        // Compared as pointers, not as text: a proxy that passed on a copy of a string would fail
        // here.
        std::vector<BSTR> arguments;
    };
    const Case cases[] = {
        {"OnAbort", [&] { return events->OnAbort(id.GetBSTR()); }, {id.GetBSTR()}},
        {"OnConnectResponse",
         [&] { return events->OnConnectResponse(id.GetBSTR(), document.GetBSTR()); },
         {id.GetBSTR(), document.GetBSTR()}},
        {"OnDisconnectResponse",
         [&] { return events->OnDisconnectResponse(empty.GetBSTR(), nullptr); },
         {empty.GetBSTR(), nullptr}},
        {"OnTransactionResponse",
         [&] { return events->OnTransactionResponse(nullptr, document.GetBSTR()); },
         {nullptr, document.GetBSTR()}},
        {"OnConnectResponse2",
         [&] { return events2->OnConnectResponse2(id.GetBSTR(), version.GetBSTR(), document.GetBSTR()); },
         {id.GetBSTR(), version.GetBSTR(), document.GetBSTR()}},
    };

    proxy->SetTargets(&sink, &sink);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), S_OK);
        const std::vector<CSinkCall> calls = sink.Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().name, c.name);
        EXPECT_EQ(calls.back().pointers, c.arguments) << "the BSTRs are passed on as they came";
    }
    const size_t forwarded = sink.Calls().size();
    EXPECT_EQ(forwarded, std::size(cases));

    // Detached, as after the events thread's loop: every call does nothing and succeeds.
    proxy->SetTargets(nullptr, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("detached ") + c.name);
        EXPECT_EQ(c.call(), S_OK);
    }
    // Only the second target is null now. `cases[4]` is OnConnectResponse2, so it must succeed
    // without falling back to the first target; a row inserted before it would change what is
    // checked.
    proxy->SetTargets(&sink, nullptr);
    EXPECT_EQ(cases[4].call(), S_OK);
    EXPECT_EQ(sink.Calls().size(), forwarded) << "no call reached a null target";

    EXPECT_FALSE(released->load());
    // The flag is still false before these lines, and `events` goes last, so the change can only
    // come from the final release.
    dispatch = nullptr;
    events2 = nullptr;
    events = nullptr;
    EXPECT_TRUE(released->load()) << "the last release sets the flag";
    EXPECT_EQ(GetThisModule().GetLockCount(), locks);
}

} // namespace
