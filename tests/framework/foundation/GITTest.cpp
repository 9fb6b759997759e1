// Tests of CGIT: interface pointers handed between apartments, the cookie rules,
// the query that tells why nothing came, refused registrations and the guarded creation of the table.
#include "framework/foundation/GIT.h"

#include "framework/foundation/BaseException.h"

#include "TestCallee.h"
#include "ThreadTestSupport.h"

#include "platform/com/Activation.h"
#include "platform/com/Stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

DTM_SMARTPTR_TYPEDEF(IStream);

namespace {

class GITTest : public testing::Test
{
protected:
    void SetUp() override { RegisterTestCalleeProxy(); }
};

/// The HRESULT of the _com_error that `call` raises; S_OK when it raises none.
template <class Call>
HRESULT ComErrorOf(Call call)
{
    try
    {
        call();
    }
    catch (const _com_error& error)
    {
        return error.Error();
    }
    return S_OK;
}

IGlobalInterfaceTablePtr MakeStandardTable()
{
    IGlobalInterfaceTablePtr table;
    EXPECT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_ALL, IID_IGlobalInterfaceTable,
                               reinterpret_cast<void**>(&table)),
              S_OK);
    return table;
}

TEST_F(GITTest, HandsAnObjectToAnotherApartmentAsAProxyIntoItsOwner)
{
    ApartmentThread owner;
    ApartmentThread other;
    std::atomic<DWORD> destroyedOn{0};
    DWORD cookie = 0;

    ASSERT_TRUE(owner.Run([&] {
        ITestCalleePtr callee(new CTestCallee(&destroyedOn), false);
        cookie = GetGIT().RegisterInterface(callee, IID_ITestCallee);
        // On the registering apartment: the object itself.
        EXPECT_EQ(GetGIT().GetInterface<ITestCallee>(cookie).GetInterfacePtr(), callee.GetInterfacePtr());
        EXPECT_FALSE(GetGIT().GetInterface(cookie, IID_IStream));
    }));
    ASSERT_NE(cookie, 0u);

    ASSERT_TRUE(other.Run([&] {
        const ITestCalleePtr proxy = GetGIT().GetInterface<ITestCallee>(cookie);
        ASSERT_TRUE(proxy);
        EXPECT_TRUE(IsProxy(proxy));
        DWORD ranOn = 0;
        EXPECT_EQ(proxy->WhereAmI(&ranOn), S_OK); // this thread waits while the owner runs it
        EXPECT_EQ(ranOn, owner.Id());

        const IUnknownPtr untyped = GetGIT().GetInterface(cookie, IID_ITestCallee);
        ASSERT_TRUE(untyped);
        ranOn = 0;
        EXPECT_EQ(static_cast<ITestCallee*>(untyped.GetInterfacePtr())->WhereAmI(&ranOn), S_OK);
        EXPECT_EQ(ranOn, owner.Id());

        EXPECT_FALSE(GetGIT().GetInterface(cookie, IID_IStream)); // no such interface
    }));
    EXPECT_EQ(destroyedOn, 0u); // the table still holds it

    GetGIT().RevokeInterface(0); // nothing
    EXPECT_TRUE(GetGIT().GetInterface<ITestCallee>(cookie));
    GetGIT().RevokeInterface(cookie);
    EXPECT_EQ(destroyedOn, owner.Id()); // the final release ran on the owner's thread
    EXPECT_FALSE(GetGIT().GetInterface<ITestCallee>(cookie));
    EXPECT_FALSE(GetGIT().GetInterface<ITestCallee>(0));
    GetGIT().RevokeInterface(cookie); // a revoked cookie is ignored
}

TEST_F(GITTest, CallBackIntoTheWaitingCallerCompletes)
{
    ApartmentThread owner;
    ApartmentThread caller;
    DWORD cookie = 0;
    ASSERT_TRUE(owner.Run([&] {
        ITestCalleePtr callee(new CTestCallee(), false);
        cookie = GetGIT().RegisterInterface(callee, IID_ITestCallee);
    }));

    ASSERT_TRUE(caller.Run([&] {
        const ITestCalleePtr proxy = GetGIT().GetInterface<ITestCallee>(cookie);
        ASSERT_TRUE(proxy);
        ITestCalleePtr own(new CTestCallee(), false);
        DWORD ownerBody = 0;
        DWORD callerBody = 0;
        // The owner's body calls back into this apartment, which is waiting for it.
        EXPECT_EQ(proxy->CallBack(own, &ownerBody, &callerBody), S_OK);
        EXPECT_EQ(ownerBody, owner.Id());
        EXPECT_EQ(callerBody, caller.Id());
    }));
    GetGIT().RevokeInterface(cookie);
}

