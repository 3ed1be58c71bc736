/*
 * Tests the welcome window, its controller and the application menu: fixed frames, texts and
 * pictures, centring only on the first show, hiding on close, button callbacks, window shortcuts,
 * the tray note chosen at each show and the first-launch flag. Each test runs in a temporary home,
 * with resources read from the source tree and a fake workspace that collects opened URLs in
 * Opened. Shortcut tests first wait for the window to become active, because key clicks only reach
 * window-context shortcuts in the active window.
 */
#include "FakeDesktop.h"
#include "TempHome.h"

#include "Services/Settings.h"
#include "Services/WebRequests.h"
#include "UI/Windows/ApplicationMenu.h"
#include "UI/Windows/WelcomeWindowController.h"

#include "platform/Bundle.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class WelcomeWindowTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Points resource lookup at the source tree, so the icon and tray symbol checked below
        // load without an installed copy.
        Bundle::SetResourceFolderForTesting(QStringLiteral(TAVRENK_SOURCE_DIR "/resources"));
    }

    // Collects in Opened the URLs the window asks to open; the feedback test reads it.
    FakeWorkspace workspace;
};

TEST_F(WelcomeWindowTest, FramesTextsAndButtons)
{
    WelcomeWindowController welcome;
    WelcomeWindow *window = welcome.Window();
    EXPECT_EQ(window->size(), QSize(520, 362));
    // Equal minimum and maximum sizes mean the 520 by 362 window cannot be resized.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->windowTitle(), "Welcome to Tavrenk");
    // Building the controller creates the window but does not show it.
    EXPECT_FALSE(window->isVisible());

    // Frames are in window coordinates; all three buttons share one row at y 310 with height 28.
    const QList<std::pair<QPushButton *, QRect>> buttons = {
        { welcome.FeedbackButton, QRect(28, 310, 130, 28) },
        { welcome.PreferencesButton, QRect(244, 310, 150, 28) },
        { welcome.CloseButton, QRect(402, 310, 90, 28) },
    };
    for (const auto &[button, frame] : buttons) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_EQ(button->geometry(), frame);
        // None of the buttons takes keyboard focus or is the default button.
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        EXPECT_FALSE(button->isDefault());
    }
    QStringList texts;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        // Labels with empty text, such as those holding only a picture, are left out.
        if (!label->text().isEmpty())
            texts << label->text();
    }
    EXPECT_TRUE(texts.contains("For Tavrenk to notice the long right-click, your desktop must run an X11 session; "
                               "under Wayland the mouse triggers are unavailable."));
    // With TrayShown unset, the note holds the text for a desktop that shows a tray.
    EXPECT_TRUE(texts.contains("Tavrenk runs in the background. While it's running, this icon is shown in your "
                               "desktop's system tray. Click it to open the Tavrenk menu."));
    auto *icon = window->findChild<QLabel *>("applicationIcon");
    auto *symbol = window->findChild<QLabel *>("traySymbol");
    ASSERT_TRUE(icon && symbol);
    // x 228 centres the 64-wide icon in the 520-wide window: (520 - 64) / 2 = 228.
    EXPECT_EQ(icon->geometry(), QRect(228, 20, 64, 64));
    EXPECT_EQ(symbol->geometry(), QRect(28, 248, 22, 22));
    // Our own pictures, not empty.
    const QImage iconImage = icon->pixmap().toImage();
    const QImage symbolImage = symbol->pixmap().toImage();
    EXPECT_EQ(iconImage.size(), QSize(64, 64));
    // The centre pixel of a 64 by 64 picture is (32, 32); a non-zero alpha there shows a picture
    // was drawn rather than an empty pixmap.
    EXPECT_GT(qAlpha(iconImage.pixel(32, 32)), 0);
    bool inked = false;
    // Looks for any clearly opaque pixel (alpha above 128); both loop conditions stop at the first
    // one found.
    for (int y = 0; y < symbolImage.height() && !inked; ++y)
        for (int x = 0; x < symbolImage.width() && !inked; ++x)
            inked = qAlpha(symbolImage.pixel(x, y)) > 128;
    EXPECT_TRUE(inked);
}

