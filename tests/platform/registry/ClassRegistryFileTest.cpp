// The registry file text: what is written reads back the same, and a damaged
// file is read as nothing.
#include "platform/com/ClassRegistryFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Given without braces here, while the file text wants them: the damaged cases below include an
// unbraced class id that must be refused.
constexpr CLSID kClass = MakeGuid("92864FF6-851A-4DA8-991C-2744437E4D13");
constexpr GUID kAppId = MakeGuid("5CDA405E-B884-43EB-A73C-C737C2E724AB");
constexpr GUID kLibId = MakeGuid("9DDDE4FE-36C0-410C-87EC-5E4E7A1A2729");
constexpr CATID kCategory = MakeGuid("036D1490-387B-11D4-86E1-00E0987270B9");

// A complete record that passes CheckRegistrationData. It is returned by value, so a test can
// spoil its own copy without touching the next one. The round trip test repeats many of these
// values as literals; change both together.
RegistrationData ModelData()
{
    RegistrationData data;
    data.moduleName = u"TMX330";
    data.modulePath = u"/opt/dtm/lib/libTMX330.so";
    data.appId = kAppId;
    data.appIdName = u"TMX330";
    data.appIdModuleKey = u"TMX330.DLL";
    ClassRegistration c;
    c.clsid = kClass;
    c.name = u"DTMCore Class";
    c.progId = u"TMX330.DTMCore.1";
    c.versionIndependentProgId = u"TMX330.DTMCore";
    c.threadingModel = u"Apartment";
    c.appId = kAppId;
    c.typeLibId = kLibId;
    // Two categories, so that a reader keeping just the first or last one, or changing their
    // order, is noticed.
    c.implementedCategories = {kCategory, MakeGuid("036D1491-387B-11D4-86E1-00E0987270B9")};
    data.classes.push_back(c);
    // Filled by position: id, name, help string, major version, minor version, locale. Swapping
    // the two version numbers would still compile.
    data.typeLibraries.push_back({kLibId, u"TMX330Lib", u"TMX330 1.0 Type Library", 1, 20100, 1033});
    return data;
}

// Checks the record, formats it as text, parses that text into an empty file object and compares
// field by field.
TEST(ClassRegistryFile, WrittenDataReadsBackWithItsProgIds)
{
    const RegistrationData data = ModelData();
    // An empty string means the record is accepted. A refused one would make the rest of the round
    // trip meaningless, hence the fatal check.
    ASSERT_EQ(CheckRegistrationData(data), "");
    const std::string text = FormatClassRegistryFile(data);

    ClassRegistryFile file;
    std::string problem;
    ASSERT_TRUE(ParseClassRegistryFile(text, file, problem)) << problem << "\n" << text;
    EXPECT_EQ(file.data.moduleName, data.moduleName);
    EXPECT_EQ(file.data.modulePath, data.modulePath);
    EXPECT_EQ(file.data.appId, kAppId);
    EXPECT_EQ(file.data.appIdName, u"TMX330");
    EXPECT_EQ(file.data.appIdModuleKey, u"TMX330.DLL");
    // Fatal, because the next line indexes the first element.
    ASSERT_EQ(file.data.classes.size(), 1u);
    const ClassRegistration& c = file.data.classes[0];
    EXPECT_EQ(c.clsid, kClass);
    EXPECT_EQ(c.name, u"DTMCore Class");
    EXPECT_EQ(c.progId, u"TMX330.DTMCore.1");
    EXPECT_EQ(c.versionIndependentProgId, u"TMX330.DTMCore");
    EXPECT_EQ(c.threadingModel, u"Apartment");
    // ModelData never sets this field, so the check covers the default as it comes through the
    // text.
    EXPECT_TRUE(c.programmable);
    EXPECT_EQ(c.appId, kAppId);
    EXPECT_EQ(c.typeLibId, kLibId);
    EXPECT_EQ(c.implementedCategories, data.classes[0].implementedCategories);
    ASSERT_EQ(file.data.typeLibraries.size(), 1u);
    EXPECT_EQ(file.data.typeLibraries[0].name, u"TMX330Lib");
    EXPECT_EQ(file.data.typeLibraries[0].helpString, u"TMX330 1.0 Type Library");
    EXPECT_EQ(file.data.typeLibraries[0].majorVersion, 1);
    EXPECT_EQ(file.data.typeLibraries[0].minorVersion, 20100);
    EXPECT_EQ(file.data.typeLibraries[0].locale, 1033u);

    // The record holds no ProgID list of its own; these two entries stem from the class's
    // versioned and version-independent ProgIDs, in that order. The versioned one has no CurVer,
    // while the other names the versioned one as its CurVer.
    ASSERT_EQ(file.progIds.size(), 2u);
    EXPECT_EQ(file.progIds[0].progId, u"TMX330.DTMCore.1");
    EXPECT_EQ(file.progIds[0].clsid, kClass);
    EXPECT_EQ(file.progIds[0].curVer, u"");
    EXPECT_EQ(file.progIds[1].progId, u"TMX330.DTMCore");
    EXPECT_EQ(file.progIds[1].clsid, kClass);
    EXPECT_EQ(file.progIds[1].curVer, u"TMX330.DTMCore.1");
}

