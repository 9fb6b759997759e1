// Qt is a dependency of the user-interface libraries only: the platform library,
// the components and the headless control tests load no Qt library, directly or
// through what they load; the Qt mirror and the five control libraries do.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

/// What the dynamic loader resolves for `file`, one library per line (ldd).
std::string LoadedLibraries(const std::string& file)
{
    std::string command = "ldd '" + file + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    if (!pipe)
        return output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe.get()))
        output += buffer;
    return output;
}

TEST(QtDependencyTest, OnlyTheUserInterfaceLibrariesNeedQt)
{
    struct Row
    {
        const char* name;
        const char* file;
        bool needsQt;
    };
    const Row rows[] = {
        {"libdtmplatform.so", DTM_PLATFORM_FILE, false},
        {"a component library", DTM_COMPONENT_FILE, false},
        {"the headless transmitter control tests", DTM_HEADLESS_TEST_FILE, false},
        {"libdtmuiqt.so", DTM_UIQT_FILE, true},
        {"libPrjTMX330DTM.so", DTM_PRJTMX330DTM_FILE, true},
        {"libPrjTMX370DTM.so", DTM_PRJTMX370DTM_FILE, true},
        {"libTMX310DTM.so", DTM_TMX310DTM_FILE, true},
        {"libPrjCNV40DTM.so", DTM_PRJCNV40DTM_FILE, true},
        {"libPrjCNV40FDTM.so", DTM_PRJCNV40FDTM_FILE, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string libraries = LoadedLibraries(row.file);
        ASSERT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
        EXPECT_EQ(libraries.find("libQt6") != std::string::npos, row.needsQt) << libraries;
    }
}

} // namespace
