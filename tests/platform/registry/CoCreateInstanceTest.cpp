// Creation through the class registry and the module cache, with the test
// libraries RegTestA and RegTestB registered by dtmreg from copies in a private
// directory: look-ups, creation failures, the file checks, separate singletons,
// nested creation and unloading.
#include "platform/com/Activation.h"

#include "platform/com/ClassFactory.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ErrorDescription.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/com/Utf.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/platform/registry/fixture/RegTestInterfaces.h"
#include "tests/platform/registry/fixture/RegTestSingleton.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <thread>

// Implemented by no test library.
struct IRegTestMissing : IUnknown
{
protected:
    // Protected, so nobody can delete an object through this interface; lifetime goes through
    // Release.
    ~IRegTestMissing() = default;
};
DTM_DECLARE_INTERFACE_ID(IRegTestMissing, "617CD523-CC8D-4FF6-9BA1-E1A4B96F177E")

namespace {

std::string GuidText(const GUID& guid)
{
    // 38 characters with braces plus the null.
    OLECHAR text[39];
    StringFromGUID2(guid, text, 39);
    return Utf16ToUtf8(text);
}

/// A class id of a hand-written registration, one per case.
CLSID StrayClass(std::uint32_t number)
{
    CLSID clsid = MakeGuid("A0000000-0000-4000-8000-00000000C1A5");
    // Moves only the first field: StrayClass(3) is A0000003-0000-4000-8000-00000000C1A5. A
    // different number gives a different class, so hand-written records in one registry do not
    // clash.
    clsid.Data1 += number;
    return clsid;
}

// Each test works on its own copies of both libraries, registered in its own directory. What
// carries over between tests is process-wide: the loaded libraries and the registry directory
// setting, and TearDown deals with both.
class CoCreateInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_libraryA = m_dir.Copy(REGTEST_A_PATH, "lib/libRegTestA.so");
        m_libraryB = m_dir.Copy(REGTEST_B_PATH, "lib/libRegTestB.so");
        m_registry = m_dir.Path("classes");
        // Must succeed before the directory is named to this process; a fatal failure in SetUp
        // keeps the test body from running.
        CommandResult registered = RunDtmreg({"register", "--registry", m_registry, m_libraryA, m_libraryB});
        ASSERT_EQ(registered.status, 0) << registered.output;
        SetClassRegistryDirectory(Utf8ToUtf16(m_registry));
    }
    void TearDown() override
    {
        // The test body's pointers are gone by now, so libraries they held can be unloaded here.
        // One that stayed loaded would carry its singleton's count over into the next test.
        CoFreeUnusedLibraries();
        SetClassRegistryDirectory(u"");
    }

    /// Registers the class `clsid` as served by the library at `path` (written as given).
    void RegisterStray(const std::string& name, const std::string& path, const CLSID& clsid) const
    {
        m_dir.Write("classes/" + name + ".classes", "[library]\nName = " + name + "\nPath = " + path + "\n[class " +
                                                        GuidText(clsid) + "]\nName = Stray\n");
    }

    static HRESULT Create(const CLSID& clsid, IRegTestCounterPtr& counter)
    {
        return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IRegTestCounter, reinterpret_cast<void**>(&counter));
    }

    // Uses EXPECT because the fatal checks of GoogleTest need a function returning void; on
    // failure the caller normally sees 0.
    static LONG Next(IRegTestCounterPtr& counter)
    {
        LONG value = 0;
        EXPECT_EQ(counter->Next(&value), S_OK);
        return value;
    }

    PrivateDirectory m_dir;
    std::string m_libraryA;
    std::string m_libraryB;
    std::string m_registry;
};

