// Each control deliverable, loaded as a frame loads it (its class factory from
// the library), answers IUiWindow with its form in a Qt window on the offscreen
// platform: shown, saved as a picture, run until closed; off its thread it
// refuses.
#include "tests/platform/ui/qt/QtTestSupport.h"
#include "tests/ui/common/TextTrace.h"

#include "ui/converter/ConverterProfile.h"
#include "ui/transmitter/TransmitterProfile.h"

#include "host/FrameThread.h"

#include "platform/com/ClassFactory.h"
#include "platform/ui/UiWindow.h"

#include <QImage>
#include <QTimer>

#include <dlfcn.h>

#include <string>
#include <thread>

namespace {

DTM_SMARTPTR_TYPEDEF(IClassFactory);

// Borrows its name, file and class id; what they refer to has to outlive it.
struct Deliverable
{
    std::u16string_view name;
    const char* file;
    const CLSID& classId;
};

/// The control of the library `file`, made through its own DllGetClassObject; the library stays loaded.
IUiWindowPtr CreateControl(const Deliverable& deliverable)
{
    // RTLD_NOW reports an unresolved symbol here instead of in the middle of a test. RTLD_LOCAL
    // keeps the libraries apart, as each exports the same DllGetClassObject; it is looked up
    // through this handle. The handle is not closed because the control's code lives in the
    // library.
    void* library = dlopen(deliverable.file, RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        ADD_FAILURE() << dlerror();
        return nullptr;
    }
    const auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(library, "DllGetClassObject"));
    IClassFactoryPtr factory;
    if (!getClassObject ||
        getClassObject(deliverable.classId, IID_IClassFactory, reinterpret_cast<void**>(&factory)) != S_OK)
    {
        ADD_FAILURE() << "no class factory";
        return nullptr;
    }
    IUiWindowPtr window;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUiWindow, reinterpret_cast<void**>(&window)), S_OK);
    return window;
}

class ControlWindowTest : public QtTest
{};

TEST_F(ControlWindowTest, EachDeliverableShowsItsFormInAWindowOfItsOwn)
{
    const Deliverable deliverables[] = {
        {PrjTMX330DTM::kProfile.deliverable, DTM_PRJTMX330DTM_FILE, PrjTMX330DTM::kClassId},
        {PrjTMX370DTM::kProfile.deliverable, DTM_PRJTMX370DTM_FILE, PrjTMX370DTM::kClassId},
        {TMX310DTM::kProfile.deliverable, DTM_TMX310DTM_FILE, TMX310DTM::kClassId},
        {PrjCNV40DTM::kProfile.deliverable, DTM_PRJCNV40DTM_FILE, PrjCNV40DTM::kClassId},
        {PrjCNV40FDTM::kProfile.deliverable, DTM_PRJCNV40FDTM_FILE, PrjCNV40FDTM::kClassId},
    };
    // Makes the test's thread the frame's thread. It is declared outside the loop so that it
    // outlives every control made in it.
    CFrameThread frame{CFrameThread::adoptCallingThread};
    for (const Deliverable& deliverable : deliverables)
    {
        SCOPED_TRACE(Narrow(deliverable.name));
        IUiWindowPtr window = CreateControl(deliverable);
        // An ASSERT ends the whole test, so a library that gives no control keeps the later ones
        // from being tried.
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->RunUntilClosed(), S_FALSE) << "nothing shown yet";
        EXPECT_EQ(window->ShowWindow(nullptr), E_POINTER);

        // Starts as S_OK so that the check below cannot pass unless the call really answered.
        // Joining the thread first makes the result ready to read.
        HRESULT offThread = S_OK;
        std::thread([&] {
            VARIANT_BOOL shown = VARIANT_TRUE;
            offThread = window->ShowWindow(&shown);
        }).join();
        EXPECT_EQ(offThread, RPC_E_WRONG_THREAD) << "the form's thread only";

        VARIANT_BOOL shown = VARIANT_FALSE;
        ASSERT_EQ(window->ShowWindow(&shown), S_OK);
        ASSERT_EQ(shown, VARIANT_TRUE);
        // Lets Qt handle the pending events, so the window is painted before it is saved.
        SpinFor(0);
        std::u16string path = u"" DTM_SCREENSHOT_DIR "/";
        path += deliverable.name;
        path += u"/window-shown.png";
        VARIANT_BOOL saved = VARIANT_FALSE;
        EXPECT_EQ(window->SaveScreenshot(_bstr_t(path).GetBSTR(), &saved), S_OK);
        EXPECT_EQ(saved, VARIANT_TRUE);
        // Reads the picture back from disk; a file that is missing or unreadable gives a null
        // image of size 0 x 0 and fails here too.
        EXPECT_EQ(QImage(ui::qt::ToQString(path)).size(), QSize(713, 531));

        // A timer of 0 fires once the event loop runs, so the close arrives while RunUntilClosed
        // is waiting; closing directly before it would leave nothing to run.
        QTimer::singleShot(0, [&] { EXPECT_EQ(window->CloseWindow(), S_OK); });
        QTimer::singleShot(kQtHangGuard, [&] { window->CloseWindow(); });
        EXPECT_EQ(window->RunUntilClosed(), S_OK);
        EXPECT_EQ(window->CloseWindow(), S_FALSE) << "closed already";
        // Lets go of this control before the next library is loaded and before the frame is
        // drained.
        window = nullptr;
    }
    frame.Drain();
}

} // namespace
