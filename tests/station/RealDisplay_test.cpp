// The kiosk window on a real X server (run under Xvfb with the xcb platform).
#include "StationFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

using namespace oxlet;
using namespace oxlet::test;

namespace {

class RealDisplayTest : public StationWindowTest {};

TEST_F(RealDisplayTest, TheWindowShowsAtItsFixedSizeOnAnXServer)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    StartSimulator();
    TfrmMain& f = OpenWindow();
    ASSERT_TRUE(WaitUntil([&] { return f.windowHandle() && f.windowHandle()->isExposed(); }, 10000));
    EXPECT_EQ(f.windowHandle()->size(), QSize(1018, 662));
    EXPECT_EQ(f.windowHandle()->minimumSize(), QSize(1018, 662));
    EXPECT_EQ(f.windowHandle()->maximumSize(), QSize(1018, 662));
    EXPECT_EQ(PageName(), QStringLiteral("tsCheckin"));
    // Centred on the screen.
    const QRect screen = f.screen()->availableGeometry();
    EXPECT_LE(std::abs(f.geometry().center().x() - screen.center().x()), 2);
    Grab(QStringLiteral("xcb-tsCheckin"));
}

} // namespace
