// The live preview beside the preferences window on a laptop's 1280×800 screen without a compositing manager
// (ctest runs these cases on such an Xvfb, under openbox): the panel's frosted background is a picture of the
// screen, and it must show the desktop where the panel now lies, never the window that moved aside to make room
// for it, nor, after its look changed while it shows, the panel's own earlier picture where it lay a moment ago:
// what a fresh show in the same place paints. The desktop is the root window's own colour, which the server
// paints the moment the window leaves.
#include "../ui/LookShots.h"
#include "PanelParts.h"
#include "PanelWindows.h"
#include "Picom.h"
#include "PrefsFixture.h"
#include "PreviewWindows.h"
#include "QuietOpenbox.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/Settings.h"
#include "UI/Panel/PopupPanel.h"
#include "UI/Panel/PopupSurface.h"
#include "UI/Preferences/PreferencesHost.h"
#include "UI/Preferences/PreferencesWindowController.h"
#include "UI/Preferences/PrefsWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QScreen>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <csignal>

using namespace std::chrono_literals;

namespace {

class PreviewBackdropTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        // A strong green desktop: the window's light grey cannot pass for it, however blurred and tinted.
        XSetWindowBackground(x, DefaultRootWindow(x), 0x00c800);
        XClearWindow(x, DefaultRootWindow(x));
        XSync(x, False);
        ASSERT_TRUE(openbox.Start(qEnvironmentVariable("DISPLAY")));
    }
    void TearDown() override
    {
        if (x)
            XCloseDisplay(x);
    }

    Display *x = nullptr;
    QuietOpenbox openbox;
};

// How much green stands out in a pixel: the desktop's shows through the panel's tint, the window's grey does not.
int Greenness(QColor c) { return c.green() - std::max(c.red(), c.blue()); }

// The mean greenness of a column of the panel, from below its rail to above its bottom edge.
double MeanGreenness(const QImage &screen, const QRect &panel, int x)
{
    double sum = 0;
    int count = 0;
    for (int y = panel.top() + 60; y < panel.bottom() - 10; ++y, ++count)
        sum += Greenness(screen.pixelColor(x, y));
    return count ? sum / count : 0;
}

}

TEST_F(PreviewBackdropTest, TheBackgroundShowsTheDesktopNotTheWindowThatMovedAside)
{
    ASSERT_FALSE(Picom::Runs(x));
    Settings::SetDefaultExpandedSections(0);
    PopupPanel panel;
    ASSERT_FALSE(PopupSurface::Of(&panel)->Translucent());
    PreferencesHost host { PreferencesSeams {} };
    host.UsePanel(&panel);
    host.ShowPreferences();
    PrefsWindow *window = host.Preferences()->Window();
    ASSERT_TRUE(WaitUntil([&] { return window->isVisible() && QApplication::activeWindow() == window; }, 30s));
    const QRect before = PanelWindows::ViewableGeometry(x, PanelWindows::TopLevelOf(x, window->winId()));

    // A window manager slow to answer: the window moves aside only once it runs again.
    ASSERT_EQ(kill(pid_t(openbox.Pid()), SIGSTOP), 0);
    host.Preferences()->SelectTab(QStringLiteral("Appearance"));
    ASSERT_EQ(kill(pid_t(openbox.Pid()), SIGCONT), 0);
    QRect frame, preview;
    ASSERT_TRUE(WaitUntil(
        [&] {
            frame = PanelWindows::ViewableGeometry(x, PanelWindows::TopLevelOf(x, window->winId()));
            preview = PanelWindows::ViewableGeometry(x, panel.winId());
            return panel.isVisible() && !preview.isEmpty() && !frame.isEmpty() && !frame.intersects(preview);
        },
        15s));

    const QImage screen = Picom::SettledScreen();
    SaveLookShot(screen, QStringLiteral("preferences-preview-backdrop"));
    // Two columns of the panel clear of its icons and texts: one where the window stood, one beyond it. Both
    // show the green desktop through the panel alike.
    const int overOldPlace = preview.left() + 38;
    const int beyond = preview.left() + preview.width() * 3 / 5;
    ASSERT_TRUE(before.contains(QPoint(overOldPlace, preview.center().y()))) << "the window did not move aside";
    const double old = MeanGreenness(screen, preview, overOldPlace);
    const double desktop = MeanGreenness(screen, preview, beyond);
    EXPECT_GT(desktop, 10);
    EXPECT_GT(old, desktop - 6) << "the window's old place shows in the panel's background";
}

TEST_F(PreviewBackdropTest, AfterALayoutChangeTheBackgroundIsAsAFreshShowPaintsIt)
{
    SeedFolderFavorites(home.Home(), 8);
    Settings::SetSectionColumns(1);
    Settings::SetRailHorizontal(false);
    PopupPanel panel;
    ASSERT_FALSE(PopupSurface::Of(&panel)->Translucent());
    PreferencesHost host { PreferencesSeams {} };
    host.UsePanel(&panel);
    host.SubscribeToThemeChanges();
    host.ShowPreferences();
    PreferencesWindowController *prefs = host.Preferences();
    PrefsWindow *window = prefs->Window();
    prefs->SelectTab(QStringLiteral("Appearance"));
    ASSERT_TRUE(PreviewWindows::WaitArranged(x, window, &panel).has_value());

    // The panel grows, shrinks and moves while it shows, over the window and the desktop.
    for (const auto &[control, choice] :
         { std::pair("appearance.columns", "Two"), std::pair("appearance.orientation", "Horizontal (top)") }) {
        SCOPED_TRACE(choice);
        ASSERT_NO_FATAL_FAILURE(
            PrefsFixture::Choose(window->findChild<QComboBox *>(QLatin1String(control)), QLatin1String(choice)));
        const std::optional<PreviewWindows::Places> changed = PreviewWindows::WaitArranged(x, window, &panel);
        ASSERT_TRUE(changed.has_value());
        const std::optional<PreviewWindows::Pictures> pictures
            = PreviewWindows::NowAndAfresh(x, *prefs, &panel, *changed);
        ASSERT_TRUE(pictures.has_value());
        const QString name = QLatin1String(control).mid(QStringLiteral("appearance.").size());
        SaveLookShot(pictures->Now.copy(changed->Preview), QStringLiteral("preferences-preview-after-") + name);
        SaveLookShot(pictures->Afresh.copy(changed->Preview), QStringLiteral("preferences-preview-afresh-") + name);
        EXPECT_LE(PreviewWindows::LargestBlockDifference(pictures->Now, pictures->Afresh, changed->Preview), 2);
    }
}
