// The tray icon while the popup panel is open, under openbox with a stand-in tray host: clicking the icon opens
// its menu every time, and "Show Panel at Cursor" on a visible panel gives what a fresh show gives.
#include "../ui/LookShots.h"
#include "LineProcess.h"
#include "QuietOpenbox.h"
#include "StatusNotifierWatcherStub.h"
#include "TempHome.h"
#include "Trayer.h"
#include "WaitUntil.h"
#include "XTestDriver.h"

#include "Services/ClipboardHistoryService.h"
#include "Services/PanelData.h"
#include "Services/Settings.h"
#include "UI/Panel/HoverRowView.h"
#include "UI/Panel/PanelSectionView.h"
#include "UI/Panel/PopupPanel.h"
#include "UI/Panel/PopupPanelView.h"
#include "UI/Windows/StatusMenuController.h"
#include "platform/Bundle.h"
#include "platform/StatusItem.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include <X11/Xlib.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// What the panel shows: per visible section, its title, whether it is expanded and its rows' titles.
QStringList Contents(const PopupPanel &panel)
{
    QStringList lines;
    for (const PanelSectionView *section : panel.View->ShownSections) {
        QStringList rows;
        if (section->IsExpanded)
            for (const auto &item : section->Items)
                rows << item->Title;
        lines << section->Def->Title + (section->IsExpanded ? QStringLiteral(" open: ") : QStringLiteral(" closed"))
                + rows.join(u'|');
    }
    return lines;
}

class TrayWithPanelTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "run under dbus-run-session";
        Bundle::SetResourceFolderForTesting(QStringLiteral(TAVRENK_SOURCE_DIR "/resources"));
        x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        ASSERT_TRUE(openbox.Start(qEnvironmentVariable("DISPLAY")));
        hand = std::make_unique<XTestDriver>(qEnvironmentVariable("DISPLAY"));
        ASSERT_TRUE(hand->IsOpen());
        // A status notifier host's own window, where it draws our icon and takes the click.
        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        attributes.background_pixel = BlackPixel(x, DefaultScreen(x));
        trayWindow
            = XCreateWindow(x, DefaultRootWindow(x), TrayIcon.x(), TrayIcon.y(), TrayIcon.width(), TrayIcon.height(), 0,
                            CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XSelectInput(x, trayWindow, ButtonPressMask | ButtonReleaseMask);
        XMapRaised(x, trayWindow);
        XSync(x, False);
    }
    void TearDown() override
    {
        hand.reset();
        if (x) {
            XDestroyWindow(x, trayWindow);
            XCloseDisplay(x);
        }
    }

    static QMenu *StatusMenu()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("statusMenu"))
                return qobject_cast<QMenu *>(top);
        return nullptr;
    }
    // The centre of our icon once the tray has embedded and shown it, and the tray has stopped moving it (a tray
    // sized to its icons moves them while it settles; a click at the old place misses).
    std::optional<QPoint> EmbeddedIcon(const QWidget *menu, const QWidget *panel)
    {
        std::optional<QPoint> center;
        std::optional<QPoint> previous;
        int unchanged = 0;
        WaitUntil(
            [&] {
                const std::optional<QPoint> now = EmbeddedIconNow(menu, panel);
                unchanged = now && now == previous ? unchanged + 1 : 0;
                previous = now;
                center = now;
                return unchanged >= 5;
            },
            10s);
        return center;
    }
    std::optional<QPoint> EmbeddedIconNow(const QWidget *menu, const QWidget *panel)
    {
        std::optional<QPoint> center;
        [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top == menu || top == panel || !top->isVisible())
                    continue;
                Window root = None, parent = None, *children = nullptr;
                unsigned int count = 0;
                if (!XQueryTree(x, top->winId(), &root, &parent, &children, &count))
                    continue;
                if (children)
                    XFree(children);
                XWindowAttributes attributes;
                if (parent == root || !XGetWindowAttributes(x, top->winId(), &attributes)
                    || attributes.map_state != IsViewable)
                    continue;
                int cx = 0, cy = 0;
                Window child = None;
                XTranslateCoordinates(x, top->winId(), root, attributes.width / 2, attributes.height / 2, &cx, &cy,
                                      &child);
                center = QPoint(cx, cy);
                return true;
            }
            return false;
        }();
        return center;
    }
    void ShowPanel(PopupPanel &panel)
    {
        hand->MoveTo(300, 200);
        panel.Show(false);
        ASSERT_TRUE(WaitUntil([&] { return panel.isVisible() && hand->FocusedWindow() == panel.winId(); }, 5s));
    }

    void ClickTheIconWhileThePanelIsOpen(bool embedding)
    {
        std::unique_ptr<StatusNotifierWatcherStub> watcher;
        LineProcess trayer;
        if (embedding) {
            ASSERT_TRUE(Trayer::Start(trayer, x));
        } else {
            watcher = std::make_unique<StatusNotifierWatcherStub>();
            ASSERT_TRUE(watcher->Registered());
        }
        Settings::SetDefaultExpandedSections(1);
        PopupPanel panel;
        StatusMenuController::Commands commands;
        commands.ShowPanelAtCursor = [&panel] { panel.Show(false); };
        StatusMenuController controller(StatusItem::CreateSystemTray(), std::move(commands));
        QMenu *menu = StatusMenu();
        ASSERT_NE(menu, nullptr);
        QPoint icon = TrayIcon.center();
        if (embedding) {
            const std::optional<QPoint> embedded = EmbeddedIcon(menu, &panel);
            ASSERT_TRUE(embedded);
            icon = *embedded;
        } else {
            ASSERT_TRUE(watcher->WaitForItem());
        }

        for (int attempt = 0; attempt < 4; ++attempt) {
            SCOPED_TRACE(attempt);
            ShowPanel(panel);
            if (embedding) {
                const std::optional<QPoint> embedded = EmbeddedIcon(menu, &panel);
                ASSERT_TRUE(embedded);
                icon = *embedded;
            }
            // Escape collapses the expanded section; the panel stays open.
            hand->Tap("Escape");
            ASSERT_TRUE(WaitUntil([&] { return !panel.View->ShownSections.first()->IsExpanded; }));
            ASSERT_TRUE(panel.isVisible());

            // The tray host gets the click; an embedding tray hands it to the icon itself.
            hand->MoveTo(icon.x(), icon.y());
            hand->Click(1, 30);
            if (!embedding) {
                ASSERT_TRUE(watcher->Activate(icon.x(), icon.y()));
            }
            EXPECT_TRUE(WaitUntil([&] { return menu->isVisible(); }, 5s));
            EXPECT_TRUE(WaitUntil([&] { return !panel.isVisible(); }, 5s));
            EXPECT_TRUE(menu->isVisible());
            if (attempt == 0)
                SaveLookShot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                             embedding ? QStringLiteral("tray-menu-embedding-tray")
                                       : QStringLiteral("tray-menu-status-notifier-host"));
            if (attempt < 3) {
                hand->Tap("Escape");
                ASSERT_TRUE(WaitUntil([&] { return !menu->isVisible(); }));
            }
        }
        QAction *show = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == QStringLiteral("Show Panel at Cursor"))
                show = action;
        ASSERT_NE(show, nullptr);
        const QPoint item = menu->mapToGlobal(menu->actionGeometry(show).center());
        hand->MoveTo(item.x(), item.y());
        hand->Click(1, 30);
        EXPECT_TRUE(WaitUntil([&] { return panel.isVisible() && hand->FocusedWindow() == panel.winId(); }, 5s));
        EXPECT_TRUE(panel.View->ShownSections.first()->IsExpanded);
        panel.HideNow();
    }

    const QRect TrayIcon { 1200, 0, 32, 24 };
    Display *x = nullptr;
    Window trayWindow = None;
    QuietOpenbox openbox;
    std::unique_ptr<XTestDriver> hand;
};

}

