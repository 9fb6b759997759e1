// The process-wide objects: one object per accessor, construction at load in
// the fixed order, and destruction at exit in reverse order while the logger
// still writes for every object that goes before it.
#include "framework/foundation/ProcessServices.h"

#include "framework/foundation/BusInformationPrototypeMap.h"
#include "framework/foundation/DefaultErrorTexts.h"
#include "framework/foundation/DefaultLogger.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/GIT.h"
#include "framework/foundation/LanguageSupportImpl.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/XMLLoaderImpl.h"

#include "platform/com/Utf.h"
#include "platform/win32/DebugOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Both the construction test and the teardown test compare against this list, the latter reading
// it backwards. A change to the load order or to a name must be made here too.
const std::vector<std::u16string> kLoadOrder = {
    u"XML loader", u"null namespace manager", u"FDT-common namespace manager",   u"language support",
    u"logger",     u"default error texts",    u"Global Interface Table wrapper", u"bus-information prototype map",
};

// The casts check which class stands behind each interface, and the repeated calls check that an
// accessor keeps returning the same address.
TEST(ProcessServicesTest, EachAccessorAnswersTheOneObjectOfTheLibrary)
{
    EXPECT_NE(dynamic_cast<CXMLLoaderImpl*>(GetXMLLoader()), nullptr);
    EXPECT_EQ(GetXMLLoader(), GetXMLLoader());
    EXPECT_EQ(&GetNullNamespaceManager(), &GetNullNamespaceManager());
    // The first declaration is 44 characters long, counting its closing blank.
    EXPECT_EQ(GetFdtCommonNamespaceManager().GetDeclarations().view().substr(0, 44),
              u"xmlns:fdt='x-schema:FDTDataTypesSchema.xml' ");
    EXPECT_NE(dynamic_cast<CLanguageSupportImpl*>(GetLanguageSupport()), nullptr);
    EXPECT_NE(dynamic_cast<CDefaultLogger*>(GetLogger()), nullptr);
    EXPECT_NE(dynamic_cast<CDefaultErrorTextsImpl*>(GetDefaultErrorTexts()), nullptr);
    EXPECT_EQ(&GetGIT(), &CGIT::GetInstance());
    EXPECT_EQ(GetLanguageSupport(), GetLanguageSupport());
    EXPECT_EQ(GetLogger(), GetLogger());
    EXPECT_EQ(&GetBusInformationPrototypeMap(), &GetBusInformationPrototypeMap());
    // Holds as long as no test adds to the shared map; the ownership test below works on a local
    // one for that reason.
    EXPECT_TRUE(GetBusInformationPrototypeMap().IsEmpty()) << "nothing adds a prototype";
    EXPECT_EQ(g_emptyText.length(), 0u);
    EXPECT_EQ(GetDefaultErrorTexts()->GetText(ERR_SCHEMA_VERSION), _bstr_t(u"Schema version error"));
}

TEST(ProcessServicesTest, ObjectsAreConstructedAtLoadInTheFixedOrder)
{
    EXPECT_EQ(ProcessServicesTesting::ConstructionOrder(), kLoadOrder);
}

/// Stands in for a bus-information prototype: the map only stores, finds and
/// deletes the pointers it is given.
struct FakePrototype
{
    int id;
};
// Global because the deleter is a plain function and has no other place to record what it deleted.
std::vector<int> g_deletedPrototypes;

// The resulting pointer must never be used as a real CBusInformation. It may only be compared or
// cast back, as DeletePrototype does.
CBusInformation* AsPrototype(FakePrototype* fake)
{
    return reinterpret_cast<CBusInformation*>(fake);
}

void DeletePrototype(CBusInformation* prototype)
{
    auto* fake = reinterpret_cast<FakePrototype*>(prototype);
    // The id has to be read before the object is deleted.
    g_deletedPrototypes.push_back(fake->id);
    delete fake;
}

