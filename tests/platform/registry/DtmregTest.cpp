// The dtmreg tool: registering and unregistering copies of the test libraries,
// what a library's registration holds, replacing a registration, refusing
// claims and unsafe files; and what the component libraries export.
#include "platform/com/Activation.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/ClassRegistryFile.h"
#include "platform/com/Utf.h"
#include "platform/fdt/FdtInterfaceIds.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/platform/registry/fixture/RegTestInterfaces.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

// Runs the dtmreg tool as a separate process on a private directory, then checks the result from
// the test process by reading the registry files and creating objects. SetUp points this process's
// class registry at the directory that Run passes as --registry, so both sides work on the same
// files. Each test registers what it needs, because the registry starts without any registration.
// TearDown frees unused libraries while their files still exist; the directory goes when the
// fixture is destroyed. The export test at the end needs no registry and reads the symbol tables
// of the built libraries.
class Dtmreg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_libraryA = m_dir.Copy(REGTEST_A_PATH, "lib/libRegTestA.so");
        m_libraryB = m_dir.Copy(REGTEST_B_PATH, "lib/libRegTestB.so");
        // Only the path is built here. The directory does not exist until dtmreg or a test's own
        // Write creates it.
        m_registry = m_dir.Path("registry/classes");
        SetClassRegistryDirectory(Utf8ToUtf16(m_registry));
    }
    void TearDown() override
    {
        // Objects made by Create are released by now, so their libraries can be unloaded and the
        // next test does not find them still in the process.
        CoFreeUnusedLibraries();
        SetClassRegistryDirectory(u"");
    }

    // Builds the arguments in the order command, --registry, libraries. All libraries go to one
    // run of the tool, so the status covers them together.
    CommandResult Run(const std::string& command, const std::vector<std::string>& libraries) const
    {
        std::vector<std::string> arguments = {command, "--registry", m_registry};
        arguments.insert(arguments.end(), libraries.begin(), libraries.end());
        return RunDtmreg(arguments);
    }
    // The name comes from the module name and not from the library's file name: libRegTestA.so is
    // registered in RegTestA.classes.
    std::string FileOf(const std::string& module) const { return m_registry + "/" + module + ".classes"; }

    // Gives back only the result: the counter is released on return, so a successful call leaves
    // the library loaded but no object in it.
    static HRESULT Create(const CLSID& clsid)
    {
        IRegTestCounterPtr counter;
        return counter.CreateInstance(clsid);
    }

    PrivateDirectory m_dir;
    std::string m_libraryA;
    std::string m_libraryB;
    std::string m_registry;
};

TEST_F(Dtmreg, RegistersAndUnregistersEachLibraryOnItsOwn)
{
    CommandResult registered = Run("register", {m_libraryA, m_libraryB});
    ASSERT_EQ(registered.status, 0) << registered.output;
    EXPECT_NE(registered.output.find("0x00000000"), std::string::npos) << registered.output;
    // The word struct is required, because the function stat hides the type of the same name.
    struct stat status
    {};
    ASSERT_EQ(::stat(m_registry.c_str(), &status), 0);
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits,
    // so an extra special bit would fail the comparison too.
    EXPECT_EQ(status.st_mode & 07777, 0755u) << "dtmreg creates the registry directory";
    EXPECT_NE(ReadFile(FileOf("RegTestA")).find("Path = " + m_libraryA), std::string::npos);

    CommandResult unregistered = Run("unregister", {m_libraryA});
    ASSERT_EQ(unregistered.status, 0) << unregistered.output;
    EXPECT_FALSE(std::filesystem::exists(FileOf("RegTestA")));
    // Creating B while A is refused shows that removing one library's file leaves the other's
    // registration working.
    EXPECT_EQ(Create(CLSID_RegTestCounterB), S_OK);
    EXPECT_EQ(Create(CLSID_RegTestCounterA), REGDB_E_CLASSNOTREG);
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"RegTestB.Counter", &clsid), S_OK);

    // The file is already gone at this point, so this run finds nothing to remove and must still
    // exit with 0.
    unregistered = Run("unregister", {m_libraryA});
    EXPECT_EQ(unregistered.status, 0) << "unregistering twice succeeds: " << unregistered.output;

    CommandResult listed = RunDtmreg({"list", "--registry", m_registry});
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(listed.output.find("RegTestB.classes: " + m_libraryB), std::string::npos) << listed.output;
    EXPECT_EQ(listed.output.find("RegTestA.classes"), std::string::npos) << listed.output;
}

