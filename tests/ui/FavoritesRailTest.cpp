/*
 * Tests FavoritesRailView, the strip of favorite icons with an add button and a gear, by driving
 * real mouse events into a shown PanelHost window. MakeRail writes the list and orientation to
 * Settings before building the rail, because Reload reads them from there, and then sizes the rail
 * to its computed Length. The rail's callbacks append words to `events`, so tests can check which
 * notifications fired and in what order. FakeWorkspace records opened URLs and FakeDialogs scripts
 * the alerts. Several tests change Settings behind the rail to check that removal and dragging act
 * on the current stored list.
 */
#include "UI/Panel/FavoritesRailView.h"

#include "FakeDesktop.h"
#include "LookShots.h"
#include "PanelTestSupport.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/FaviconService.h"
#include "Services/PanelData.h"
#include "Services/RailImages.h"
#include "Services/Settings.h"
#include "Services/ThemeService.h"
#include "UI/Panel/FavoriteIconView.h"
#include "UI/Panel/HoverRowView.h"
#include "UI/Preferences/PreviewOperations.h"

#include <QDir>
#include <QPointer>

#include <functional>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The "-" target and empty name match what the rail stores for Add Separator, so the two compare
// equal.
Favorite Separator() { return MakeFavorite(FavoriteType::Separator, QString(), QStringLiteral("-")); }

QStringList Names(const QList<Favorite> &favorites)
{
    QStringList names;
    for (const Favorite &favorite : favorites)
        names << (favorite.Type == FavoriteType::Separator ? QStringLiteral("|") : favorite.Name);
    return names;
}

}

class FavoritesRailTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        // Each folder really exists under the temporary root, because the rail treats a missing
        // target as a broken favorite.
        for (const char *name : { "Alpha", "Beta", "Gamma" }) {
            const QString path = home.Root() + QLatin1Char('/') + QLatin1String(name);
            QDir().mkpath(path);
            folders << MakeFavorite(FavoriteType::Folder, QLatin1String(name), path);
        }
        // QTest mouse events are sent to the window handle, so the host must be exposed before any
        // test presses on it.
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    void TearDown() override
    {
        // Tests that delete the rail themselves set it back to null, and deleting null does
        // nothing.
        delete rail;
        // Site-icon searches started by web-link icons finish before the temporary home goes.
        EXPECT_TRUE(WaitUntil([] { return FaviconService::IsIdleForTesting(); }, 30s));
    }

    FavoritesRailView *MakeRail(const QList<Favorite> &favorites, bool horizontal = true)
    {
        Settings::SetFavorites(favorites);
        Settings::SetRailHorizontal(horizontal);
        // The new rail is kept in `rail`; a test that builds more than one must delete the
        // previous rail first.
        rail = new FavoritesRailView(&host);
        rail->FavoriteOpened = [this] { events << QStringLiteral("opened"); };
        rail->LayoutChanged = [this] { events << QStringLiteral("layout"); };
        rail->FavoritesChanged = [this] { events << QStringLiteral("changed"); };
        rail->PreferencesRequested = [this] { events << QStringLiteral("preferences"); };
        // Reload computes Length, so the geometry can only be set after it: along the rail the
        // widget is exactly Length long, and 48 across.
        rail->Reload();
        if (rail->Horizontal)
            rail->setGeometry(0, 0, qRound(rail->Length), 48);
        else
            rail->setGeometry(0, 0, 48, qRound(rail->Length));
        rail->show();
        return rail;
    }

    // Presses on an icon, moves the pointer along the rail by `distance`, releases.
    void Drag(FavoriteIconView *icon, int distance, bool horizontal = true)
    {
        QWindow *window = host.windowHandle();
        const QPoint start = CenterInWindow(icon);
        const QPoint offset = horizontal ? QPoint(distance, 0) : QPoint(0, distance);
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        // The end point is reached in two steps, so the drag handling sees motion before the
        // release.
        QTest::mouseMove(window, start + offset / 2);
        QTest::mouseMove(window, start + offset);
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + offset);
    }

    void Click(QWidget *widget, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(host.windowHandle(), button, {}, CenterInWindow(widget));
    }

    FakeWorkspace workspace;
    FakeDialogs dialogs;
    PanelHost host;
    FavoritesRailView *rail = nullptr;
    QList<Favorite> folders;
    QStringList events;
};

