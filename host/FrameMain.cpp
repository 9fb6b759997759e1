// dtmframe: the command-line stand-in frame. It registers the business-object
// libraries, then runs the default run (or a --script file) against a
// simulated device and prints every call, event and update; see
// FrameOptions.h for the command line and FrameScript.h for the steps. With --ui
// the main thread is the frame's apartment and shows the user interface
// (FrameRunner.h).
#include "host/FrameOptions.h"
#include "host/FramePrinter.h"
#include "host/FrameRunner.h"

#include "platform/dtmreg/RegistrationTool.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace {

std::vector<std::string> SplitPaths(std::string_view list)
{
    std::vector<std::string> paths;
    size_t start = 0;
    while (start <= list.size())
    {
        const size_t end = std::min(list.find(':', start), list.size());
        if (end > start)
            paths.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

/// The text of the --script file; CFrameUsageError when it cannot be read.
std::string ReadScriptFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw CFrameUsageError("cannot read the script " + path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const char* qtPlatform = std::getenv("QT_QPA_PLATFORM");
    const CFrameDefaults defaults{.registry = DTM_FRAME_REGISTRY,
                                  .libraries = SplitPaths(DTM_FRAME_LIBRARIES),
                                  .controlLibraries = SplitPaths(DTM_FRAME_CONTROLS),
                                  .qtPlatform = qtPlatform ? qtPlatform : ""};
    CFrameOptions options;
    CFrameScript script;
    try
    {
        options = CFrameOptions::Read(arguments, defaults);
        if (options.help)
        {
            std::cout << CFrameOptions::kUsage;
            return 0;
        }
        std::optional<std::string> scriptText;
        if (!options.scriptFile.empty())
            scriptText = ReadScriptFile(options.scriptFile);
        script = options.Script(scriptText);
    }
    catch (const CFrameUsageError& error)
    {
        std::cerr << "dtmframe: " << error.what() << "\n" << CFrameOptions::kUsage;
        return 2;
    }

    CFramePrinter print(std::cout, options.quiet);
    // Registered as dtmreg registers, into the run's own class registry.
    std::vector<std::string> registration{"register", "--registry", options.registry};
    registration.insert(registration.end(), options.libraries.begin(), options.libraries.end());
    std::ostringstream registered;
    std::ostringstream refused;
    const int status = CRegistrationTool().Run(registration, registered, refused);
    std::string line;
    for (std::istringstream lines(registered.str()); std::getline(lines, line);)
        print.Plain(line);
    for (std::istringstream lines(refused.str()); std::getline(lines, line);)
        print.Note(line, false);
    if (status != 0)
    {
        print.Summary(0, 1);
        return 1;
    }
    return CFrameRunner(options, print).Run(script);
}
