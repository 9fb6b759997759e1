// The command-line frame's readers: script lines, fault switches and the
// command line, with the usage errors they give, and how the options change
// the embedded default run.
#include "host/FrameOptions.h"
#include "host/FrameScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how the command-line frame reads text: a script becomes a list of steps, a fault switch
// becomes a kind with a command and a value, and a command line becomes options that can rewrite
// the built-in run. The cases compare steps as plain words: each step is its word followed by its
// arguments, joined by single spaces, so the spacing of the source text is lost. Refused input is
// caught as a usage error and compared by its message. The option cases read against fixed
// defaults, so the expected libraries do not depend on the machine.
std::vector<std::string> Words(const CFrameScript& script)
{
    std::vector<std::string> words;
    for (const CFrameStepLine& step : script.Steps())
    {
        std::string word(CFrameScript::Word(step.step));
        for (const std::string& argument : step.arguments)
            word += " " + argument;
        words.push_back(word);
    }
    return words;
}

/// The message of the usage error `call` raises; empty when it raises none.
template <class Call>
std::string UsageError(Call&& call)
{
    // Only CFrameUsageError is caught; another exception type leaves the helper and fails the
    // calling test.
    try
    {
        call();
    }
    catch (const CFrameUsageError& error)
    {
        return error.what();
    }
    // A row that expects a message fails on this result, since a non-empty text is not found in an
    // empty one.
    return {};
}

// The library and the control library stand in separate lists, so a case can tell which of them
// --ui adds. The empty qtPlatform is replaced in the refusal table to reach the rule about
// --ui-seconds.
const CFrameDefaults kDefaults{.registry = "/tmp/registry",
                               .libraries = {"/lib/libTMX330.so"},
                               .controlLibraries = {"/lib/libPrjTMX330DTM.so"},
                               .qtPlatform = ""};

CFrameOptions Options(const std::vector<std::string>& arguments, const CFrameDefaults& defaults = kDefaults)
{
    return CFrameOptions::Read(arguments, defaults);
}

TEST(FrameScript, ReadsStepsWithTheirArgumentsAndSkipsCommentsAndBlankLines)
{
    // The text mixes what must be accepted: a comment line, a CRLF ending, a blank line, leading
    // spaces, a tab as separator, a comment after an argument and a last line without a newline.
    const CFrameScript script = CFrameScript::Read("# a run\n"
                                                   "create TMX370.DTMCore\r\n"
                                                   "\n"
                                                   "  environment\tTAG-7   # the tag\n"
                                                   "read 12\n"
                                                   "write 4 00 20 43160000\n"
                                                   "address 63\n"
                                                   "release");
    EXPECT_EQ(Words(script), (std::vector<std::string>{"create TMX370.DTMCore", "environment TAG-7", "read 12",
                                                       "write 4 00 20 43160000", "address 63", "release"}));
    EXPECT_EQ(script.Steps()[1].line, 4);
}

