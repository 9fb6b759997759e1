// The invoke decoupler: a null object, work that runs later on an apartment of
// its own, independent threads, and work that throws.
#include "framework/dtmbase/InvokeDecoupler.h"

#include "tests/framework/foundation/LogCapture.h"

#include "framework/foundation/BaseException.h"

#include "host/FrameThread.h"
#include "host/KitEvent.h"

#include "platform/com/Apartment.h"
#include "platform/win32/CurrentThread.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What a unit of work saw; set by the work, read after `deleted`.
struct Observed
{
    CKitEvent started;
    CKitEvent deleted;
    DWORD threadId = 0;
    CApartmentRef apartment;
};

// Work that waits for `release` before it looks around, and then throws when told to.
class LatchedWork final : public IDecoupledFunctionObject
{
public:
    LatchedWork(Observed& observed, CKitEvent& release, bool throws = false)
        : m_observed(observed), m_release(release), m_throws(throws)
    {}
    ~LatchedWork() override { m_observed.deleted.Set(); }

    void Execute() override
    {
        m_observed.started.Set();
        EXPECT_TRUE(m_release.Wait());
        m_observed.threadId = GetCurrentThreadId();
        m_observed.apartment = CApartmentRef::Current();
        if (m_throws)
            throw CBaseException(u"LatchedWork::Execute (LatchedWork.cpp:1)", ERR_TIMEOUT, u"no answer");
    }

private:
    Observed& m_observed;
    CKitEvent& m_release;
    const bool m_throws;
};

TEST(InvokeDecouplerTest, ANullObjectStartsNothing)
{
    EXPECT_FALSE(CInvokeDecoupler().Invoke(nullptr));
}

TEST(InvokeDecouplerTest, InvokeReturnsBeforeTheWorkRunsEachOnAnApartmentOfItsOwn)
{
    CFrameThread caller; // an apartment thread, as a user interface's caller is
    Observed first;
    Observed second;
    CKitEvent release;
    ASSERT_TRUE(caller.Invoke([&] {
        CInvokeDecoupler decoupler;
        EXPECT_TRUE(decoupler.Invoke(std::make_unique<LatchedWork>(first, release)));
        EXPECT_TRUE(CInvokeDecoupler().Invoke(std::make_unique<LatchedWork>(second, release)));
    }));
    // Both run at once, neither waits for the other, and neither is done yet.
    ASSERT_TRUE(first.started.Wait());
    ASSERT_TRUE(second.started.Wait());
    EXPECT_FALSE(first.deleted.IsSet());
    release.Set();
    ASSERT_TRUE(first.deleted.Wait());
    ASSERT_TRUE(second.deleted.Wait());

    for (const Observed* observed : {&first, &second})
    {
        EXPECT_NE(observed->threadId, caller.ThreadId());
        EXPECT_NE(observed->threadId, GetCurrentThreadId());
        ASSERT_FALSE(observed->apartment.IsNull()) << "the work runs in a single-threaded apartment";
        EXPECT_EQ(observed->apartment.ThreadId(), observed->threadId) << "of its own thread";
    }
    EXPECT_NE(first.threadId, second.threadId);
}

TEST(InvokeDecouplerTest, WorkThatThrowsIsLoggedWithoutPrefixAndStillDeleted)
{
    LogCapture log;
    Observed observed;
    CKitEvent release;
    release.Set();
    ASSERT_TRUE(CInvokeDecoupler().Invoke(std::make_unique<LatchedWork>(observed, release, true)));
    ASSERT_TRUE(observed.deleted.Wait());

    const std::vector<std::u16string> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].find(u"] Level: 1\n"), std::u16string::npos) << "level 1, no prefix";
    EXPECT_NE(entries[0].find(u"LatchedWork::Execute (LatchedWork.cpp:1)"), std::u16string::npos);
    EXPECT_NE(entries[0].find(u"no answer"), std::u16string::npos);
}

} // namespace