TEST_F(GITTest, AQueryTellsAGoneCookieFromAMissingInterface)
{
    ApartmentThread owner;
    ApartmentThread other;
    DWORD cookie = 0;
    ASSERT_TRUE(owner.Run([&] {
        ITestCalleePtr callee(new CTestCallee(), false);
        cookie = GetGIT().RegisterInterface(callee, IID_ITestCallee);
    }));
    ASSERT_TRUE(other.Run([&] {
        ITestCalleePtr callee;
        ASSERT_EQ(GetGIT().QueryInterface(cookie, callee), S_OK);
        ASSERT_TRUE(callee);
        DWORD ranOn = 0;
        EXPECT_EQ(callee->WhereAmI(&ranOn), S_OK);
        EXPECT_EQ(ranOn, owner.Id());

        IStreamPtr stream;
        EXPECT_EQ(GetGIT().QueryInterface(cookie, stream), E_NOINTERFACE);
        EXPECT_FALSE(stream);
        EXPECT_EQ(GetGIT().QueryInterface(0, callee), E_INVALIDARG);
        EXPECT_FALSE(callee);
    }));
    GetGIT().RevokeInterface(cookie);
    ITestCalleePtr gone;
    EXPECT_EQ(GetGIT().QueryInterface(cookie, gone), E_INVALIDARG);
    EXPECT_FALSE(gone);
}

TEST_F(GITTest, RefusedRegistrationThrows548)
{
    try
    {
        GetGIT().RegisterInterface(nullptr, IID_ITestCallee);
        ADD_FAILURE() << "no exception";
    }
    catch (const CBaseException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), ERR_GIT_REGISTRATION_FAILED);
        EXPECT_NE(std::u16string(e.GetLocation().view()).find(u"CGIT::RegisterInterface"), std::u16string::npos);
    }
}

TEST(CGITCreationTest, ATableThatCannotBeMadeFailsOnUse)
{
    std::atomic<int> attempts{0};
    CGIT git([&] {
        ++attempts;
        return IGlobalInterfaceTablePtr();
    });
    EXPECT_EQ(attempts, 1); // at construction, without an error

    EXPECT_FALSE(git.GetInterface<ITestCallee>(0));
    git.RevokeInterface(7);
    EXPECT_EQ(attempts, 1); // neither touches the table

    EXPECT_EQ(ComErrorOf([&] { git.GetInterface(7, IID_ITestCallee); }), E_POINTER);
    ITestCalleePtr callee(new CTestCallee(), false);
    EXPECT_EQ(ComErrorOf([&] { git.RegisterInterface(callee, IID_ITestCallee); }), E_POINTER);
    EXPECT_EQ(attempts, 3); // each use tried again
}

TEST(CGITCreationTest, ATableMissingAtLoadIsMadeOnceWhenThreadsRaceForIt)
{
    // The first successful creation waits a little for a second creator to arrive:
    // guarded creation never lets one in.
    std::atomic<int> attempts{0};
    std::atomic<int> made{0};
    Event secondCreator;
    CGIT git([&]() -> IGlobalInterfaceTablePtr {
        if (attempts++ == 0)
            return nullptr; // missing at load
        if (made++ > 0)
            secondCreator.Set();
        else
            secondCreator.Wait(200);
        return MakeStandardTable();
    });
    ASSERT_EQ(made, 0);

    Event go;
    std::vector<std::unique_ptr<Event>> ready;
    for (int i = 0; i < 4; ++i)
        ready.push_back(std::make_unique<Event>());
    std::vector<std::unique_ptr<TestThread>> threads;
    for (int i = 0; i < 4; ++i)
    {
        threads.push_back(std::make_unique<TestThread>([&, i] {
            ready[i]->Set();
            go.Wait();
            EXPECT_FALSE(git.GetInterface<ITestCallee>(12345)); // unknown cookie, but the table is made
        }));
    }
    ReleaseOnExit guard{&go};
    for (auto& event : ready)
        ASSERT_TRUE(event->Wait());
    go.Set();
    for (auto& thread : threads)
        thread->Join();

    EXPECT_EQ(made, 1);
    EXPECT_FALSE(secondCreator.IsSet());

    // The table made is the one in use.
    ITestCalleePtr callee(new CTestCallee(), false);
    const DWORD cookie = git.RegisterInterface(callee, IID_ITestCallee);
    EXPECT_EQ(git.GetInterface<ITestCallee>(cookie).GetInterfacePtr(), callee.GetInterfacePtr());
    git.RevokeInterface(cookie);
}

} // namespace
