// The two converter control libraries as a frame meets them: registered by
// dtmreg in a temporary registry with their type libraries 1.0 and 3.0, created
// by ProgID, answering IUiFormAccess and bound to the kit's business object
// under the converters' registration text.
#include "tests/platform/registry/RegistryTestSupport.h"

#include "ui/converter/ConverterProfile.h"

#include "tests/ui/common/TextTrace.h"

#include "host/FrameThread.h"
#include "host/StandInBusinessObject.h"

#include "platform/com/Activation.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ClassRegistryFile.h"
#include "platform/com/Utf.h"
#include "platform/fdt/FdtControlInterfaces.h"
#include "platform/ui/Form.h"
#include "platform/ui/UiFormAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The profile is held by reference, so it must outlive the entry. The static profiles of the two
// builds do.
struct Library
{
    const ConverterProfile& profile;
    const char* built; // the library's path in the build tree
};

TEST(ConverterRegistrationTest, BothLibrariesRegisterTheirControlWhichBindsUnderTheConvertersText)
{
    const Library libraries[] = {
        {PrjCNV40DTM::kProfile, PRJCNV40DTM_PATH},
        {PrjCNV40FDTM::kProfile, PRJCNV40FDTM_PATH},
    };
    PrivateDirectory dir;
    const std::string registry = dir.Path("registry/classes");
    // One dtmreg call registers both libraries, so the test also shows that the second
    // registration leaves the first intact.
    std::vector<std::string> arguments = {"register", "--registry", registry};
    std::vector<std::string> copies;
    for (const Library& library : libraries)
    {
        ExpectComponentExports(library.built);
        // Each copy goes into a folder named after its deliverable. The copies, not the built
        // files, are registered and loaded, and their paths are kept for the unload check at the
        // end.
        const std::string folder = Utf16ToUtf8(library.profile.deliverable);
        copies.push_back(
            dir.Copy(library.built, folder + "/" + std::filesystem::path(library.built).filename().string()));
        arguments.push_back(copies.back());
    }
    const CommandResult registered = RunDtmreg(arguments);
    ASSERT_EQ(registered.status, 0) << registered.output;
    // From here on class lookups go to the temporary registry, so this has to come before the
    // first CLSIDFromProgID.
    SetClassRegistryDirectory(Utf8ToUtf16(registry));

    CFrameThread frame;
    for (const Library& library : libraries)
    {
        const ConverterProfile& profile = library.profile;
        SCOPED_TRACE(Narrow(profile.deliverable));
        ClassRegistryFile file;
        std::string problem;
        ASSERT_TRUE(ParseClassRegistryFile(ReadFile(registry + "/" + Utf16ToUtf8(profile.deliverable) + ".classes"),
                                           file, problem))
            << problem;
        // The size is asserted first because the next lines use element 0. Exactly one class and
        // one type library are expected in each library's own .classes file.
        ASSERT_EQ(file.data.classes.size(), 1u);
        EXPECT_EQ(file.data.classes[0].clsid, profile.classId);
        EXPECT_EQ(file.data.classes[0].versionIndependentProgId, profile.progId);
        EXPECT_EQ(file.data.classes[0].threadingModel, u"Apartment");
        ASSERT_EQ(file.data.typeLibraries.size(), 1u);
        EXPECT_EQ(file.data.typeLibraries[0].name, profile.deliverable);
        EXPECT_EQ(file.data.typeLibraries[0].majorVersion, profile.typeLibMajor);
        EXPECT_EQ(file.data.typeLibraries[0].minorVersion, 0);

        auto dtm = CStandInBusinessObject::Create(frame);
        // The class is registered as Apartment, so its object belongs to the thread that created
        // it. Creation, form access and Init therefore share one call on the frame's thread, and
        // the smart pointers release the object there when the lambda ends. An ASSERT in here
        // leaves just the lambda; the test goes on behind it.
        frame.Invoke([&] {
            CLSID clsid{};
            ASSERT_EQ(CLSIDFromProgID(std::u16string(profile.progId).c_str(), &clsid), S_OK);
            IDtmActiveXControlPtr created;
            ASSERT_EQ(created.CreateInstance(clsid), S_OK);
            IUiFormAccessPtr access(created);
            ASSERT_NE(access, nullptr);
            ui::Form* form = nullptr;
            EXPECT_EQ(access->GetForm(&form), S_OK);
            VARIANT_BOOL bound = VARIANT_FALSE;
            EXPECT_EQ(created->Init(_bstr_t(u"ui-3").GetBSTR(), nullptr, dtm->GetUnknown(), &bound), S_OK);
            EXPECT_EQ(bound, VARIANT_TRUE);
        });
        const std::vector<CCall> registrations = dtm->Log().Calls("IDTMBaseServices::RegisterActiveXControl");
        ASSERT_EQ(registrations.size(), 1u);
        // Both libraries are compared with this one fixed text, not with the ProgID in their
        // profile.
        EXPECT_EQ(registrations[0].Text(0), u"PrjNDC60DTM.UserCntrl");
        // Gives up the business object before the next library is tried, so no reference from this
        // pass is left when the unload check comes.
        dtm.Reset();
    }
    // The order matters: pending work on the frame's thread is finished first, since it may still
    // hold references, and then COM is asked to drop the libraries that have no object left. A
    // copy that is still loaded afterwards points to a reference that was not released.
    frame.Drain();
    CoFreeUnusedLibraries();
    for (const std::string& copy : copies)
        EXPECT_FALSE(IsLibraryLoaded(copy)) << copy << " is still loaded";
    SetClassRegistryDirectory(u"");
}

} // namespace
