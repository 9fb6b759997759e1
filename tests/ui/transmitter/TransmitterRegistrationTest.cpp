// The three transmitter control libraries as a frame meets them: registered by
// dtmreg in a temporary registry, created by ProgID, bound to the kit's
// business object under their build's registration text, and their panel
// pictures looked up beside the library (missing ones leave the text alone).
#include "tests/platform/registry/RegistryTestSupport.h"

#include "ui/transmitter/TransmitterProfile.h"

#include "tests/ui/common/TextTrace.h"

#include "host/FrameThread.h"
#include "host/StandInBusinessObject.h"

#include "platform/com/Activation.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ClassRegistryFile.h"
#include "platform/com/Utf.h"
#include "platform/fdt/FdtControlInterfaces.h"
#include "platform/ui/Form.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/UiFormAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One library under test, with what the test must know about its surroundings. The profile is held
// by reference to the build's own constant, so the expected ids and names are the ones the build
// itself declares.
struct Library
{
    const TransmitterProfile& profile;
    const char* built; // the library's path in the build tree
    // Whether the status pictures are copied next to the library, and so whether a picture is
    // expected on the panel. TMX310 goes without, which covers the case of missing pictures.
    bool iconsBeside;
};

TEST(TransmitterRegistrationTest, EachLibraryRegistersItsControlWhichBindsUnderItsBuildsText)
{
    const Library libraries[] = {
        {PrjTMX330DTM::kProfile, PRJTMX330DTM_PATH, true},
        {PrjTMX370DTM::kProfile, PRJTMX370DTM_PATH, true},
        {TMX310DTM::kProfile, TMX310DTM_PATH, false},
    };
    PrivateDirectory dir;
    const std::string registry = dir.Path("registry/classes");
    std::vector<std::string> arguments = {"register", "--registry", registry};
    std::vector<std::string> copies;
    for (const Library& library : libraries)
    {
        ExpectComponentExports(library.built);
        // Each copy gets a folder named after its deliverable, so a control that finds a picture
        // found it beside its own library and not beside a neighbour's.
        const std::string folder = Utf16ToUtf8(library.profile.deliverable);
        const std::string file = std::filesystem::path(library.built).filename().string();
        copies.push_back(dir.Copy(library.built, folder + "/" + file));
        if (library.iconsBeside)
        {
            for (const char* icon : {"connected.ico", "no connection.ico"})
                dir.Copy(std::filesystem::path(library.built).parent_path() / icon, folder + "/" + icon, 0644);
        }
        arguments.push_back(copies.back());
    }
    // One run of dtmreg registers all three copies; the loop below then expects a separate
    // .classes file for each deliverable.
    const CommandResult registered = RunDtmreg(arguments);
    ASSERT_EQ(registered.status, 0) << registered.output;
    // Directs this process's class lookup to the temporary registry. It has to come before
    // CLSIDFromProgID and CreateInstance, which find the classes through it.
    SetClassRegistryDirectory(Utf8ToUtf16(registry));

    CFrameThread frame;
    for (std::size_t k = 0; k < std::size(libraries); ++k)
    {
        const TransmitterProfile& profile = libraries[k].profile;
        SCOPED_TRACE(Narrow(profile.deliverable));

        ClassRegistryFile file;
        std::string problem;
        ASSERT_TRUE(ParseClassRegistryFile(ReadFile(registry + "/" + Utf16ToUtf8(profile.deliverable) + ".classes"),
                                           file, problem))
            << problem;
        // The registered module is the copy in the temporary folder, not the library in the build
        // tree; the picture and unload checks below rely on that path.
        EXPECT_EQ(Utf16ToUtf8(file.data.modulePath), copies[k]);
        ASSERT_EQ(file.data.classes.size(), 1u);
        const ClassRegistration& control = file.data.classes[0];
        EXPECT_EQ(control.clsid, profile.classId);
        EXPECT_EQ(control.progId, u"") << "no versioned ProgID";
        EXPECT_EQ(control.versionIndependentProgId, profile.progId);
        EXPECT_EQ(control.threadingModel, u"Apartment");
        EXPECT_EQ(control.typeLibId, profile.typeLibId);
        ASSERT_EQ(file.data.typeLibraries.size(), 1u);
        EXPECT_EQ(file.data.typeLibraries[0].name, profile.deliverable);

        auto dtm = CStandInBusinessObject::Create(frame);
        std::u16string panelText;
        std::u16string panelPicture;
        // The control is created, used and released on the frame's thread, as its Apartment model
        // requires: the interface pointers are local to this lambda. The panel belongs to the
        // control's form, so its text and picture are copied out before the control goes.
        frame.Invoke([&] {
            CLSID clsid{};
            ASSERT_EQ(CLSIDFromProgID(std::u16string(profile.progId).c_str(), &clsid), S_OK);
            EXPECT_EQ(clsid, profile.classId);
            IDtmActiveXControlPtr created;
            ASSERT_EQ(created.CreateInstance(clsid), S_OK);
            IUpdateUIPtr update(created);
            IUiFormAccessPtr access(created);
            ASSERT_NE(update, nullptr);
            ASSERT_NE(access, nullptr);

            VARIANT_BOOL bound = VARIANT_FALSE;
            EXPECT_EQ(created->Init(_bstr_t(u"ui-9").GetBSTR(), nullptr, dtm->GetUnknown(), &bound), S_OK);
            EXPECT_EQ(bound, VARIANT_TRUE);

            const _bstr_t online(u"<DTMInfo state='Online' />");
            VARIANT details;
            VariantInit(&details);
            details.vt = VT_BSTR;
            // The variant borrows the string that online owns, so it is not cleared here; clearing
            // it would free the string a second time.
            details.bstrVal = online.GetBSTR();
            EXPECT_EQ(update->UpdateUI(0, details), S_OK);
            ui::Form* form = nullptr;
            ASSERT_EQ(access->GetForm(&form), S_OK);
            const ui::StatusPanel& panel = form->Get<ui::StatusBar>(u"StatusBar").Panel(1);
            panelText = panel.Text();
            panelPicture = panel.Picture();
        });
        const std::vector<CCall> registrations = dtm->Log().Calls("IDTMBaseServices::RegisterActiveXControl");
        ASSERT_EQ(registrations.size(), 1u);
        // The text comes from the build's profile, so a library bound under another build's text
        // fails here.
        EXPECT_EQ(registrations[0].Text(0), profile.registrationText);
        EXPECT_EQ(panelText, u"Connected");
        const std::string folder = std::filesystem::path(copies[k]).parent_path().string();
        EXPECT_EQ(Utf16ToUtf8(panelPicture), libraries[k].iconsBeside ? folder + "/connected.ico" : "")
            << "the picture is the library's own, or none";
        // Lets go of the business object before the next library's turn and before the unload
        // check.
        dtm.Reset();
    }
    // The order matters: work still queued on the frame's thread is finished first, then COM is
    // asked to unload libraries without live objects. A copy that is still loaded afterwards
    // points to a reference that was not released.
    frame.Drain();
    CoFreeUnusedLibraries();
    for (const std::string& copy : copies)
        EXPECT_FALSE(IsLibraryLoaded(copy)) << copy << " is still loaded";
    SetClassRegistryDirectory(u"");
}

} // namespace
