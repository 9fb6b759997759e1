// The command-line frame's runner against the kit's stand-in business object:
// nothing the business object answers is hidden. A read answered with an
// online notice and then its data passes; a read answered with reason 0 and
// an empty text, a read never answered, a refused lock and an interface the
// object does not offer each fail their step, are printed as FAIL and make
// the run's exit code 1; a call that keeps the frame thread past the bound
// ends the process with exit code 1.
#include "host/FrameRunner.h"
#include "host/StandInBusinessObject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

namespace {

/// The lines of `text` that start with `prefix`.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

class FrameRunner : public ::testing::Test
{
protected:
    /// Sends `updates` (reason, text) to the runner's control, posted after the request returned.
    void AnswerReads(std::vector<std::pair<LONG, std::u16string>> updates)
    {
        m_dtm->Script().SetAction(
            "IUIServices::ReadRequest",
            [this, updates](const CCall&) {
                for (const auto& [reason, text] : updates)
                {
                    VARIANT details;
                    VariantInit(&details);
                    details.vt = VT_BSTR;
                    details.bstrVal = SysAllocString(text.c_str());
                    (void)m_runner.Control().UpdateUI(reason, details);
                    VariantClear(&details);
                }
            },
            ActionTiming::Posted);
    }
    int Run(const char* script)
    {
        m_runner.Adopt(m_dtm->GetUnknown());
        return m_runner.Run(CFrameScript::Read(script));
    }

    CFrameOptions m_options = CFrameOptions::Read(
        {"--wait-ms", "300"},
        {.registry = "/nonexistent", .libraries = {"/nonexistent.so"}, .controlLibraries = {}, .qtPlatform = ""});
    std::ostringstream m_out;
    CFramePrinter m_print{m_out, false};
    CFrameRunner m_runner{m_options, m_print};
    CFrameObjectRef<CStandInBusinessObject> m_dtm = CStandInBusinessObject::Create(m_runner.FrameThread());
};

TEST_F(FrameRunner, AReadAnsweredAfterTheOnlineNoticePasses)
{
    AnswerReads({{0, u"<DTMInfo state='Online' />"}, {100, u"<Answer tag='x'/>"}});
    EXPECT_EQ(Run("bind\nread 1\n"), 0) << m_out.str();
    EXPECT_EQ(LinesStartingWith(m_out.str(), "FAIL").size(), 0u) << m_out.str();
    EXPECT_NE(m_out.str().find("update IUpdateUI::UpdateUI(0, \"<DTMInfo state='Online' />\")"), std::string::npos)
        << "the notice is printed as it comes";
    EXPECT_NE(m_out.str().find("[2 read 1] answer: reason 100"), std::string::npos) << m_out.str();
    const std::vector<CCall> reads = m_dtm->Log().Calls("IUIServices::ReadRequest");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].Text(0), u"1");
    EXPECT_NE(reads[0].Text(1).find(u"Attribute11=\"None\""), std::u16string::npos) << "the request document";
}

TEST_F(FrameRunner, FailuresOfTheBusinessObjectArePrintedAndFailTheRun)
{
    struct Row
    {
        const char* name;
        const char* script;
        std::vector<std::pair<LONG, std::u16string>> updates;
        bool lockGranted;
        const char* failure; // the FAIL line's start
    };
    const Row rows[] = {
        {"reason 0 with an empty text", "bind\nread 2\n", {{0, u""}}, true, "FAIL [2 read 2] answer: reason 0 with"},
        {"never answered", "bind\nread 6\n", {}, true, "FAIL [2 read 6] no answer within 300 ms"},
        {"lock refused", "bind\n", {}, false, "FAIL [1 bind] IDtmActiveXControl::Init 0x00000000 VARIANT_FALSE"},
        {"not bound", "read 1\n", {}, true, "FAIL [1 read 1] IUIServices::ReadRequest 0x8000FFFF"},
        {"interface not offered",
         "environment\n",
         {},
         true,
         "FAIL [1 environment] IDtm::Environment 0x80004002 interface not offered"},
        {"online parameters not offered",
         "upload\n",
         {},
         true,
         "FAIL [1 upload] IDtmOnlineParameter::UploadRequest 0x80004002"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_out.str("");
        m_dtm->Script().Reset();
        AnswerReads(row.updates);
        m_dtm->Script().SetDefault("IDTMBaseServices::LockDataSet",
                                   {.flag = row.lockGranted ? VARIANT_TRUE : VARIANT_FALSE});
        EXPECT_EQ(Run(row.script), 1);
        const std::vector<std::string> failures = LinesStartingWith(m_out.str(), "FAIL");
        ASSERT_FALSE(failures.empty()) << m_out.str();
        EXPECT_EQ(failures[0].rfind(row.failure, 0), 0u) << failures[0];
        EXPECT_NE(m_out.str().find("not: FAILED"), std::string::npos);
        // The next row starts unbound.
        (void)m_runner.RunStep(CFrameScript::Read("unbind").Steps()[0]);
    }
}

TEST_F(FrameRunner, ACallThatDoesNotComeBackInTimeEndsTheRunAsAFailure)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto blockedRun = [this] {
        CFramePrinter print(std::cerr, true);
        CFrameRunner runner(m_options, print);
        const CFrameObjectRef<CStandInBusinessObject> dtm = CStandInBusinessObject::Create(runner.FrameThread());
        // The business object keeps the frame thread past the run's bound.
        dtm->Script().SetAction("IUIServices::ReadRequest",
                                [](const CCall&) { std::this_thread::sleep_for(std::chrono::seconds(3)); });
        runner.Adopt(dtm->GetUnknown());
        (void)runner.Run(CFrameScript::Read("bind\nread 1\nunbind\n"));
    };
    EXPECT_EXIT(blockedRun(), ::testing::ExitedWithCode(1),
                "FAIL \\[2 read 1\\] the frame thread did not come back from the call within 300 ms");
}

} // namespace