TEST(BusInformationPrototypeMapTest, OwnsItsPrototypesAndFindsExactIds)
{
    g_deletedPrototypes.clear();
    {
        // The map lives in an inner scope so that its destructor has run before the final check of
        // the deleted ids.
        BusInformationPrototypeMap map;
        // Kept as a raw pointer for the comparison below; the map owns the object and deletes it
        // when the same id is added again.
        auto* first = new FakePrototype{1};
        map.Add(u"036D1499-AAAA", AsPrototype(first), &DeletePrototype);
        map.Add(u"036D1499-BBBB", AsPrototype(new FakePrototype{2}), &DeletePrototype);
        // A stack object that nobody may delete. Without a deleter the map does not store it, so
        // the id 9 never appears among the deleted ones.
        FakePrototype unowned{9};
        map.Add(u"036D1499-CCCC", AsPrototype(&unowned), nullptr);

        EXPECT_EQ(map.Find(u"036D1499-AAAA"), AsPrototype(first));
        EXPECT_EQ(map.Find(u"036d1499-aaaa"), nullptr) << "ids compare exactly";
        EXPECT_EQ(map.Find(u"036D1499-CCCC"), nullptr) << "nothing added without a deleter";

        // Prototype 3 takes over the id of prototype 1, which is deleted at once and not when the
        // map goes; the list therefore holds just 1 here.
        map.Add(u"036D1499-AAAA", AsPrototype(new FakePrototype{3}), &DeletePrototype);
        EXPECT_EQ(g_deletedPrototypes, std::vector<int>{1}) << "a replaced prototype is deleted";
    }
    // Sorted because the order in which the map deletes its remaining prototypes, 2 and 3, is not
    // part of the check.
    std::sort(g_deletedPrototypes.begin(), g_deletedPrototypes.end());
    EXPECT_EQ(g_deletedPrototypes, (std::vector<int>{1, 2, 3})) << "the map deletes the rest";
}

/// Writes one line per object that goes: whether the logger still wrote an
/// entry for it. The logger itself is the last object that may be asked.
void ReportTeardown(const char16_t* name)
{
    // Static, so the flag lasts from one observer call to the next.
    static bool loggerGone = false;
    const std::u16string object(name);
    std::string line = "teardown " + Utf16ToUtf8(object);
    // The flag is set after this line, so the logger is still asked to write the entry for its own
    // teardown. Objects reported later get a line without a suffix.
    if (!loggerGone)
        line += GetLogger()->Log(LOG_LEVEL_ERROR, u"", u"teardown", name, u"") ? " logged" : " NOT logged";
    if (object == u"logger")
        loggerGone = true;
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Walks the load order backwards: the prototype map, the interface table wrapper, the error texts
// and the logger are expected with " logged", the four objects built before the logger without it.
// The death test uses the result as a regular expression; the names hold just letters, blanks and
// hyphens, which match themselves.
std::string ExpectedTeardown()
{
    std::string expected;
    bool loggerGone = false;
    for (auto it = kLoadOrder.rbegin(); it != kLoadOrder.rend(); ++it)
    {
        expected += "teardown " + Utf16ToUtf8(*it) + (loggerGone ? "" : " logged") + "\n";
        loggerGone = loggerGone || *it == u"logger";
    }
    return expected;
}

TEST(ProcessServicesDeathTest, ObjectsGoInReverseOrderAndTheLoggerOutlivesTheLaterOnes)
{
    // This style runs the test program anew for the child process, so the objects there are
    // constructed at load and torn down in full.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty sink swallows the debug output, so the logger can write without adding to it.
    // std::exit is needed because it runs the destructors of static objects, which is when the
    // observer prints its lines to stderr for the match.
    EXPECT_EXIT(
        {
            (void)SetDebugOutputSink([](std::u16string_view) {});
            dynamic_cast<CDefaultLogger&>(*GetLogger()).OpenDebugOutput(LOG_LEVEL_ERROR);
            ProcessServicesTesting::SetTeardownObserver(&ReportTeardown);
            std::exit(0);
        },
        testing::ExitedWithCode(0), ExpectedTeardown());
}

} // namespace
