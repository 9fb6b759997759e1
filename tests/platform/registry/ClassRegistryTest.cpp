// The class registry directory: writing, replacing and removing a library's
// file, look-ups by CLSID and ProgID, claims of other files, and the trust rule
// for the directory and its files.
#include "platform/com/ClassRegistry.h"

#include "platform/com/Activation.h"
#include "platform/com/ErrorDescription.h"
#include "platform/com/Utf.h"
#include "platform/win32/LastError.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Two distinct classes, so a second library can either clash with the first or stay clear of it.
constexpr CLSID kClassA = MakeGuid("617CD523-CC8D-4FF6-9BA1-E1A4B96F177E");
constexpr CLSID kClassB = MakeGuid("92864FF6-851A-4DA8-991C-2744437E4D13");

// Builds a record with one class and both ProgID forms. Library(u"Alpha", kClassA, u"Alpha.Thing")
// gives the path /opt/dtm/lib/libAlpha.so, the versioned ProgID Alpha.Thing.1 and the
// version-independent Alpha.Thing.
RegistrationData Library(const char16_t* name, const CLSID& clsid, const std::u16string& progId)
{
    RegistrationData data;
    data.moduleName = name;
    data.modulePath = u"/opt/dtm/lib/lib" + std::u16string(name) + u".so";
    ClassRegistration c;
    c.clsid = clsid;
    c.name = u"Thing Class";
    c.progId = progId + u".1";
    c.versionIndependentProgId = progId;
    c.threadingModel = u"Apartment";
    data.classes.push_back(c);
    return data;
}

std::string GuidText(const GUID& guid)
{
    // 36 characters of digits and hyphens, two braces and the null make 39. The braces matter, as
    // the registry file refuses a class id without them.
    OLECHAR text[39];
    StringFromGUID2(guid, text, 39);
    return Utf16ToUtf8(text);
}

// Gives each test its own registry directory. The directory setting belongs to the whole process,
// not to the fixture, so TearDown must clear it or later tests would still look here.
class ClassRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_registry = m_dir.MakeDirectory("classes");
        SetClassRegistryDirectory(Utf8ToUtf16(m_registry));
    }
    void TearDown() override { SetClassRegistryDirectory(u""); }

    // Mirrors the registry's naming rule, one file per module: Alpha is stored in Alpha.classes.
    std::string FileOf(const std::string& module) const { return m_registry + "/" + module + ".classes"; }

    PrivateDirectory m_dir;
    std::string m_registry;
};