// Most cases put one broken piece behind a valid library section, so the refusal comes from that
// piece. A failed parse must also leave no partial data, even when the library section before the
// damage was readable.
TEST(ClassRegistryFile, DamagedFilesAreReadAsNothing)
{
    const std::string library = "[library]\nName = X\nPath = /x/libX.so\n";
    const std::string clsid = "{92864FF6-851A-4DA8-991C-2744437E4D13}";
    struct Case
    {
        const char* name;
        std::string text;
    };
    // Some limits by example: LCID 4294967296 is 2 to the power 32, one more than 32 unsigned bits
    // hold; "Version = 1" lacks the minor part; A.B and a.b count as one ProgID because case is
    // ignored.
    const Case cases[] = {
        {"no library section", "[class " + clsid + "]\nName = A\n"},
        {"library without path", "[library]\nName = X\n"},
        {"library without name", "[library]\nPath = /x/libX.so\n"},
        {"unknown section", library + "[server]\nName = A\n"},
        {"unknown key", library + "[class " + clsid + "]\nInprocServer64 = /y\n"},
        {"repeated key", library + "[class " + clsid + "]\nName = A\nName = B\n"},
        {"repeated class", library + "[class " + clsid + "]\n[class " + clsid + "]\n"},
        {"ProgID repeated in other case",
         library + "[progid A.B]\nCLSID = " + clsid + "\n[progid a.b]\nCLSID = " + clsid + "\n"},
        {"unbraced class id", library + "[class 92864FF6-851A-4DA8-991C-2744437E4D13]\n"},
        {"malformed GUID value", library + "[class " + clsid + "]\nTypeLib = {1234}\n"},
        {"ProgID without class", library + "[progid A.B]\nName = A\n"},
        {"bad version", library + "[typelib " + clsid + "]\nVersion = 1\n"},
        {"number too large", library + "[typelib " + clsid + "]\nLCID = 4294967296\n"},
        {"line without equals sign", library + "Path\n"},
        {"value outside a section", "Name = X\n" + library},
        {"header without bracket", library + "[class " + clsid + "\n"},
        {"programmable not 0 or 1", library + "[class " + clsid + "]\nProgrammable = yes\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClassRegistryFile file;
        // Filled beforehand so that the emptiness check below proves the parser cleared the
        // output; a fresh object would be empty in any case.
        file.data.moduleName = u"stale";
        std::string problem;
        EXPECT_FALSE(ParseClassRegistryFile(c.text, file, problem));
        EXPECT_FALSE(problem.empty());
        EXPECT_TRUE(file.data.moduleName.empty() && file.data.classes.empty() && file.progIds.empty());
    }

    // The counterpart to the refusals: a parser that turned everything down would pass the loop
    // above but fail here.
    ClassRegistryFile file;
    std::string problem;
    EXPECT_TRUE(
        ParseClassRegistryFile("# comment\r\n; note\r\n\r\n  [library]  \r\n name=X \r\nPATH = /x\r\n", file, problem))
        << "comments, CR LF, blanks and key case are accepted: " << problem;
}

// Each case changes one thing in a record that is otherwise accepted, so the non-empty answer must
// come from that change.
TEST(ClassRegistryFile, DataThatCannotBeWrittenIsRefused)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*change)(RegistrationData&);
    };
    // The file holds one value per line, so the name with a line break would continue as a
    // separate "Path = /evil" line. The last case repeats TMX330.DTMCore.1 in lower case, which is
    // the same ProgID.
    const Case cases[] = {
        {"empty module name", [](RegistrationData& d) { d.moduleName.clear(); }},
        {"module name with a slash", [](RegistrationData& d) { d.moduleName = u"../TMX330"; }},
        {"module name starting with a dot", [](RegistrationData& d) { d.moduleName = u".TMX330"; }},
        {"relative library path", [](RegistrationData& d) { d.modulePath = u"libTMX330.so"; }},
        {"null class id", [](RegistrationData& d) { d.classes[0].clsid = GUID_NULL; }},
        {"line break in a class name", [](RegistrationData& d) { d.classes[0].name = u"DTMCore\nPath = /evil"; }},
        {"blank in a ProgID", [](RegistrationData& d) { d.classes[0].progId = u"TMX330 DTMCore"; }},
        {"one ProgID twice", [](RegistrationData& d) { d.classes[0].versionIndependentProgId = u"tmx330.dtmcore.1"; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RegistrationData data = ModelData();
        c.change(data);
        EXPECT_NE(CheckRegistrationData(data), "");
    }
}

} // namespace
