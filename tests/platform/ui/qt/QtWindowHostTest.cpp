// The Qt window host of a form: shown with the Qt services installed, closed,
// and a screenshot of what it shows.
#include "platform/ui/qt/QtWindowHost.h"

#include "tests/platform/ui/qt/QtTestSupport.h"

#include "host/FrameThread.h"

#include "platform/ui/CommandButton.h"
#include "platform/ui/Form.h"

#include <QImage>
#include <QTimer>

#include <string>

namespace {

// Takes one form through a window host's life: refused while nothing is shown, then shown, saved
// as an image and closed from inside the running loop. After that, closing and running both answer
// false.
class QtWindowHostTest : public QtTest
{};

TEST_F(QtWindowHostTest, AShownFormRunsUntilClosedAndSavesWhatItShows)
{
    CFrameThread frame{CFrameThread::adoptCallingThread};
    ui::Form form(u"UserCntrl");
    form.Add<ui::CommandButton>(u"cmdBack").SetGeometry({0, 0, 1500, 600});
    const std::unique_ptr<ui::WindowHost> host = ui::qt::MakeQtWindowHost(form);
    EXPECT_FALSE(host->RunUntilClosed()) << "nothing shown yet";
    EXPECT_FALSE(host->SaveScreenshot(u"" DTM_TEST_OUTPUT_DIR "/host/none.png"));

    ASSERT_TRUE(host->ShowWindow());
    EXPECT_EQ(form.Clock().Advance(10), false) << "the Qt clock answers real time";
    const std::u16string path = u"" DTM_TEST_OUTPUT_DIR "/host/shown.png";
    ASSERT_TRUE(host->SaveScreenshot(path));
    // The button's 1500 by 600 form units come out at 15 units per pixel, hence 100 by 40.
    EXPECT_EQ(QImage(ui::qt::ToQString(path)).size(), QSize(100, 40));

    // The timer fires once events are processed, so the close happens inside RunUntilClosed. The
    // second timer is the hang guard.
    QTimer::singleShot(0, [&] { EXPECT_TRUE(host->CloseWindow()); });
    QTimer::singleShot(kQtHangGuard, [&] { host->CloseWindow(); });
    EXPECT_TRUE(host->RunUntilClosed());
    EXPECT_FALSE(host->CloseWindow()) << "closed already";
    EXPECT_FALSE(host->RunUntilClosed());
}

} // namespace
