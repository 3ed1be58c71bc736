// The live preview beside the preferences window on a laptop's screens without a compositing manager, under
// openbox (ctest runs these cases on a 1280×800 and on a 1024×768 Xvfb): whatever the panel's size, it never
// covers the window's title bar (openbox's, as tall as the window's frame extents say), its tab bar or anything
// the shown tab draws, and it lies whole on the screen; after the user changes its look its background is what
// a fresh show paints. Pictures of every case go to <build>/look.
#include "../ui/LookShots.h"
#include "OpenboxTest.h"
#include "PanelParts.h"
#include "PrefsFixture.h"
#include "PreviewWindows.h"
#include "WaitUntil.h"

#include "Services/Settings.h"
#include "UI/Panel/PopupPanel.h"
#include "UI/Preferences/PreferencesHost.h"
#include "UI/Preferences/PreferencesWindowController.h"
#include "UI/Preferences/PrefsWindow.h"
#include "UI/Preferences/PreviewArrangement.h"

#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct Look
{
    const char *Name;
    int Favorites;
    int SectionColumns;
    bool RailHorizontal;
};

void PrintTo(const Look &look, std::ostream *out) { *out << look.Name; }

// The window's frame extents as the window manager announced them: left, right, top, bottom.
std::optional<std::array<long, 4>> FrameExtents(Display *display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    if (XGetWindowProperty(display, window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            != Success
        || !data)
        return std::nullopt;
    std::optional<std::array<long, 4>> result;
    if (type == XA_CARDINAL && format == 32 && count == 4) {
        const auto *values = reinterpret_cast<const long *>(data);
        result = std::array<long, 4> { values[0], values[1], values[2], values[3] };
    }
    XFree(data);
    return result;
}

// What a widget draws, on the screen: the bounding box of its pixels that differ from the page's background.
QRect Ink(QWidget *widget, QRgb background)
{
    const QImage picture = widget->grab().toImage().scaled(widget->size());
    QRect ink;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != background)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink.isEmpty() ? ink : ink.translated(widget->mapToGlobal(QPoint()));
}

QString Describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class PreviewPlacementTest : public OpenboxTest, public testing::WithParamInterface<Look>
{
protected:
    void SetUp() override
    {
        OpenboxTest::SetUp();
        if (HasFatalFailure())
            return;
        x = hand->Connection();
        SeedFolderFavorites(home.Home(), GetParam().Favorites);
        // The other look first: the case's look comes as the user chooses it while the preview shows.
        Settings::SetSectionColumns(GetParam().SectionColumns == 1 ? 2 : 1);
        Settings::SetRailHorizontal(!GetParam().RailHorizontal);
        // The pointer away from where either window may go.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        hand->MoveTo(screen.left(), screen.bottom());
        panel = std::make_unique<PopupPanel>();
        host = std::make_unique<PreferencesHost>(PreferencesSeams {});
        host->UsePanel(panel.get());
        host->SubscribeToThemeChanges();
    }

    // The panel lies whole on the screen, and never over the window's title bar, its tab bar or anything the
    // shown tab draws; where the screen has room for both side by side, not over the window at all.
    void ExpectNothingHidden(const PreviewWindows::Places &places)
    {
        const QRect windowFrame = places.Window;
        const QRect preview = places.Preview;
        SCOPED_TRACE(("window " + Describe(windowFrame) + ", panel " + Describe(preview)).toStdString());
        const QRect screen = panel->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(preview));
        EXPECT_TRUE(screen.contains(windowFrame));
        if (screen.width() >= windowFrame.width() + PreviewArrangement::Gap + preview.width()) {
            EXPECT_FALSE(preview.intersects(windowFrame)) << "there is room beside the window";
        }

        PreferencesWindowController *prefs = host->Preferences();
        const auto extents = FrameExtents(x, prefs->Window()->winId());
        ASSERT_TRUE(extents.has_value());
        ASSERT_GT((*extents)[2], 0) << "openbox gives the window a title bar";
        const QRect titleBar(windowFrame.topLeft(), QSize(windowFrame.width(), int((*extents)[2])));
        EXPECT_FALSE(preview.intersects(titleBar)) << "title bar " << Describe(titleBar).toStdString();

        const QTabBar *tabBar = prefs->TabView->tabBar();
        const QRect tabs(tabBar->mapToGlobal(QPoint()), tabBar->size());
        EXPECT_FALSE(preview.intersects(tabs)) << "tab bar " << Describe(tabs).toStdString();

        QWidget *page = prefs->TabView->currentWidget();
        const QRgb background = page->grab().toImage().pixel(page->width() - 1, page->height() - 1);
        for (QWidget *control : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!control->isVisible())
                continue;
            const QRect ink = Ink(control, background);
            EXPECT_FALSE(preview.intersects(ink))
                << control->objectName().toStdString() << " draws at " << Describe(ink).toStdString();
        }
    }

    Display *x = nullptr;
    std::unique_ptr<PopupPanel> panel;
    std::unique_ptr<PreferencesHost> host;
};

}