TEST(FrameScript, RefusesLinesThatAreNoStepNamingTheLine)
{
    struct Row
    {
        const char* text;
        const char* message;
    };
    // The message is searched for as a part, so a row may leave out the line prefix. The first row
    // has a valid line before the bad one, which shows that the reported number moves with the
    // line. Address 64 is one past the 63 accepted above.
    const Row rows[] = {
        {"connect\nconect", "script line 2: unknown step 'conect'"},
        {"read", "script line 1: usage: read GROUP"},
        {"read 1 2", "script line 1: usage: read GROUP"},
        {"read x1", "script line 1: 'x1' is no number"},
        {"read 1000", "script line 1: '1000' is no number"},
        {"address 64", "script line 1: '64' is no number"},
        {"address -1", "is no number"},
        {"write", "usage: write ID"},
        {"write 4 1 2 3 4 5 6 7 8 9 10 11 12", "usage: write ID"},
        {"connect now", "usage: connect"},
        {"create a b", "usage: create [PROGID]"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        const std::string message = UsageError([&] { (void)CFrameScript::Read(row.text); });
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
    }
}

TEST(FrameScript, TheDefaultRunReadsBackFromItsOwnText)
{
    const CFrameScript script = CFrameScript::Default();
    // Stops the case on an empty run, because front() and back() below need at least one element.
    ASSERT_FALSE(script.Steps().empty());
    // Writing the default run out and reading it again keeps it within what a script file can say.
    EXPECT_EQ(CFrameScript::Read(script.Text()).Steps(), script.Steps());
    const std::vector<std::string> words = Words(script);
    EXPECT_EQ(words.front(), "create");
    EXPECT_NE(std::find(words.begin(), words.end(), "write 4 00 20 43160000 00000000 3F800000"), words.end());
    EXPECT_EQ(words.back(), "release");
}

TEST(FrameScript, ReadsEachFaultSwitchAndRefusesOthers)
{
    using Kind = CFrameFault::Kind;
    struct Row
    {
        const char* word;
        Kind kind;
        int command;
        std::uint32_t value;
    };
    // The numbers are decimal: command=48:code=32 must give 48 and 32. Commands 0 and 255 are the
    // two ends of a byte.
    const Row rows[] = {
        {"device:absent", Kind::DeviceAbsent, 0, 0},
        {"device:malfunction", Kind::DeviceMalfunction, 0, 0},
        {"channel:connect:refused", Kind::ConnectRefused, 0, 0},
        {"channel:connect:error", Kind::ConnectError, 0, 0},
        {"channel:disconnect:refused", Kind::DisconnectRefused, 0, 0},
        {"channel:transaction:refused", Kind::TransactionRefused, 0, 0},
        {"channel:command=48:code=32", Kind::CommandCode, 48, 32},
        {"channel:command=0:delay=2500", Kind::CommandDelay, 0, 2500},
        {"channel:command=255:silent", Kind::CommandSilent, 255, 0},
        {"frame:lock:refused", Kind::LockRefused, 0, 0},
        {"frame:unlock:refused", Kind::UnlockRefused, 0, 0},
        {"frame:save:refused", Kind::SaveRefused, 0, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.word);
        const CFrameFault fault = CFrameScript::ReadFault(row.word);
        EXPECT_EQ(fault.kind, row.kind);
        EXPECT_EQ(fault.command, row.command);
        EXPECT_EQ(fault.value, row.value);
    }
    // Command 256 and code 256 are one past a byte, silent:x has a part too many, -5 is negative,
    // and Device shows that letter case counts.
    for (const char* word : {"", "device", "device:gone", "channel:command=256:silent", "channel:command=1:code=256",
                             "channel:command=:silent", "channel:command=1", "channel:command=1:silent:x",
                             "channel:command=1:delay=-5", "frame:lock", "Device:absent"})
    {
        SCOPED_TRACE(word);
        EXPECT_NE(UsageError([&] { (void)CFrameScript::ReadFault(word); }).find("is none of"), std::string::npos);
    }
}

TEST(FrameOptions, RefusesCommandLinesThatCannotRun)
{
    struct Row
    {
        std::vector<std::string> arguments;
        const char* message;
    };
    // An option is not taken as the value of the one before it: --save followed by --quiet counts
    // as a missing value. A number must be the whole word, so 5x is refused.
    const Row rows[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"extra"}, "unknown option 'extra'"},
        {{"--progid"}, "--progid needs a value"},
        {{"--save", "--quiet"}, "--save needs a value"},
        {{"--read"}, "--read needs a value"},
        {{"--write"}, "--write needs a value"},
        {{"--address", "64"}, "--address takes a number from 0 to 63"},
        {{"--address", "5x"}, "--address takes a number"},
        {{"--wait-ms", "-1"}, "--wait-ms takes a number"},
        {{"--model", "TMX999"}, "unknown model 'TMX999'"},
        {{"--progid", "Other.Class"}, "--model is needed"},
        {{"--read", "x"}, "--read x: not a request"},
        {{"--write", "4", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"},
         "--write 4 ...: not a request"},
        {{"--progid", "CNV40.DTMCore", "--upload"}, "--upload is for the transmitters only"},
        {{"--script", "run.txt", "--read", "1"}, "with --script"},
        {{"--fault", "device:gone"}, "--fault 'device:gone' is none of"},
        {{"--register"}, "--register needs a value"},
        {{"--ui-seconds", "3"}, "go with --ui"},
        {{"--ui-dump"}, "go with --ui"},
        {{"--ui-screenshot", "a.png"}, "go with --ui"},
        {{"--ui", "--ui-seconds", "x"}, "--ui-seconds takes a number"},
        {{"--ui", "--ui-screenshot"}, "--ui-screenshot needs a value"},
        {{"--ui"}, "--ui on the offscreen platform needs --ui-seconds"},
    };
    // The last row needs the offscreen platform: there --ui alone is refused, while a later case
    // reads the same argument with kDefaults and accepts it.
    CFrameDefaults offscreen = kDefaults;
    offscreen.qtPlatform = "offscreen";
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.message);
        const std::string message = UsageError([&] { (void)Options(row.arguments, offscreen); });
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
    }
}

