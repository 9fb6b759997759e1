// CFrameOptions: the command line of dtmframe, read into the run's settings,
// and the script the run follows (the embedded default run as the step options
// change it, or a --script file's).
//
// A command line that cannot be run raises CFrameUsageError; the program then
// prints the message and kUsage and ends with exit code 2.
//
//   CFrameOptions options = CFrameOptions::Read(arguments, defaults);  // throws CFrameUsageError
//   CFrameScript script = options.Script(scriptFileText);
#pragma once

#include "host/FrameModels.h"
#include "host/FrameScript.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// What the program knows before the command line: the build tree's places.
struct CFrameDefaults
{
    std::string registry;                      // the class-registry directory
    std::vector<std::string> libraries;        // registered unless --register names others
    std::vector<std::string> controlLibraries; // registered too with --ui, unless --register names others
    std::string qtPlatform;                    // QT_QPA_PLATFORM's value, empty when unset
};

class CFrameOptions
{
public:
    static const std::string_view kUsage;

    /// The settings of `arguments` (without the program name).
    static CFrameOptions Read(const std::vector<std::string>& arguments, const CFrameDefaults& defaults);

    /// The run's script: the --script file's `scriptText` when one was named, else the
    /// default run with the step options applied.
    CFrameScript Script(const std::optional<std::string>& scriptText = std::nullopt) const;

    bool help = false;
    std::string registry;
    std::vector<std::string> libraries;
    std::string progId = "TMX330.DTMCore";
    const CFrameModel* model = nullptr; // never null after Read
    std::optional<std::uint8_t> address;
    bool fdt121 = false;
    std::vector<CFrameStepLine> requests; // --read, --write and --upload in their order
    std::string saveFile;
    std::string loadFile;
    std::string schemas;
    std::vector<CFrameFault> faults;
    std::optional<std::string> answer;
    std::uint32_t waitMs = 60000;
    std::string scriptFile;
    bool quiet = false;
    bool ui = false;                        // --ui: the user interface in a window once online
    std::optional<std::uint32_t> uiSeconds; // --ui-seconds: how long it stays open
    std::string uiScreenshot;               // --ui-screenshot FILE
    bool uiDump = false;                    // --ui-dump
};