TEST_P(PreviewPlacementTest, TheTitleBarTabBarAndControlsStayInView)
{
    host->ShowPreferences();
    PreferencesWindowController *prefs = host->Preferences();
    PrefsWindow *window = prefs->Window();
    prefs->SelectTab(QStringLiteral("Appearance"));
    std::optional<PreviewWindows::Places> places = PreviewWindows::WaitArranged(x, window, panel.get());
    ASSERT_TRUE(places.has_value());
    {
        SCOPED_TRACE("the other look, on entering the tab");
        ExpectNothingHidden(*places);
    }

    const QRect screen = panel->screen()->availableGeometry();
    const QString name = QStringLiteral("preview-placement-%1x%2-%3")
                             .arg(screen.width())
                             .arg(screen.height())
                             .arg(QLatin1String(GetParam().Name));
    // Moved and resized while it shows, perhaps while the window moved too, the panel's frosted background
    // shows what lies beneath it now, as when it shows afresh there.
    const auto expectAsAfresh = [&](const PreviewWindows::Places &now, const QString &step) {
        const std::optional<PreviewWindows::Pictures> pictures
            = PreviewWindows::NowAndAfresh(x, *prefs, panel.get(), now);
        ASSERT_TRUE(pictures.has_value());
        const int difference = PreviewWindows::LargestBlockDifference(pictures->Now, pictures->Afresh, now.Preview);
        EXPECT_LE(difference, 2) << "after the " << step.toStdString() << " changed";
        if (difference > 2) {
            SaveLookShot(pictures->Now, name + QStringLiteral("-%1-changed").arg(step));
            SaveLookShot(pictures->Afresh, name + QStringLiteral("-%1-afresh").arg(step));
        }
    };

    ASSERT_NO_FATAL_FAILURE(
        PrefsFixture::Choose(window->findChild<QComboBox *>(QStringLiteral("appearance.columns")),
                             GetParam().SectionColumns == 1 ? QStringLiteral("One") : QStringLiteral("Two")));
    places = PreviewWindows::WaitArranged(x, window, panel.get());
    ASSERT_TRUE(places.has_value());
    {
        SCOPED_TRACE("the case's columns, chosen while the preview shows");
        ExpectNothingHidden(*places);
    }
    expectAsAfresh(*places, QStringLiteral("columns"));

    ASSERT_NO_FATAL_FAILURE(PrefsFixture::Choose(
        window->findChild<QComboBox *>(QStringLiteral("appearance.orientation")),
        GetParam().RailHorizontal ? QStringLiteral("Horizontal (top)") : QStringLiteral("Vertical (left)")));
    places = PreviewWindows::WaitArranged(x, window, panel.get());
    ASSERT_TRUE(places.has_value());
    SaveLookShot(panel->screen()->grabWindow(0).toImage(), name);
    {
        SCOPED_TRACE("the case's look, chosen while the preview shows");
        ExpectNothingHidden(*places);
    }
    expectAsAfresh(*places, QStringLiteral("orientation"));
}

INSTANTIATE_TEST_SUITE_P(Looks, PreviewPlacementTest,
                         testing::Values(Look { "NoFavorites_OneColumn_Vertical", 0, 1, false },
                                         Look { "NoFavorites_OneColumn_Horizontal", 0, 1, true },
                                         Look { "NoFavorites_TwoColumns_Vertical", 0, 2, false },
                                         Look { "NoFavorites_TwoColumns_Horizontal", 0, 2, true },
                                         Look { "EightFavorites_OneColumn_Vertical", 8, 1, false },
                                         Look { "EightFavorites_OneColumn_Horizontal", 8, 1, true },
                                         Look { "EightFavorites_TwoColumns_Vertical", 8, 2, false },
                                         Look { "EightFavorites_TwoColumns_Horizontal", 8, 2, true },
                                         Look { "ThirtyFavorites_OneColumn_Vertical", 30, 1, false },
                                         Look { "ThirtyFavorites_OneColumn_Horizontal", 30, 1, true },
                                         Look { "ThirtyFavorites_TwoColumns_Vertical", 30, 2, false },
                                         Look { "ThirtyFavorites_TwoColumns_Horizontal", 30, 2, true }),
                         [](const testing::TestParamInfo<Look> &info) { return std::string(info.param.Name); });

namespace {

class PreviewLimitTest : public OpenboxTest
{
};

}

// A preview made smaller for the room beside the window leaves the panel's own size to the next show.
TEST_F(PreviewLimitTest, TheNextShowIsWholeAgain)
{
    SeedFolderFavorites(home.Home(), 30);
    Settings::SetRailHorizontal(false);
    PopupPanel panel;
    const QRectF available = panel.screen()->availableGeometry();
    const QSize natural = panel.PreparePreview(available);
    const QSize limited = panel.LimitPreview(natural / 2);
    EXPECT_LE(limited.width(), natural.width() / 2);
    EXPECT_LE(limited.height(), natural.height() / 2);
    panel.ShowPreviewAt(QPoint(0, 0), false);
    ASSERT_TRUE(WaitUntil([&] { return panel.isVisible(); }));
    EXPECT_EQ(panel.size(), limited);
    panel.HideNow();

    hand->MoveTo(int(available.center().x()), int(available.center().y()));
    panel.Show(false);
    ASSERT_TRUE(WaitUntil([&] { return panel.isVisible(); }));
    EXPECT_EQ(panel.size(), natural);
    panel.HideNow();
}