TEST_F(Dtmreg, TheFileHoldsWhatTheLibraryAndItsClassesRegister)
{
    // Named through a symbolic link: the file names the library's canonical path.
    const std::string linked = m_dir.Path("linked.so");
    std::filesystem::create_symlink(m_libraryA, linked);
    CommandResult registered = Run("register", {linked});
    ASSERT_EQ(registered.status, 0) << registered.output;

    ClassRegistryFile file;
    std::string problem;
    // Parsing the file lets the checks below compare single fields without depending on the layout
    // of the text.
    ASSERT_TRUE(ParseClassRegistryFile(ReadFile(FileOf("RegTestA")), file, problem)) << problem;
    // Refers into file, which therefore has to stay alive and unchanged during the checks.
    const RegistrationData& data = file.data;
    EXPECT_EQ(data.moduleName, u"RegTestA");
    EXPECT_EQ(Utf16ToUtf8(data.modulePath), m_libraryA);
    EXPECT_EQ(data.appId, APPID_RegTestA);
    EXPECT_EQ(data.appIdName, u"RegTestA");
    EXPECT_EQ(data.appIdModuleKey, u"RegTestA.DLL");
    ASSERT_EQ(data.typeLibraries.size(), 1u);
    EXPECT_EQ(data.typeLibraries[0].libId, LIBID_RegTestA);
    EXPECT_EQ(data.typeLibraries[0].name, u"RegTestALib");
    EXPECT_EQ(data.typeLibraries[0].helpString, u"RegTestA 1.0 Type Library");
    EXPECT_EQ(data.typeLibraries[0].locale, 1033u);

    // Fatal on purpose, since the lines below index into classes and would read past the end of a
    // shorter list.
    ASSERT_EQ(data.classes.size(), 3u) << "one section per class of the object map";
    const ClassRegistration& counter = data.classes[0];
    EXPECT_EQ(counter.clsid, CLSID_RegTestCounterA);
    EXPECT_EQ(counter.name, u"Counter Class");
    EXPECT_EQ(counter.progId, u"RegTestA.Counter.1");
    EXPECT_EQ(counter.versionIndependentProgId, u"RegTestA.Counter");
    EXPECT_EQ(counter.threadingModel, u"Apartment");
    EXPECT_TRUE(counter.programmable);
    EXPECT_EQ(counter.appId, APPID_RegTestA) << "a class gets the library's AppID";
    EXPECT_EQ(counter.typeLibId, LIBID_RegTestA) << "and its type library";
    // Vectors compare element by element, so the order of the categories matters as well as their
    // presence.
    EXPECT_EQ(counter.implementedCategories, (std::vector<CATID>{CATID_FdtDtmFirst, CATID_FdtDtmSecond}));
    EXPECT_TRUE(data.classes[1].implementedCategories.empty()) << "a class without category map has none";

    // Both sections stem from the counter class, which has a versioned and a version-independent
    // ProgID. The one at index 1 is version-independent, and its curVer leads to the versioned
    // one.
    ASSERT_EQ(file.progIds.size(), 2u) << "classes without ProgIDs give no ProgID sections";
    EXPECT_EQ(file.progIds[1].progId, u"RegTestA.Counter");
    EXPECT_EQ(file.progIds[1].curVer, u"RegTestA.Counter.1");
}