TEST_F(CoCreateInstanceTest, ProgIdsAndClassIdsAreLookedUpInTheRegistry)
{
    for (const char16_t* progId : {u"RegTestA.Counter.1", u"RegTestA.Counter", u"regtesta.counter"})
    {
        SCOPED_TRACE(Utf16ToUtf8(progId));
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
        EXPECT_EQ(clsid, CLSID_RegTestCounterA);
    }
    // Starts with a valid id to show that the failure clears it.
    CLSID clsid = CLSID_RegTestCounterA;
    EXPECT_EQ(CLSIDFromProgID(u"RegTestC.Counter", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(clsid, GUID_NULL);

    LPOLESTR progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(CLSID_RegTestCounterA, &progId), S_OK);
    EXPECT_EQ(std::u16string(progId), u"RegTestA.Counter.1");
    // The string was allocated for the caller, who must free it with the COM task allocator.
    CoTaskMemFree(progId);
    // A local array stands in as old content. The failing call has to replace the pointer with
    // null, or a caller might free or read it.
    OLECHAR stale[] = u"stale";
    progId = stale;
    EXPECT_EQ(ProgIDFromCLSID(GUID_NULL, &progId), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(progId, nullptr);

    // Creates from library B, so that A being unloaded on the next check shows that the look-ups
    // above did not load it.
    IRegTestCounterPtr byProgId(u"RegTestB.Counter");
    EXPECT_EQ(Next(byProgId), 1) << "a smart pointer creates by ProgID";
    EXPECT_FALSE(IsLibraryLoaded(m_libraryA)) << "looking up ProgIDs loads nothing";
}

// Every failure must give its exact result, a null object and a library A that nothing holds any
// more, whether it happens before, during or after the construction of the object.
TEST_F(CoCreateInstanceTest, CreationFailuresLeaveNoObject)
{
    // The outer object comes from library B. One from A would itself hold A and spoil the check
    // that A can be unloaded.
    auto outer = std::make_unique<IRegTestCounterPtr>();
    ASSERT_EQ(Create(CLSID_RegTestCounterB, *outer), S_OK);
    struct Case
    {
        const char* name;
        CLSID clsid;
        IUnknown* outer;
        IID iid;
        HRESULT expected;
    };
    const Case cases[] = {
        {"an interface A lacks", CLSID_RegTestCounterA, nullptr, IID_IRegTestMissing, E_NOINTERFACE},
        {"an outer object", CLSID_RegTestCounterA, outer->GetInterfacePtr(), IID_IRegTestCounter,
         CLASS_E_NOAGGREGATION},
        {"an unregistered class", StrayClass(0), nullptr, IID_IRegTestCounter, REGDB_E_CLASSNOTREG},
        {"a failing final construction", CLSID_RegTestFailingA, nullptr, IID_IRegTestCounter, E_FAIL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        void* object = &outer; // any value: a failure must clear it
        EXPECT_EQ(CoCreateInstance(c.clsid, c.outer, CLSCTX_ALL, c.iid, &object), c.expected);
        EXPECT_EQ(object, nullptr);
        // A case can fail without loading A, as a class that is not registered does. The check
        // after the loop makes sure this condition did not skip everything.
        if (IsLibraryLoaded(m_libraryA))
        {
            EXPECT_EQ(CanUnloadNow(m_libraryA), S_OK) << "no object, class object or lock of A is left";
        }
    }
    EXPECT_TRUE(IsLibraryLoaded(m_libraryA));
}

TEST_F(CoCreateInstanceTest, FinalConstructionMayQueryTheObjectItself)
{
    // A raw pointer, so that no smart pointer changes the reference counts being checked.
    IRegTestCounter* counter = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_RegTestCounterA, nullptr, CLSCTX_INPROC_SERVER, IID_IRegTestCounter,
                               reinterpret_cast<void**>(&counter)),
              S_OK);
    // One reference from the creation plus this one makes 2. A reference left over from final
    // construction would show 3. The releases then give 1 and 0, and with the last one the library
    // becomes free to unload.
    EXPECT_EQ(counter->AddRef(), 2u) << "the object lives with exactly the caller's reference";
    EXPECT_EQ(counter->Release(), 1u);
    EXPECT_EQ(CanUnloadNow(m_libraryA), S_FALSE);
    EXPECT_EQ(counter->Release(), 0u);
    EXPECT_EQ(CanUnloadNow(m_libraryA), S_OK);
}

// Each case registers one class of its own, tries to create it and expects the right error, a
// telling description and no library left loaded.
TEST_F(CoCreateInstanceTest, OnlyTrustedLoadableLibrariesAreLoaded)
{
    const std::string groupWritable = m_dir.Copy(REGTEST_A_PATH, "lib/group/libRegTestA.so", 0775);
    const std::string worldWritable = m_dir.Copy(REGTEST_A_PATH, "lib/world/libRegTestA.so", 0757);
    // The copy itself gets no special mode; just its directory is opened to everyone afterwards,
    // so the refusal must come from the directory.
    const std::string inOpenDirectory = m_dir.Copy(REGTEST_A_PATH, "lib/open/libRegTestA.so");
    ::chmod(m_dir.Path("lib/open").c_str(), 0777);
    const std::string linked = m_dir.Path("lib/linked.so");
    // The link's target is the good copy of A, so what is refused is the route to it.
    std::filesystem::create_symlink(m_libraryA, linked);
    // Mode 0755 gets it past the permission check, so it fails when it is loaded.
    const std::string notElf = m_dir.Write("lib/notelf/libRegTestA.so", "not a library", 0755);
    const std::string noEntry = m_dir.Copy(REGTEST_NOENTRY_PATH, "lib/noentry/libNoEntry.so");
    struct Case
    {
        const char* name;
        std::string path;   // as the registry names it
        // Differs from the path where that is another spelling of A's file: the relative path, the
        // link and the path with a dot.
        std::string mapped; // the file that must stay unloaded
        HRESULT expected;
        const char16_t* why; // in the error object
    };
    // Two stages show in the results: E_ACCESSDENIED for a file or path the checks refuse,
    // CO_E_ERRORINDLL for one that cannot be loaded or has no entry point.
    const Case cases[] = {
        {"group-writable file", groupWritable, groupWritable, E_ACCESSDENIED, u"writable"},
        {"world-writable file", worldWritable, worldWritable, E_ACCESSDENIED, u"writable"},
        {"world-writable directory", inOpenDirectory, inOpenDirectory, E_ACCESSDENIED, u"directory"},
        {"relative path", "lib/libRegTestA.so", m_libraryA, E_ACCESSDENIED, u"absolute"},
        {"path through a symbolic link", linked, m_libraryA, E_ACCESSDENIED, u"canonical"},
        {"path with a dot", m_dir.Path("lib/./libRegTestA.so"), m_libraryA, E_ACCESSDENIED, u"canonical"},
        {"missing file", m_dir.Path("lib/libGone.so"), m_dir.Path("lib/libGone.so"), CO_E_ERRORINDLL, u"no such"},
        {"not a library", notElf, notElf, CO_E_ERRORINDLL, u"libRegTestA.so"},
        {"no entry point", noEntry, noEntry, CO_E_ERRORINDLL, u"DllGetClassObject"},
    };
    std::uint32_t number = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CLSID clsid = StrayClass(number);
        // The number goes up only after both the class id and the file name have used it: the
        // first case is StrayClass(1) in Stray1.classes. Earlier records stay in the registry, so
        // the numbers must not repeat.
        RegisterStray("Stray" + std::to_string(number++), c.path, clsid);
        (void)TakeErrorDescription();
        IRegTestCounterPtr counter;
        EXPECT_EQ(Create(clsid, counter), c.expected);
        EXPECT_EQ(counter, nullptr);
        const std::u16string why = TakeErrorDescription();
        EXPECT_NE(why.find(c.why), std::u16string::npos) << Utf16ToUtf8(why);
        // Also holds for the library without an entry point, which must not stay loaded after the
        // failure.
        EXPECT_FALSE(IsLibraryLoaded(c.mapped));
    }
}