// Clicks on the icon while the panel is open, some quicker than a double click: the menu opens every time and
// stays open once the panel has gone; its "Show Panel at Cursor" then shows the panel. A process meets one kind
// of tray only (Qt looks for a status notifier host once).
TEST_F(TrayWithPanelTest, EveryClickOpensTheMenuInAStatusNotifierHost) { ClickTheIconWhileThePanelIsOpen(false); }

TEST_F(TrayWithPanelTest, EveryClickOpensTheMenuInAnEmbeddingTray) { ClickTheIconWhileThePanelIsOpen(true); }

TEST_F(TrayWithPanelTest, ShowPanelAtCursorOnAVisiblePanelIsAFreshShow)
{
    StatusNotifierWatcherStub watcher;
    ASSERT_TRUE(watcher.Registered());
    Settings::SetDefaultExpandedSections(1 | 2);
    QStringList clips { QStringLiteral("first copy") };
    PanelSectionView *clipboard = nullptr;
    PopupPanel panel;
    for (PanelSectionView *section : panel.View->Sections) {
        if (section->Def->Kind != PanelSectionKind::Clipboard)
            continue;
        clipboard = section;
        section->Def->Items = [&clips] {
            PanelItemList rows;
            for (const QString &text : clips) {
                auto row = std::make_shared<PanelItem>();
                row->Title = text;
                rows.append(row);
            }
            return rows;
        };
    }
    ASSERT_NE(clipboard, nullptr);
    StatusMenuController::Commands commands;
    commands.ShowPanelAtCursor = [&panel] { panel.Show(false); };
    StatusMenuController controller(StatusItem::CreateSystemTray(), std::move(commands));
    ASSERT_TRUE(watcher.WaitForItem());

    // What a fresh show gives, once a second copy is in the history.
    PanelData::Bump(PanelSectionKind::Clipboard);
    ShowPanel(panel);
    clips.prepend(QStringLiteral("second copy"));
    PanelData::Bump(PanelSectionKind::Clipboard);
    panel.HideNow();
    ASSERT_TRUE(WaitUntil([&] { return !panel.isVisible(); }));
    ShowPanel(panel);
    const QStringList fresh = Contents(panel);
    ASSERT_EQ(fresh.value(0), QStringLiteral("Clipboard open: second copy|first copy"));

    // The panel stays up while the history changes and its sections collapse; the tray's menu shows it again.
    clips.prepend(QStringLiteral("third copy"));
    PanelData::Bump(PanelSectionKind::Clipboard);
    hand->Tap("Escape");
    ASSERT_TRUE(WaitUntil([&] { return !clipboard->IsExpanded; }));
    ASSERT_TRUE(panel.isVisible());
    QList<StatusNotifierWatcherStub::MenuEntry> entries;
    ASSERT_TRUE(WaitUntil([&] {
        entries = watcher.Layout();
        return entries.size() > 2;
    }));
    ASSERT_EQ(entries[2].Label, QStringLiteral("Show Panel at Cursor"));
    const int generation = panel.ShowGeneration;
    ASSERT_TRUE(watcher.Click(entries[2].Id));
    ASSERT_TRUE(WaitUntil([&] { return panel.ShowGeneration != generation && panel.isVisible(); }));
    EXPECT_TRUE(WaitUntil([&] { return hand->FocusedWindow() == panel.winId(); }));
    QStringList expected = fresh;
    expected[0] = QStringLiteral("Clipboard open: third copy|second copy|first copy");
    EXPECT_EQ(Contents(panel), expected);
}
