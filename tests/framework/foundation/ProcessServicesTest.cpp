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

#include "platform/com/Utf.h"
#include "platform/win32/DebugOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::vector<std::u16string> kLoadOrder = {
    u"language support",
    u"logger",
    u"default error texts",
    u"Global Interface Table wrapper",
    u"bus-information prototype map",
};

TEST(ProcessServicesTest, EachAccessorAnswersTheOneObjectOfTheLibrary)
{
    EXPECT_NE(dynamic_cast<CLanguageSupportImpl*>(GetLanguageSupport()), nullptr);
    EXPECT_NE(dynamic_cast<CDefaultLogger*>(GetLogger()), nullptr);
    EXPECT_NE(dynamic_cast<CDefaultErrorTextsImpl*>(GetDefaultErrorTexts()), nullptr);
    EXPECT_EQ(&GetGIT(), &CGIT::GetInstance());
    EXPECT_EQ(GetLanguageSupport(), GetLanguageSupport());
    EXPECT_EQ(GetLogger(), GetLogger());
    EXPECT_EQ(&GetBusInformationPrototypeMap(), &GetBusInformationPrototypeMap());
    EXPECT_TRUE(GetBusInformationPrototypeMap().IsEmpty()) << "nothing adds a prototype";
    EXPECT_EQ(g_emptyText.length(), 0u);
    EXPECT_EQ(GetDefaultErrorTexts()->GetText(ERR_SCHEMA_VERSION), _bstr_t(u"Schema version error"));
}

TEST(ProcessServicesTest, ObjectsAreConstructedAtLoadInTheFixedOrder)
{
    EXPECT_EQ(ProcessServicesTesting::ConstructionOrder(), kLoadOrder);
}

/// Writes one line per object that goes: whether the logger still wrote an
/// entry for it. The logger itself is the last object that may be asked.
void ReportTeardown(const char16_t* name)
{
    static bool loggerGone = false;
    const std::u16string object(name);
    std::string line = "teardown " + Utf16ToUtf8(object);
    if (!loggerGone)
        line += GetLogger()->Log(LOG_LEVEL_ERROR, u"", u"teardown", name, u"") ? " logged" : " NOT logged";
    if (object == u"logger")
        loggerGone = true;
    std::fprintf(stderr, "%s\n", line.c_str());
}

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
    GTEST_FLAG_SET(death_test_style, "threadsafe");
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