// A 3-pixel move stays under the drag threshold. The release counts as a click: the folder opens
// through the workspace, only "opened" is reported, and the list is unchanged.
TEST_F(FavoritesRailTest, ASmallMoveIsAClickThatOpens)
{
    MakeRail(folders);
    Drag(rail->Icons[0], 3);
    ASSERT_EQ(workspace.Opened.size(), 1);
    EXPECT_EQ(workspace.Opened[0], QUrl::fromLocalFile(folders[0].Target));
    EXPECT_EQ(events, QStringList { "opened" });
    EXPECT_EQ(Settings::Favorites(), folders);
}

TEST_F(FavoritesRailTest, DraggingReordersWithoutOpening)
{
    struct Case
    {
        const char *What;
        QList<Favorite> Favorites;
        int Dragged;
        int Distance;
        bool Horizontal;
        QStringList Expected;
    };
    const QList<Favorite> withSeparator { folders[0], Separator(), folders[1], folders[2] };
    // Four pixels already start a drag, unlike the three in the click test, yet the icon drops
    // back into its slot. Distances are in pixels from the icon's centre. With three icons, 130
    // carries the first past the last and -85 carries the last before the first. A separator
    // dragged 100 ends up last.
    const Case cases[] = {
        { "four pixels move but keep the place", folders, 0, 4, true, { "Alpha", "Beta", "Gamma" } },
        { "first past last", folders, 0, 130, true, { "Beta", "Gamma", "Alpha" } },
        { "last before first", folders, 2, -85, true, { "Gamma", "Alpha", "Beta" } },
        { "a separator past the last", withSeparator, 1, 100, true, { "Alpha", "Beta", "Gamma", "|" } },
        { "vertical rail, along y", folders, 0, 130, false, { "Beta", "Gamma", "Alpha" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        MakeRail(c.Favorites, c.Horizontal);
        events.clear();
        FavoriteIconView *icon = rail->Icons[c.Dragged];
        const QPoint before = icon->pos();
        QWindow *window = host.windowHandle();
        const QPoint start = CenterInWindow(icon);
        const QPoint offset = c.Horizontal ? QPoint(c.Distance, 0) : QPoint(0, c.Distance);
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        QTest::mouseMove(window, start + offset);
        // While the button is down, the icon follows the pointer by exactly the offset.
        EXPECT_EQ(icon->pos(), before + offset);
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + offset);
        EXPECT_EQ(Names(Settings::Favorites()), c.Expected);
        EXPECT_TRUE(workspace.Opened.isEmpty());
        // Each drag reports "layout" once and never "opened"; the reorder itself is not reported
        // as "changed".
        EXPECT_EQ(events, QStringList { "layout" });
        // The next case builds a fresh rail, so this one is deleted and the pointer cleared for
        // TearDown.
        delete rail;
        rail = nullptr;
    }
}

TEST_F(FavoritesRailTest, AMissingFolderOffersRemoval)
{
    QList<Favorite> favorites = folders;
    // The folder is removed before the rail is built, so the rail shows Beta although its target
    // is gone.
    QDir(folders[1].Target).removeRecursively();
    MakeRail(favorites);

    dialogs.Answer = DialogService::FirstButton + 1; // "Keep"
    // With "Keep", the alert is recorded but the list, the events and the workspace stay
    // untouched.
    Click(rail->Icons[1]);
    ASSERT_EQ(dialogs.Alerts.size(), 1);
    const DialogService::Alert &alert = dialogs.Alerts[0];
    EXPECT_EQ(alert.Message, QStringLiteral("Favorite is missing"));
    EXPECT_EQ(alert.InformativeText,
              QStringLiteral("“Beta” can’t be found. It may have been deleted or does not exist on this computer."));
    EXPECT_EQ(alert.Path, folders[1].Target);
    EXPECT_EQ(alert.Buttons, (QStringList { "Remove from Favorites", "Keep" }));
    EXPECT_EQ(Settings::Favorites(), favorites);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(workspace.Opened.isEmpty());

    dialogs.Answer = DialogService::FirstButton;
    // Answering with the first button removes the entry. The rail rebuilds with two icons, reports
    // "layout" then "changed", and still opens nothing.
    Click(rail->Icons[1]);
    EXPECT_EQ(Names(Settings::Favorites()), (QStringList { "Alpha", "Gamma" }));
    EXPECT_EQ(events, (QStringList { "layout", "changed" }));
    EXPECT_EQ(rail->Icons.size(), 2);
    EXPECT_TRUE(workspace.Opened.isEmpty());
}

TEST_F(FavoritesRailTest, WebLinksOpenWithoutACheck)
{
    // Url favorites are opened directly, with no existence check and so no alert.
    MakeRail(
        { MakeFavorite(FavoriteType::Url, QStringLiteral("example.org"), QStringLiteral("https://example.org/a")) });
    Click(rail->Icons[0]);
    EXPECT_TRUE(dialogs.Alerts.isEmpty());
    EXPECT_EQ(workspace.Opened, QList<QUrl> { QUrl(QStringLiteral("https://example.org/a")) });
    EXPECT_EQ(events, QStringList { "opened" });
}

TEST_F(FavoritesRailTest, RemovalChecksTheEntryIsStillTheSame)
{
    MakeRail({ folders[0], Separator(), folders[1], folders[2] });

    // Indexes outside the list are ignored, leaving Settings and the events untouched.
    rail->RemoveFavorite(99);
    rail->RemoveFavorite(-1);
    EXPECT_EQ(Settings::Favorites().size(), 4);
    EXPECT_TRUE(events.isEmpty());

    QStringList titles;
    // An empty choice only captures the menu titles; right-clicking a separator offers "Remove
    // Separator".
    ChooseFromNextMenu(QString(), &titles);
    Click(rail->Icons[1], Qt::RightButton);
    EXPECT_EQ(titles, QStringList { "Remove Separator" });

    // Another window added a favorite in front: the index from the reload now points at the wrong entry.
    const Favorite other
        = MakeFavorite(FavoriteType::Url, QStringLiteral("other.example"), QStringLiteral("https://other.example"));
    Settings::SetFavorites({ other, folders[0], Separator(), folders[1], folders[2] });
    titles.clear();
    ChooseFromNextMenu(QStringLiteral("Remove from Favorites"), &titles);
    // Icons[2] is Beta in the rail's stale list, while Settings now holds Beta at index 3. Removal
    // still takes Beta out, so it matches the entry rather than trusting the index.
    Click(rail->Icons[2], Qt::RightButton);
    EXPECT_EQ(titles, QStringList { "Remove from Favorites" });
    EXPECT_EQ(Names(Settings::Favorites()), (QStringList { "other.example", "Alpha", "|", "Gamma" }));
    EXPECT_EQ(events, (QStringList { "layout", "changed" }));

    // Gone behind the rail: nothing is removed.
    events.clear();
    const QList<Favorite> current = Settings::Favorites();
    // Index 1 now holds Alpha, not the passed Beta, so the mismatch leaves the list as it was.
    rail->RemoveFavorite(1, folders[1]);
    EXPECT_EQ(Settings::Favorites(), current);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(FavoritesRailTest, ADragDoesNotOverwriteANewerList)
{
    MakeRail(folders);
    const QList<Favorite> newer { folders[2], folders[1] };
    // Settings changes after the rail loaded, so the rail's copy is stale when the drag ends.
    Settings::SetFavorites(newer);
    Drag(rail->Icons[0], 130);
    // The drag's reorder is dropped: Settings keeps the newer list, the rail takes that list over,
    // and no event fires.
    EXPECT_EQ(Settings::Favorites(), newer);
    EXPECT_EQ(rail->Favorites, newer);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(FavoritesRailTest, ButtonsAndTheirPlaces)
{
    MakeRail({});
    // An empty rail has exactly two children, the add row first and then the gear; that order is
    // how the test finds the add row.
    ASSERT_EQ(rail->children().size(), 2);
    auto *add = qobject_cast<HoverRowView *>(rail->children().at(0));
    ASSERT_NE(add, nullptr);
    // The add row sits at x 10 and the gear at 50 (10 + 32 + 8), and Length 92 leaves 10 after the
    // gear. The first icon centre (26, 24) is the add row's centre.
    EXPECT_EQ(add->geometry(), QRect(10, 8, 32, 32));
    EXPECT_EQ(add->ToolTipText(), QStringLiteral("Add favorite"));
    EXPECT_EQ(rail->Gear->geometry(), QRect(50, 8, 32, 32));
    EXPECT_EQ(rail->Gear->ToolTipText(), QStringLiteral("Preferences"));
    EXPECT_EQ(rail->Length, 92);
    EXPECT_EQ(rail->FirstIconCenter(), QPointF(26, 24));
    // The gear is pinned to the far end, so a width of 300 puts it at 300 - 42 = 258. A width
    // below Length leaves it at 50, never over the add row.
    rail->resize(300, 48);
    EXPECT_EQ(rail->Gear->geometry(), QRect(258, 8, 32, 32));
    rail->resize(50, 48);
    EXPECT_EQ(rail->Gear->geometry(), QRect(50, 8, 32, 32));

    rail->resize(92, 48);
    Click(rail->Gear);
    // Clicking the gear reports "opened" before "preferences".
    EXPECT_EQ(events, (QStringList { "opened", "preferences" }));

    events.clear();
    QStringList titles;
    // The menu lists the add items, a separator shown as "-", and then Add Separator. Choosing Add
    // Separator appends a separator and rebuilds the rail.
    ChooseFromNextMenu(QStringLiteral("Add Separator"), &titles);
    Click(add);
    EXPECT_EQ(titles, (QStringList { "Add App…", "Add Folder…", "Add URL…", "-", "Add Separator" }));
    EXPECT_EQ(Settings::Favorites(), QList<Favorite> { Separator() });
    EXPECT_EQ(events, (QStringList { "layout", "changed" }));
    EXPECT_EQ(rail->Icons.size(), 1);
}

TEST_F(FavoritesRailTest, PressingTheEmptyRailMovesTheWindow)
{
    MakeRail(folders);
    rail->resize(400, 48);
    const QPoint start = host.pos();
    QWindow *window = host.windowHandle();
    // 100 pixels past the last icon on a 400-wide rail is empty space, not an icon.
    const QPoint empty(rail->Icons.last()->geometry().right() + 100, 24);
    QTest::mousePress(window, Qt::LeftButton, {}, empty);
    QTest::mouseMove(window, empty + QPoint(30, 20));
    // While the button is down, the window follows the pointer by the same (30, 20).
    EXPECT_EQ(host.pos(), start + QPoint(30, 20));
    // The window moved with the pointer, so the same screen point is the press point again in the window.
    QTest::mouseRelease(window, Qt::LeftButton, {}, empty);
    EXPECT_EQ(host.pos(), start + QPoint(30, 20));
}

TEST_F(FavoritesRailTest, ContrastFollowsTheRailBackground)
{
    // The Paper theme with no rail style gives a black contrast colour carrying the requested
    // alpha.
    ThemeService::SetTheme(QStringLiteral("Paper"));
    Settings::SetRailStyle(QString());
    MakeRail({});
    EXPECT_EQ(rail->RailContrastColor(0.55).rgb(), QColor(Qt::black).rgb());
    EXPECT_NEAR(rail->RailContrastColor(0.55).alphaF(), 0.55, 1e-3);

    std::optional<RailImagePreset> light;
    // Keeps the last preset that reports itself light; the test needs at least one to exist.
    for (const RailImagePreset &preset : RailImages::All()) {
        if (preset.Light())
            light = preset;
    }
    ASSERT_TRUE(light.has_value());
    ThemeService::SetTheme(QStringLiteral("Default"));
    Settings::SetRailImageName(light->Name());
    rail->Reload();
    // A light picture under the Default theme still gives black, so the picture decides over the
    // theme.
    EXPECT_EQ(rail->RailContrastColor(1).rgb(), QColor(Qt::black).rgb());
    // A previewed rail style hides the stored picture, as choosing it drops it: the dark theme decides again.
    PreviewOperations::PreviewRail(QStringLiteral("Theme color"));
    rail->Reload();
    EXPECT_EQ(rail->RailContrastColor(1).rgb(), QColor(Qt::white).rgb());
    PreviewOperations::EndRailPreview();
    rail->Reload();
    EXPECT_EQ(rail->RailContrastColor(1).rgb(), QColor(Qt::black).rgb());
}

TEST_F(FavoritesRailTest, AWebLinkShowsItsSiteIconOrTheLinkSymbol)
{
    const QString known = QStringLiteral("https://known.example/page");
    const std::optional<QString> key = FaviconService::HostOf(known);
    ASSERT_TRUE(key.has_value());
    QImage siteIcon(64, 64, QImage::Format_ARGB32);
    siteIcon.fill(QColor(220, 30, 40));
    // A solid red PNG saved at the host's cache path makes the drawn site icon recognisable by a
    // single pixel.
    ASSERT_TRUE(siteIcon.save(FaviconService::CachePath(*key), "PNG"));

    MakeRail({ MakeFavorite(FavoriteType::Url, QStringLiteral("known.example"), known),
               MakeFavorite(FavoriteType::Url, QStringLiteral("unknown.example"),
                            QStringLiteral("https://unknown.example")) });
    const QImage withIcon = RenderAt(rail->Icons[0], 1);
    EXPECT_EQ(withIcon.pixelColor(16, 16), QColor(220, 30, 40));

    // No icon yet: the link symbol in the secondary label colour (white at 0.55 on the dark default theme).
    const QImage fallback = RenderAt(rail->Icons[1], 1);
    int inked = 0;
    for (int y = 0; y < fallback.height(); ++y) {
        for (int x = 0; x < fallback.width(); ++x) {
            const QColor pixel = fallback.pixelColor(x, y);
            // Pixels below alpha 100 are edges or background and are not checked.
            if (pixel.alpha() < 100)
                continue;
            ++inked;
            EXPECT_EQ(pixel.toRgb().rgb() & 0xFFFFFF, 0xFFFFFFu);
            // Colour must be pure white. Alpha may be at most qRound(0.55 * 255) + 1 = 141, which
            // allows one step for rounding.
            EXPECT_LE(pixel.alpha(), qRound(0.55 * 255) + 1);
        }
    }
    // More than 20 inked pixels shows that the symbol was drawn at all.
    EXPECT_GT(inked, 20);
}

TEST_F(FavoritesRailTest, AShowRebuildsTheRailOnlyWhenWhatItShowsChanged)
{
    MakeRail(folders);
    struct Step
    {
        const char *what;
        std::function<void()> change;
        bool rebuilt;
    };
    // The steps run in order on one rail, each measured against the icons left by the previous
    // step. A change to the list, to a target's existence, to the icon size or to the Urls section
    // rebuilds the rail. A bump of another section, or no change at all, does not.
    const Step steps[] = {
        { "nothing changed", [] {}, false },
        { "the list changed",
          [this] {
              Settings::SetFavorites({ folders[0], folders[1] });
          },
          true },
        { "nothing changed again", [] {}, false },
        { "a target folder went", [this] { ASSERT_TRUE(QDir(folders[1].Target).removeRecursively()); }, true },
        { "the icon size changed", [] { Settings::SetRailIconSize(40); }, true },
        { "a site icon or a preference arrived", [] { PanelData::Bump(PanelSectionKind::Urls); }, true },
        { "another section changed", [] { PanelData::Bump(PanelSectionKind::Clipboard); }, false },
    };
    for (const Step &step : steps) {
        // The QPointer goes null if the rebuild deleted the first icon; a hidden icon also counts
        // as rebuilt.
        const QPointer<FavoriteIconView> first = rail->Icons.value(0);
        step.change();
        rail->ReloadIfChanged();
        EXPECT_EQ(first.isNull() || first->isHidden(), step.rebuilt) << step.what;
        // Runs pending deleteLater calls, so old icons are gone before the next step is measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