TEST_F(Dtmreg, RegisteringAgainReplacesTheLibrarysOwnFile)
{
    ASSERT_EQ(Run("register", {m_libraryA}).status, 0);
    // The same library under another directory: the module name stays RegTestA, so the second
    // registration lands in the same file and must replace the path in it.
    const std::string moved = m_dir.Copy(REGTEST_A_PATH, "other/libRegTestA.so");
    CommandResult again = Run("register", {moved});
    ASSERT_EQ(again.status, 0) << again.output;
    const std::string text = ReadFile(FileOf("RegTestA"));
    EXPECT_NE(text.find("Path = " + moved), std::string::npos) << text;
    EXPECT_EQ(text.find("Path = " + m_libraryA), std::string::npos) << text;

    // Has to come before the two load checks, because creating the object is what loads the
    // library. It stays mapped until TearDown frees it.
    EXPECT_EQ(Create(CLSID_RegTestCounterA), S_OK);
    EXPECT_TRUE(IsLibraryLoaded(moved));
    EXPECT_FALSE(IsLibraryLoaded(m_libraryA));
}

TEST_F(Dtmreg, RefusesClaimsAndUnsafeFilesWithAReason)
{
    // Another library's file already claims B's version-independent ProgID.
    ASSERT_EQ(Run("register", {m_libraryA}).status, 0);
    // Written by hand, without the tool. The ProgID is in capitals while the library uses
    // RegTestB.Counter, so the claim is found only if case is ignored.
    m_dir.Write("registry/classes/Squatter.classes",
                "[library]\nName = Squatter\nPath = /opt/libSquatter.so\n"
                "[progid REGTESTB.COUNTER]\nCLSID = {0B7E1C52-5A43-4F0E-9C61-2D8A4E3B7F20}\n");
    // 0775 differs from the default 0755 only in the group's write bit, which is the reason for
    // refusal that the second case expects.
    const std::string unsafe = m_dir.Copy(REGTEST_B_PATH, "unsafe/libRegTestB.so", 0775);
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        const char* hresult;
        const char* reason;
    };
    // The Squatter claim stands during all cases. The group-writable copy of B is still expected
    // to report 0x80070005 and not the claim's 0x80040201. With no library named there is no
    // HRESULT to print, so both columns look for the usage text.
    const Case cases[] = {
        {"a ProgID another file claims",
         {"register", "--registry", m_registry, m_libraryB},
         "0x80040201",
         "Squatter.classes"},
        {"a group-writable library", {"register", "--registry", m_registry, unsafe}, "0x80070005", "writable"},
        {"a missing library",
         {"register", "--registry", m_registry, m_dir.Path("lib/libNone.so")},
         "0x800401F9",
         "libNone.so"},
        {"no library named", {"register", "--registry", m_registry}, "usage", "usage"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CommandResult refused = RunDtmreg(c.arguments);
        EXPECT_NE(refused.status, 0);
        EXPECT_NE(refused.output.find(c.hresult), std::string::npos) << refused.output;
        EXPECT_NE(refused.output.find(c.reason), std::string::npos) << refused.output;
        // A refusal must leave no file behind; one written by an earlier case would also fail the
        // cases after it.
        EXPECT_FALSE(std::filesystem::exists(FileOf("RegTestB")));
        EXPECT_FALSE(IsLibraryLoaded(unsafe));
    }
    EXPECT_EQ(Create(CLSID_RegTestCounterA), S_OK) << "the earlier registration is untouched";
}

TEST(ComponentExports, OnlyEntryPointsAndTheExceptionInterface)
{
    for (const char* path : {REGTEST_A_PATH, REGTEST_B_PATH})
        ExpectComponentExports(path);
    const std::set<std::string> symbols = DefinedDynamicSymbols(REGTEST_A_PATH);
    // This is the mangled name of the type information for IBaseExceptionAdapter, where 21 is the
    // length of that name. ExpectComponentExports permits such symbols but does not demand them,
    // so their presence is checked here.
    EXPECT_EQ(symbols.count("_ZTI21IBaseExceptionAdapter"), 1u) << "the exception interface stays visible";
}

} // namespace