TEST_F(WelcomeWindowTest, CentredOnTheFirstShowOnlyAndClosingHides)
{
    WelcomeWindowController welcome;
    WelcomeWindow *window = welcome.Window();
    welcome.ShowAndFocus();
    EXPECT_TRUE(welcome.Centered);
    EXPECT_TRUE(window->isVisible());
    // Moves the window by (37, 21) so the second show can prove it keeps this place instead of
    // centring again.
    window->move(window->pos() + QPoint(37, 21));
    const QPoint moved = window->pos();

    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Only plain Ctrl+W closes; the extra Shift makes a different key sequence.
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(window->isVisible()) << "Ctrl+Shift+W is another command";
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    // Closing hides the window rather than destroying it; the same object is shown again below.
    EXPECT_FALSE(window->isVisible());

    welcome.ShowAndFocus();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), moved);
    welcome.CloseButton->click();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WelcomeWindowTest, ButtonsAndTheApplicationMenu)
{
    int preferences = 0;
    int quits = 0;
    ApplicationMenu::Commands commands;
    commands.ShowPreferences = [&preferences] { ++preferences; };
    commands.QuitApp = [&quits] { ++quits; };
    ApplicationMenu menu(commands);
    WelcomeWindowController welcome;
    welcome.ShowAndFocus();

    welcome.PreferencesButton->click();
    EXPECT_EQ(preferences, 0) << "no callback: nothing happens";
    // The callback decides what happens to the window; here it hides the window itself, so the
    // hidden state checked below comes from the callback.
    welcome.PreferencesRequested = [&welcome, &preferences] {
        welcome.Window()->hide();
        ++preferences;
    };
    welcome.PreferencesButton->click();
    EXPECT_EQ(preferences, 1);
    EXPECT_FALSE(welcome.Window()->isVisible());

    welcome.ShowAndFocus();
    welcome.FeedbackButton->click();
    // The Feedback button opens the feedback page through the workspace and leaves the window
    // shown.
    EXPECT_EQ(workspace.Opened, QList<QUrl>({ QUrl(WebRequests::FeedbackPage()) }));
    EXPECT_TRUE(welcome.Window()->isVisible());

    // Ctrl+, and Ctrl+Q reach the application menu from the window (without a tray, the way to quit).
    ASSERT_TRUE(QTest::qWaitForWindowActive(welcome.Window()));
    // Ctrl+, runs the menu's ShowPreferences command, taking the count from 1 to 2, though the key
    // goes to the welcome window.
    QTest::keyClick(welcome.Window(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(preferences, 2);
    QTest::keyClick(welcome.Window(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
}

// The note on where the program lives follows the tray at every show, and either note fits its frame.
TEST_F(WelcomeWindowTest, TheTrayNoteIsChosenAtEachShow)
{
    WelcomeWindowController welcome;
    auto *note = welcome.Window()->findChild<QLabel *>("trayNote");
    ASSERT_NE(note, nullptr);
    bool tray = false;
    // TrayShown is asked at each ShowAndFocus, so flipping tray between shows switches the note's
    // text.
    welcome.TrayShown = [&tray] { return tray; };
    welcome.ShowAndFocus();
    EXPECT_EQ(note->text(),
              "Tavrenk runs in the background. Your desktop shows no system tray: open Preferences "
              "with the gear button in the panel, and quit Tavrenk with Ctrl+Q in this window or in "
              "Preferences.");
    // heightForWidth at the label's own width is the height the wrapped text needs; keeping it
    // within the frame means no line is cut off.
    EXPECT_LE(note->heightForWidth(note->width()), note->height());
    tray = true;
    welcome.ShowAndFocus();
    EXPECT_EQ(note->text(),
              "Tavrenk runs in the background. While it's running, this icon is shown in your desktop's "
              "system tray. Click it to open the Tavrenk menu.");
    EXPECT_LE(note->heightForWidth(note->width()), note->height());
}

TEST_F(WelcomeWindowTest, FirstLaunchStoresBeforeShowing)
{
    int shown = 0;
    // The callback sees WelcomeShown already true, which shows the flag is stored before the
    // window is shown.
    WelcomeWindowController::ShowOnFirstLaunch([&shown] {
        EXPECT_TRUE(Settings::WelcomeShown());
        ++shown;
    });
    EXPECT_EQ(shown, 1);
    // The stored flag makes the second call skip its callback, so the count stays at 1.
    WelcomeWindowController::ShowOnFirstLaunch([&shown] { ++shown; });
    EXPECT_EQ(shown, 1);
}

TEST(ApplicationMenuTest, ItemsAndKeys)
{
    ApplicationMenu menu({});
    QStringList titles;
    QList<QKeySequence> keys;
    for (QAction *action : menu.Items()) {
        titles << action->text();
        keys << action->shortcut();
        // Window context: each shortcut fires only while the window holding the action is active.
        EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut);
    }
    EXPECT_EQ(titles,
              QStringList({ "About Tavrenk", "Check for Updates…", "Actions…", "Preferences…", "Quit Tavrenk" }));
    EXPECT_EQ(keys,
              QList<QKeySequence>({ {},
                                    {},
                                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A),
                                    QKeySequence(Qt::CTRL | Qt::Key_Comma),
                                    QKeySequence(Qt::CTRL | Qt::Key_Q) }));
    // With empty Commands, triggering an item runs nothing and must not fail.
    menu.ActionsItem->trigger(); // no command: nothing
    // Constructing a menu makes it the one Current returns.
    EXPECT_EQ(ApplicationMenu::Current(), &menu);
}

}