TEST_F(CoCreateInstanceTest, AClassTheNamedLibraryDoesNotServeIsNotAvailable)
{
    RegisterStray("Stray", m_libraryA, StrayClass(0));
    IRegTestCounterPtr counter;
    // Not REGDB_E_CLASSNOTREG: the registry has the class, but the library it names does not serve
    // it.
    EXPECT_EQ(Create(StrayClass(0), counter), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(counter, nullptr);
    EXPECT_EQ(CanUnloadNow(m_libraryA), S_OK);
}

// Counting twice in A and once in B gives 1, 2 and 1. A singleton shared between them would answer
// 3 for B.
TEST_F(CoCreateInstanceTest, EachLibraryKeepsItsOwnSingletons)
{
    IRegTestCounterPtr a;
    IRegTestCounterPtr b;
    ASSERT_EQ(Create(CLSID_RegTestCounterA, a), S_OK);
    ASSERT_EQ(Create(CLSID_RegTestCounterB, b), S_OK);
    EXPECT_EQ(Next(a), 1);
    EXPECT_EQ(Next(a), 2);
    EXPECT_EQ(Next(b), 1);
    // The test program includes the singleton's header too and so has a copy of its own, which the
    // libraries' counting must not reach.
    EXPECT_EQ(CurrentRegTestCount(), 0) << "the test program's copy is untouched";

    // Only B's object is released; a still holds A.
    b = nullptr;
    EXPECT_EQ(CanUnloadNow(m_libraryA), S_FALSE) << "A's object keeps A loaded";
    EXPECT_EQ(CanUnloadNow(m_libraryB), S_OK);
}

TEST_F(CoCreateInstanceTest, CreationNestsAcrossLibrariesWhileTheyLoad)
{
    // A's nester creates B's counter in its final construction; both libraries
    // create the Global Interface Table from a static constructor during dlopen.
    auto result = std::make_shared<std::promise<std::pair<HRESULT, LONG>>>();
    std::future<std::pair<HRESULT, LONG>> done = result->get_future();
    // Runs in a detached thread because a deadlock is the failure looked for: joining the thread
    // would hang the test as well. The shared promise stays alive for the thread even if the test
    // gives up first.
    std::thread([result] {
        IRegTestCounterPtr nester;
        HRESULT hr = Create(CLSID_RegTestNesterA, nester);
        LONG value = 0;
        HRESULT staticCreation = E_FAIL;
        if (SUCCEEDED(hr) && SUCCEEDED(nester->Next(&value)))
            hr = nester->StaticCreationResult(&staticCreation);
        // A failed creation reports its own error; otherwise the static constructor's result
        // counts. If Next fails, that result is still the initial E_FAIL, so this failure shows
        // too.
        result->set_value({SUCCEEDED(hr) ? staticCreation : hr, value});
    }).detach();
    // Fatal, because get() on a future that is not ready would block without limit.
    ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "nested creation hangs";
    const auto [hr, value] = done.get();
    EXPECT_EQ(hr, S_OK) << "B's static constructor created the built-in class";
    EXPECT_EQ(value, 1) << "the nester reached B's own counter";

    // Asks A directly, as the nester passes on what it got from B.
    IRegTestCounterPtr a;
    ASSERT_EQ(Create(CLSID_RegTestCounterA, a), S_OK);
    HRESULT staticCreation = E_FAIL;
    EXPECT_EQ(a->StaticCreationResult(&staticCreation), S_OK);
    EXPECT_EQ(staticCreation, S_OK);
}

// Two threads ask for the same class while A is not yet loaded. Both must succeed and reach the
// same singleton.
TEST_F(CoCreateInstanceTest, ConcurrentFirstCreationsShareOneLoad)
{
    // Releases both threads together, so that their first creations are likely to overlap.
    std::latch start(2);
    LONG values[2] = {};
    HRESULT results[2] = {E_FAIL, E_FAIL};
    IRegTestCounterPtr counters[2];
    // Each thread writes only its own slot, so the arrays need no lock; they are read after both
    // joins.
    auto create = [&](int i) {
        start.arrive_and_wait();
        results[i] = Create(CLSID_RegTestCounterA, counters[i]);
    };
    std::thread first(create, 0);
    std::thread second(create, 1);
    first.join();
    second.join();
    ASSERT_EQ(results[0], S_OK);
    ASSERT_EQ(results[1], S_OK);
    // Counted one after the other in this thread, so a shared singleton gives 1 and 2. Two
    // separate copies would each give 1, and the sum would be 2.
    values[0] = Next(counters[0]);
    values[1] = Next(counters[1]);
    EXPECT_EQ(values[0] + values[1], 3) << "one singleton counts 1 and 2";
}

// For each kind of hold, A must stay loaded while the hold is the last one and must unload once it
// is given back.
TEST_F(CoCreateInstanceTest, LibrariesUnloadOnlyWhenNothingHoldsThem)
{
    struct Case
    {
        const char* name;
        // Takes a hold on A and answers the function that gives it back.
        std::function<void()> (*hold)();
    };
    // The holds live behind shared pointers because std::function needs a copyable target. The
    // server lock keeps its class object as well, since unlocking is a call on that object; it is
    // released afterwards.
    const Case cases[] = {
        {"an object",
         [] {
             auto counter = std::make_shared<IRegTestCounterPtr>();
             EXPECT_EQ(Create(CLSID_RegTestCounterA, *counter), S_OK);
             return std::function<void()>([counter] { *counter = nullptr; });
         }},
        {"a class object",
         [] {
             auto factory = std::make_shared<IClassFactory*>(nullptr);
             EXPECT_EQ(CoGetClassObject(CLSID_RegTestCounterA, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                        reinterpret_cast<void**>(factory.get())),
                       S_OK);
             return std::function<void()>([factory] { (*factory)->Release(); });
         }},
        {"a server lock",
         [] {
             IClassFactory* factory = nullptr;
             EXPECT_EQ(CoGetClassObject(CLSID_RegTestCounterA, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                        reinterpret_cast<void**>(&factory)),
                       S_OK);
             EXPECT_EQ(factory->LockServer(TRUE), S_OK);
             auto unlock = std::make_shared<IClassFactory*>(factory);
             return std::function<void()>([unlock] {
                 (*unlock)->LockServer(FALSE);
                 (*unlock)->Release();
             });
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Taken before the test's own object is created, so A is never without a holder between
        // the two.
        std::function<void()> giveBack = c.hold();
        IRegTestCounterPtr counter;
        ASSERT_EQ(Create(CLSID_RegTestCounterA, counter), S_OK);
        // Also checks the round before: had A stayed loaded, its counter would go on from 1 to 2.
        EXPECT_EQ(Next(counter), 1) << "a freshly loaded library starts its singleton again";
        // Drops the test's own object, which leaves the case's hold as the only one.
        counter = nullptr;
        EXPECT_EQ(CanUnloadNow(m_libraryA), S_FALSE);
        // Asked to free unused libraries while the hold exists, the cache must pass A over. The
        // same call after giveBack unloads it.
        CoFreeUnusedLibraries();
        EXPECT_TRUE(IsLibraryLoaded(m_libraryA));
        giveBack();
        EXPECT_EQ(CanUnloadNow(m_libraryA), S_OK);
        CoFreeUnusedLibraries();
        EXPECT_FALSE(IsLibraryLoaded(m_libraryA)) << "unloaded, its static destructors run";
    }
}

TEST_F(CoCreateInstanceTest, BuiltInClassesComeBeforeTheRegistry)
{
    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_StdGlobalInterfaceTable, CLSCTX_ALL, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    IUnknown* table = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&table)), S_OK);
    ASSERT_NE(table, nullptr);
    table->Release();
    // Any non-null outer object will do to ask for aggregation, so the factory itself serves.
    EXPECT_EQ(factory->CreateInstance(factory, IID_IUnknown, reinterpret_cast<void**>(&table)), CLASS_E_NOAGGREGATION);
    // Reaching 0 shows that neither CreateInstance call left a reference on the class object.
    EXPECT_EQ(factory->Release(), 0u);
    // The class is registered, but asking for a local server alone excludes the in-process one, so
    // the answer is the same as for an unknown class.
    EXPECT_EQ(CoGetClassObject(CLSID_RegTestCounterA, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              REGDB_E_CLASSNOTREG)
        << "everything lives in process";
}

} // namespace