TEST_F(ClassRegistry, WrittenClassesAreFoundByClsidAndEitherProgId)
{
    ASSERT_EQ(WriteClassRegistration(Library(u"Alpha", kClassA, u"Alpha.Thing")), S_OK);

    RegisteredClass found;
    ASSERT_EQ(FindRegisteredClass(kClassA, found), S_OK);
    EXPECT_EQ(found.modulePath, u"/opt/dtm/lib/libAlpha.so");
    EXPECT_EQ(found.fileName, u"Alpha.classes");
    EXPECT_EQ(found.registration.progId, u"Alpha.Thing.1");

    // The versioned form, the version-independent form and a spelling in other case must all lead
    // to the same class.
    for (const char16_t* progId : {u"Alpha.Thing.1", u"Alpha.Thing", u"ALPHA.thing"})
    {
        SCOPED_TRACE(Utf16ToUtf8(progId));
        CLSID clsid{};
        EXPECT_EQ(FindProgIdClass(progId, clsid), S_OK);
        EXPECT_EQ(clsid, kClassA);
    }
    // Starts with a valid id, so the GUID_NULL check below proves that a failed look-up clears its
    // output.
    CLSID clsid = kClassA;
    EXPECT_EQ(FindProgIdClass(u"Alpha.Thing.2", clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(clsid, GUID_NULL);
    EXPECT_EQ(FindRegisteredClass(kClassB, found), REGDB_E_CLASSNOTREG);
    // The null id gets the same answer as an unknown class, not an error of its own.
    EXPECT_EQ(FindRegisteredClass(GUID_NULL, found), REGDB_E_CLASSNOTREG);
}

// The text is written by hand because a record made by Library gives both ProgIDs the same class,
// and then it could not be seen which entry decided. Here Alpha.Thing names class A but its CurVer
// leads to class B, so B wins. Beta.Thing points to Beta.Thing.9, which no entry has, so its own
// class A is used.
TEST_F(ClassRegistry, AVersionIndependentProgIdFollowsItsCurVer)
{
    // The version-independent key names an older class but its CurVer the newer one.
    const std::string text = "[library]\nName = Alpha\nPath = /opt/libAlpha.so\n"
                             "[progid Alpha.Thing]\nCLSID = " +
                             GuidText(kClassA) +
                             "\nCurVer = Alpha.Thing.2\n"
                             "[progid Alpha.Thing.2]\nCLSID = " +
                             GuidText(kClassB) +
                             "\n"
                             "[progid Beta.Thing]\nCLSID = " +
                             GuidText(kClassA) + "\nCurVer = Beta.Thing.9\n";
    m_dir.Write("classes/Alpha.classes", text);
    CLSID clsid{};
    ASSERT_EQ(FindProgIdClass(u"Alpha.Thing", clsid), S_OK);
    EXPECT_EQ(clsid, kClassB);
    ASSERT_EQ(FindProgIdClass(u"Beta.Thing", clsid), S_OK) << "a CurVer nobody has: its own class id";
    EXPECT_EQ(clsid, kClassA);
}

// Registering replaces the module's whole file instead of merging into it, so class A disappears
// when Alpha is written again with class B alone.
TEST_F(ClassRegistry, RegisteringAgainReplacesAndRemovingTwiceSucceeds)
{
    ASSERT_EQ(WriteClassRegistration(Library(u"Alpha", kClassA, u"Alpha.Thing")), S_OK);
    ASSERT_EQ(WriteClassRegistration(Library(u"Alpha", kClassB, u"Alpha.Other")), S_OK);
    RegisteredClass found;
    EXPECT_EQ(FindRegisteredClass(kClassA, found), REGDB_E_CLASSNOTREG) << "the old registration is gone";
    EXPECT_EQ(FindRegisteredClass(kClassB, found), S_OK);
    // Counts the directory entries; a temporary file left by the second write would make this 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_registry), std::filesystem::directory_iterator()), 1)
        << "one file, no temporary left";

    EXPECT_EQ(RemoveClassRegistration(u"Alpha"), S_OK);
    EXPECT_FALSE(std::filesystem::exists(FileOf("Alpha")));
    // Removing a registration that is already gone is a success, so callers can repeat it.
    EXPECT_EQ(RemoveClassRegistration(u"Alpha"), S_OK);
    EXPECT_EQ(FindRegisteredClass(kClassB, found), REGDB_E_CLASSNOTREG);
    // The module name becomes part of a file name, so one with path parts is refused: "../Alpha"
    // would point outside the registry directory.
    EXPECT_EQ(RemoveClassRegistration(u"../Alpha"), E_INVALIDARG);
}

// A class id or ProgID belongs to the first file that claims it. The refused write must name the
// kind of claim and the owning file, create no file of its own and leave the owner's file
// unchanged.
TEST_F(ClassRegistry, ClaimsOfAnotherLibraryAreRefusedNamingIt)
{
    ASSERT_EQ(WriteClassRegistration(Library(u"Alpha", kClassA, u"Alpha.Thing")), S_OK);
    const std::string before = ReadFile(FileOf("Alpha"));
    struct Case
    {
        const char* name;
        RegistrationData data;
        const char16_t* claim;
    };
    // The second case uses class B, so its ProgID, equal but for case, is the sole clash.
    const Case cases[] = {
        {"same CLSID", Library(u"Beta", kClassA, u"Beta.Thing"), u"CLSID"},
        {"same ProgID in other case", Library(u"Beta", kClassB, u"alpha.THING"), u"ProgID"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        (void)TakeErrorDescription();
        // Any older description was taken just before, so the text read next stems from this call.
        EXPECT_EQ(WriteClassRegistration(c.data), SELFREG_E_CLASS);
        const std::u16string description = TakeErrorDescription();
        EXPECT_NE(description.find(c.claim), std::u16string::npos) << Utf16ToUtf8(description);
        EXPECT_NE(description.find(u"Alpha.classes"), std::u16string::npos) << Utf16ToUtf8(description);
        EXPECT_FALSE(std::filesystem::exists(FileOf("Beta")));
    }
    EXPECT_EQ(ReadFile(FileOf("Alpha")), before);
}

// The text for Beta is valid by itself, so the first three cases fail through the file's mode or
// type and the last through the appended section. A bad file counts for nothing at all, yet must
// not disturb Alpha's.
TEST_F(ClassRegistry, UntrustedOrDamagedFilesAreSkippedWhole)
{
    ASSERT_EQ(WriteClassRegistration(Library(u"Alpha", kClassA, u"Alpha.Thing")), S_OK);
    const std::string beta = FormatClassRegistryFile(Library(u"Beta", kClassB, u"Beta.Thing"));
    struct Case
    {
        const char* name;
        void (*make)(const PrivateDirectory& dir, const std::string& text);
        const char16_t* reason;
    };
    // Mode 0664 adds the write bit for the group (0020), 0646 the one for others (0002); either
    // alone is enough for refusal.
    const Case cases[] = {
        {"group-writable file",
         [](const PrivateDirectory& dir, const std::string& text) { dir.Write("classes/Beta.classes", text, 0664); },
         u"writable"},
        {"world-writable file",
         [](const PrivateDirectory& dir, const std::string& text) { dir.Write("classes/Beta.classes", text, 0646); },
         u"writable"},
        {"symbolic link",
         [](const PrivateDirectory& dir, const std::string& text) {
             std::filesystem::create_symlink(dir.Write("elsewhere.classes", text), dir.Path("classes/Beta.classes"));
         },
         u"symbolic link"},
        {"malformed file",
         [](const PrivateDirectory& dir, const std::string& text) {
             dir.Write("classes/Beta.classes", text + "[unknown]\n");
         },
         u"malformed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the previous case's entry, since create_symlink fails when the name exists. For a
        // link this removes the link, not its target; on the first pass there is nothing to
        // remove, which is no error.
        std::filesystem::remove(FileOf("Beta"));
        c.make(m_dir, beta);
        RegisteredClass found;
        CLSID clsid{};
        EXPECT_EQ(FindRegisteredClass(kClassB, found), REGDB_E_CLASSNOTREG);
        EXPECT_EQ(FindProgIdClass(u"Beta.Thing", clsid), CO_E_CLASSSTRING);
        EXPECT_EQ(FindRegisteredClass(kClassA, found), S_OK) << "other files still count";
        std::vector<ClassRegistryEntry> entries;
        ASSERT_EQ(ListClassRegistry(entries), S_OK);
        // Unlike the look-ups, the listing keeps a bad file and says why it does not count. Alpha
        // comes first, so Beta is entry 1; the check is fatal because that entry is indexed next.
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[1].fileName, u"Beta.classes");
        EXPECT_TRUE(FAILED(entries[1].status));
        EXPECT_NE(entries[1].problem.find(c.reason), std::u16string::npos) << Utf16ToUtf8(entries[1].problem);
    }
}

// A directory that others can write to blocks every operation, whatever the files in it look like,
// since write permission on a directory is enough to replace its files.
TEST_F(ClassRegistry, AnUntrustedDirectoryIsNeitherReadNorWritten)
{
    ASSERT_EQ(WriteClassRegistration(Library(u"Alpha", kClassA, u"Alpha.Thing")), S_OK);
    // 0775 lets the group write, 0757 everyone else. The trace prints the mode in decimal, so they
    // appear as 509 and 495.
    for (mode_t mode : {0775, 0757})
    {
        SCOPED_TRACE(mode);
        ::chmod(m_registry.c_str(), mode);
        RegisteredClass found;
        CLSID clsid{};
        // Differs from REGDB_E_CLASSNOTREG, so a caller can tell a refused directory from a class
        // that is not registered.
        EXPECT_EQ(FindRegisteredClass(kClassA, found), E_ACCESSDENIED);
        EXPECT_EQ(FindProgIdClass(u"Alpha.Thing", clsid), E_ACCESSDENIED);
        EXPECT_EQ(WriteClassRegistration(Library(u"Beta", kClassB, u"Beta.Thing")), E_ACCESSDENIED);
        EXPECT_NE(TakeErrorDescription().find(u"writable"), std::u16string::npos);
        EXPECT_EQ(RemoveClassRegistration(u"Alpha"), E_ACCESSDENIED);
    }
    ::chmod(m_registry.c_str(), 0755);
    EXPECT_TRUE(std::filesystem::exists(FileOf("Alpha")));

    // For reading, an absent directory is just an empty registry. Writing reports the absent path
    // instead of creating it.
    SetClassRegistryDirectory(Utf8ToUtf16(m_dir.Path("missing")));
    RegisteredClass found;
    EXPECT_EQ(FindRegisteredClass(kClassA, found), REGDB_E_CLASSNOTREG) << "a missing registry has no classes";
    EXPECT_EQ(WriteClassRegistration(Library(u"Beta", kClassB, u"Beta.Thing")),
              HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
}

// Uses no fixture, because its SetUp would name a directory and hide the environment. The order
// tested is: named directory, DTM_CLASS_REGISTRY, then a fixed subdirectory of XDG_DATA_HOME.
TEST(ClassRegistryDirectory, NamedDirectoryThenEnvironmentThenDataHome)
{
    SetClassRegistryDirectory(u"");
    const char* savedRegistry = std::getenv("DTM_CLASS_REGISTRY");
    const char* savedDataHome = std::getenv("XDG_DATA_HOME");
    // Copied at once, because the changes to the environment below may invalidate the pointers
    // from getenv. Afterwards the pointers are only tested for null.
    const std::string keptRegistry = savedRegistry ? savedRegistry : "";
    const std::string keptDataHome = savedDataHome ? savedDataHome : "";

    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    ::unsetenv("DTM_CLASS_REGISTRY");
    // The data home gets "/dtm/classes" appended, while DTM_CLASS_REGISTRY is used exactly as
    // given.
    EXPECT_EQ(GetClassRegistryDirectory(), u"/data/home/dtm/classes");
    ::setenv("DTM_CLASS_REGISTRY", "/etc/dtm/classes", 1);
    EXPECT_EQ(GetClassRegistryDirectory(), u"/etc/dtm/classes");
    SetClassRegistryDirectory(u"/srv/classes");
    EXPECT_EQ(GetClassRegistryDirectory(), u"/srv/classes");
    SetClassRegistryDirectory(u"");
    // Clearing the named directory brings the environment's value back.
    EXPECT_EQ(GetClassRegistryDirectory(), u"/etc/dtm/classes");

    // The null test keeps "not set" apart from "set to nothing", which the copied strings cannot
    // do. The checks above are not fatal, so a failed one does not skip this restoring.
    if (savedRegistry)
        ::setenv("DTM_CLASS_REGISTRY", keptRegistry.c_str(), 1);
    else
        ::unsetenv("DTM_CLASS_REGISTRY");
    if (savedDataHome)
        ::setenv("XDG_DATA_HOME", keptDataHome.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

} // namespace
