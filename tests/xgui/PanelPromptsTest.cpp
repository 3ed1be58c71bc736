// Every question the popup panel asks, under openbox alone and with picom, on a laptop's 1280×800 screen (ctest
// runs these cases on such an Xvfb): the question comes up whole on the screen with no window stacked above it
// covering any of it (the wide panel included), its cancelling button takes a click where a person would click
// it, and then the panel, which stayed up, has the keyboard again (or, for a row's question, has gone as after
// any row). Pictures of each question over the panel go to <build>/look.
#include "../ui/LookShots.h"
#include "OpenboxTest.h"
#include "PanelParts.h"
#include "PanelWindows.h"
#include "Picom.h"
#include "WaitUntil.h"
#include "WhenModal.h"

#include "Services/Favorite.h"
#include "Services/Settings.h"
#include "UI/Panel/FavoriteIconView.h"
#include "UI/Panel/FavoritesRailView.h"
#include "UI/Panel/HoverRowView.h"
#include "UI/Panel/PanelSectionView.h"
#include "UI/Panel/PopupPanel.h"
#include "UI/Panel/PopupPanelView.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QWindow>

#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

namespace {

// One question of the panel: how a person opens it, the button that answers it without changing anything, and
// whether the panel stays up after it.
struct Prompt
{
    const char *Name;
    // An entry of the rail's add menu; none for a click on `Opener`.
    const char *MenuEntry;
    const char *CancelTitle;
    bool PanelStays;
};

const Prompt Prompts[] = {
    { "add-app", "Add App…", "Cancel", true },    { "add-folder", "Add Folder…", "Cancel", true },
    { "add-url", "Add URL…", "Cancel", true },    { "favorite-missing", nullptr, "Keep", true },
    { "folder-missing", nullptr, "Keep", false },
};

class PanelPromptsTest : public OpenboxTest
{
protected:
    void SetUp() override
    {
        x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        OpenboxTest::SetUp();
        if (HasFatalFailure())
            return;
        windowManagers = hand->FocusedWindow();

        // The panel of the report: wide, with a favorite whose folder is gone and a folder row likewise.
        Favorite gone;
        gone.Type = FavoriteType::Folder;
        gone.Name = QStringLiteral("Gone");
        gone.Target = home.Home() + QStringLiteral("/gone");
        Settings::SetFavorites({ gone });
        Settings::SetListFolders({ home.Home() + QStringLiteral("/also gone") });
        Settings::SetDefaultExpandedSections(int(PanelSectionKind::Folders));
        Settings::SetPanelUserWidth(700);
        panel = std::make_unique<PopupPanel>();
    }
    void TearDown() override
    {
        panel.reset();
        hand.reset();
        if (x)
            XCloseDisplay(x);
    }

    void ClickAt(QPoint global)
    {
        hand->MoveTo(global.x(), global.y());
        hand->Click(1, 30);
    }
    static QPoint CenterOf(const QWidget *widget) { return widget->mapToGlobal(widget->rect().center()); }

    // Shown near the screen's centre as after a long right press, holding the keyboard.
    void ShowPanel()
    {
        hand->MoveTo(640, 400);
        ASSERT_TRUE(WaitUntil([&] { return QCursor::pos() == QPoint(640, 400); }));
        panel->Show(false);
        ASSERT_TRUE(WaitUntil([&] { return panel->isVisible() && hand->FocusedWindow() == panel->winId(); }));
    }

    HoverRowView *AddButton() const
    {
        for (HoverRowView *button : panel->View->Rail->findChildren<HoverRowView *>())
            if (button->ToolTipText() == QLatin1String("Add favorite"))
                return button;
        return nullptr;
    }

    // Opens the question as a person does: the add menu's entry, the missing favorite's icon, the missing
    // folder's row.
    void Open(const Prompt &prompt)
    {
        if (prompt.MenuEntry) {
            const QString entry = QString::fromUtf8(prompt.MenuEntry);
            WhenPopup([this, entry](QWidget *popup) {
                auto *menu = qobject_cast<QMenu *>(popup);
                ASSERT_NE(menu, nullptr);
                ASSERT_TRUE(WaitUntil([&] { return menu->windowHandle() && menu->windowHandle()->isExposed(); }));
                for (QAction *action : menu->actions()) {
                    if (action->text() == entry) {
                        ClickAt(menu->mapToGlobal(menu->actionGeometry(action).center()));
                        return;
                    }
                }
                ADD_FAILURE() << "no menu entry " << entry.toStdString();
                menu->close();
            });
            HoverRowView *add = AddButton();
            ASSERT_NE(add, nullptr);
            ClickAt(CenterOf(add));
        } else if (QLatin1String(prompt.Name) == QLatin1String("favorite-missing")) {
            ASSERT_FALSE(panel->View->Rail->Icons.isEmpty());
            ClickAt(CenterOf(panel->View->Rail->Icons.first()));
        } else {
            PanelSectionView *folders = SectionOf(*panel, PanelSectionKind::Folders);
            ASSERT_TRUE(folders && !folders->Rows.isEmpty() && folders->Rows.first());
            ClickAt(CenterOf(folders->Rows.first()));
        }
    }