TEST(FrameOptions, TakeTheModelFromTheProgIdUnlessNamed)
{
    struct Row
    {
        std::vector<std::string> arguments;
        const char* model;
    };
    // The .1 at the end of a ProgID does not hinder the match. An unknown ProgID works once
    // --model names the model; without it the refusal table expects an error.
    const Row rows[] = {
        {{}, "TMX330"},
        {{"--progid", "TMX310.DTMCore.1"}, "TMX310"},
        {{"--progid", "CNV40FDTM.DTMCore"}, "CNV40-F"},
        {{"--progid", "CNV40.DTMCore"}, "CNV40-P"},
        {{"--progid", "Other.Class", "--model", "TMX370"}, "TMX370"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.model);
        EXPECT_EQ(Options(row.arguments).model->name, row.model);
    }
}

TEST(FrameOptions, TheUserInterfaceRegistersTheControlsUnlessTheLibrariesAreNamed)
{
    const CFrameOptions shown = Options({"--ui", "--ui-seconds", "2", "--ui-screenshot", "ui.png", "--ui-dump"});
    EXPECT_TRUE(shown.ui);
    EXPECT_EQ(shown.uiSeconds, 2u);
    EXPECT_EQ(shown.uiScreenshot, "ui.png");
    EXPECT_TRUE(shown.uiDump);
    // The order counts: the default library comes first and the control library follows it.
    EXPECT_EQ(shown.libraries, (std::vector<std::string>{"/lib/libTMX330.so", "/lib/libPrjTMX330DTM.so"}));
    EXPECT_EQ(Options({"--ui"}).uiSeconds, std::nullopt) << "until its user closes the window";
    EXPECT_EQ(Options({}).libraries, kDefaults.libraries) << "no control without --ui";
    // A named library replaces both default lists, so --ui adds nothing to it.
    EXPECT_EQ(Options({"--ui", "--register", "/a.so"}).libraries, std::vector<std::string>{"/a.so"});
    EXPECT_EQ(Words(Options({"--ui"}).Script()), Words(Options({}).Script())) << "the steps stay the default run's";
}

TEST(FrameOptions, TheStepOptionsChangeTheDefaultRun)
{
    const CFrameOptions options = Options(
        {"--read", "1", "6", "--write", "4", "00", "a b", "--upload", "--address", "5", "--save", "/tmp/x.bin"});
    const std::vector<std::string> words = Words(options.Script());
    // Gives the index of the first match, or words.size() when there is none, so a result below
    // size() means the word is present.
    const auto at = [&](const std::string& word) {
        return std::find(words.begin(), words.end(), word) - words.begin();
    };
    // The + 1 steps over bind, which leaves the words strictly between the two marks. Both marks
    // must be present, in this order, for the range to be valid.
    const std::vector<std::string> requests(words.begin() + at("bind") + 1, words.begin() + at("parameters"));
    // The two groups of --read give one step each, while --write gives a single step. The exact
    // comparison also shows that no other request stands between the marks.
    EXPECT_EQ(requests, (std::vector<std::string>{"read 1", "read 6", "write 4 00 a b", "upload"}));
    EXPECT_EQ(at("address 5") + 1, at("connect"));
    EXPECT_LT(at("save /tmp/x.bin"), static_cast<std::ptrdiff_t>(words.size()));

    const std::vector<std::string> loaded = Words(Options({"--load", "/tmp/x.bin"}).Script());
    EXPECT_EQ(loaded[1], "load /tmp/x.bin") << "the first instance loads in place of its new data set";
    EXPECT_EQ(std::count(loaded.begin(), loaded.end(), "init-new"), 0);
    // Loading makes the run one step shorter than the default.
    EXPECT_EQ(Words(CFrameScript::Default()).size(), loaded.size() + 1);

    const CFrameOptions scripted = Options({"--script", "run.txt"});
    // The caller hands over the script's text, and its steps stand in place of the whole default
    // run.
    EXPECT_EQ(Words(scripted.Script(std::string("create\nrelease\n"))),
              (std::vector<std::string>{"create", "release"}));
}

} // namespace