    // Checks the question once it is up, takes its picture, and answers it with a click on its cancelling button
    // at the place the server shows it.
    void CheckAndCancel(QWidget *dialog, const Prompt &prompt, bool composited)
    {
        QPointer<QWidget> open = dialog;
        const auto closeAnyway = qScopeGuard([&] {
            if (open && open->isVisible())
                open->close();
        });
        const Window window = dialog->winId();
        Window frame = None;
        QRect onScreen;
        QList<unsigned long> covering;
        PanelWindows::GoneWindowsIgnored ignored;
        const bool clear = WaitUntil(
            [&] {
                frame = PanelWindows::TopLevelOf(x, window);
                onScreen = PanelWindows::ViewableGeometry(x, frame);
                covering = PanelWindows::WindowsCovering(x, frame);
                // Framed by openbox and shown, and nothing above it.
                return frame != window && !onScreen.isEmpty() && covering.isEmpty();
            },
            10s);
        EXPECT_TRUE(clear) << "covered by " << covering.size() << " window(s), the panel "
                           << (covering.contains(panel->winId()) ? "among them" : "not among them");
        EXPECT_TRUE(QRect(0, 0, 1280, 800).contains(onScreen))
            << onScreen.x() << "," << onScreen.y() << " " << onScreen.width() << "x" << onScreen.height();
        if (prompt.PanelStays) {
            EXPECT_TRUE(panel->isVisible());
        }
        SaveLookShot(Picom::SettledScreen(),
                     QStringLiteral("panel-prompt-%1-openbox%2")
                         .arg(QLatin1String(prompt.Name), composited ? QStringLiteral("-picom") : QString()));

        QPushButton *cancel = nullptr;
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->isVisible() && button->text().remove(QLatin1Char('&')) == QLatin1String(prompt.CancelTitle))
                cancel = button;
        }
        ASSERT_NE(cancel, nullptr) << prompt.CancelTitle;
        const QPoint inDialog = cancel->mapTo(dialog, cancel->rect().center());
        int rootX = 0, rootY = 0;
        Window child = None;
        XTranslateCoordinates(x, window, DefaultRootWindow(x), inDialog.x(), inDialog.y(), &rootX, &rootY, &child);
        ClickAt(QPoint(rootX, rootY));
        EXPECT_TRUE(WaitUntil([&] { return !open || !open->isVisible(); }, 10s)) << "the click missed the button";
    }

    Display *x = nullptr;
    // The window openbox keeps the focus on while none of the windows it manages has it.
    Window windowManagers = None;
    std::unique_ptr<PopupPanel> panel;
};

TEST_F(PanelPromptsTest, EveryQuestionIsWholeInFrontAndAnsweredWhereItShows)
{
    Picom::OnBothDesktops(x, [&](bool composited) {
        for (const Prompt &prompt : Prompts) {
            SCOPED_TRACE(prompt.Name);
            ASSERT_NO_FATAL_FAILURE(ShowPanel());
            bool answered = false;
            WhenModal([&](QWidget *dialog) {
                CheckAndCancel(dialog, prompt, composited);
                answered = true;
            });
            ASSERT_NO_FATAL_FAILURE(Open(prompt));
            ASSERT_TRUE(WaitUntil([&] { return answered && !QApplication::activeModalWidget(); }, 30s))
                << "answered " << answered << ", menu open " << bool(QApplication::activePopupWidget())
                << ", question open " << bool(QApplication::activeModalWidget()) << ", panel shown "
                << panel->isVisible();
            EXPECT_EQ(Settings::Favorites().size(), 1);
            EXPECT_EQ(Settings::ListFolders().size(), 1);
            if (!prompt.PanelStays) {
                EXPECT_TRUE(WaitUntil([&] { return !panel->isVisible(); }));
                continue;
            }
            // The panel has the keys again at once: Escape closes the open section, a second one hides the panel.
            // So too where the window manager, on seeing the question go, puts the focus on a window of its own
            // after the panel took the keys back (openbox does when it comes to it late).
            XSetInputFocus(x, windowManagers, RevertToPointerRoot, CurrentTime);
            XSync(x, False);
            PanelSectionView *folders = SectionOf(*panel, PanelSectionKind::Folders);
            hand->Tap("Escape");
            EXPECT_TRUE(WaitUntil([&] { return !folders->IsExpanded; }));
            EXPECT_TRUE(panel->isVisible());
            hand->Tap("Escape");
            EXPECT_TRUE(WaitUntil([&] { return !panel->isVisible(); }));
        }
    });
}

}
