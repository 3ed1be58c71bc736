// The welcome window's note on where the program lives, on the first launch of the whole shell: the tray icon
// where a tray host shows it (an embedding tray, trayer; a StatusNotifier host on the bus), and where the tray
// menu's commands are where no tray host is there.
#include "app/AppDelegate.h"

#include "FakeAccessibility.h"
#include "FakeDesktop.h"
#include "InProcessProgram.h"
#include "LineProcess.h"
#include "StatusNotifierWatcherStub.h"
#include "TempHome.h"
#include "Trayer.h"
#include "WaitUntil.h"

#include "Services/Settings.h"
#include "UI/Windows/WelcomeWindowController.h"
#include "platform/Bundle.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include <X11/Xlib.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString TrayNote = QStringLiteral("Tavrenk runs in the background. While it's running, this icon is shown in "
                                        "your desktop's system tray. Click it to open the Tavrenk menu.");
const QString NoTrayNote = QStringLiteral(
    "Tavrenk runs in the background. Your desktop shows no system tray: open Preferences with the gear button in "
    "the panel, and quit Tavrenk with Ctrl+Q in this window or in Preferences.");

QWidget *TopLevel(const QString &title)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->windowTitle() == title)
            return top;
    return nullptr;
}

class WelcomeTrayNoteTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "run under dbus-run-session";
        Bundle::SetResourceFolderForTesting(QStringLiteral(TAVRENK_SOURCE_DIR "/resources"));
        ASSERT_FALSE(Settings::WelcomeShown());
    }
    // The first launch, which shows the welcome window; the note it shows.
    QString LaunchAndReadTheNote()
    {
        if (!delegate.Launch())
            return QStringLiteral("(the launch did not finish)");
        return ShownNote();
    }
    static QString ShownNote()
    {
        QWidget *welcome = TopLevel(QStringLiteral("Welcome to Tavrenk"));
        if (!welcome || !welcome->isVisible())
            return QStringLiteral("(no welcome window)");
        auto *note = welcome->findChild<QLabel *>(QStringLiteral("trayNote"));
        return note ? note->text() : QStringLiteral("(no note)");
    }
    // The tray menu's welcome item, as the user picks it once the icon can be clicked.
    static bool ShowWelcomeFromTheTrayMenu()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *menu = qobject_cast<QMenu *>(top);
            if (!menu || menu->objectName() != QStringLiteral("statusMenu"))
                continue;
            for (QAction *action : menu->actions()) {
                if (action->text() == QStringLiteral("Show Welcome Screen")) {
                    action->trigger();
                    return true;
                }
            }
        }
        return false;
    }
    bool StartTrayer()
    {
        Display *x = XOpenDisplay(nullptr);
        if (!x)
            return false;
        const bool started = Trayer::Start(trayer, x);
        XCloseDisplay(x);
        return started;
    }

    FakeAccessibility accessibility { true };
    FakeDialogs dialogs;
    LineProcess trayer;
    InProcessProgram delegate;
};

TEST_F(WelcomeTrayNoteTest, WithoutATrayHostItSaysWhereTheMenusCommandsAre)
{
    EXPECT_EQ(LaunchAndReadTheNote(), NoTrayNote);
}

TEST_F(WelcomeTrayNoteTest, AnEmbeddingTrayShowsTheIcon)
{
    ASSERT_TRUE(StartTrayer());
    EXPECT_EQ(LaunchAndReadTheNote(), TrayNote);
}

TEST_F(WelcomeTrayNoteTest, AStatusNotifierHostShowsTheIcon)
{
    StatusNotifierWatcherStub watcher;
    ASSERT_TRUE(watcher.Registered());
    EXPECT_EQ(LaunchAndReadTheNote(), TrayNote);
    EXPECT_TRUE(watcher.WaitForItem());
}

// The desktop's panel (and its tray) may start after the program: the note is chosen at each show.
TEST_F(WelcomeTrayNoteTest, ATrayThatComesLaterIsNamedAtTheNextShow)
{
    ASSERT_EQ(LaunchAndReadTheNote(), NoTrayNote);
    ASSERT_TRUE(StartTrayer());
    EXPECT_TRUE(WaitUntil([] { return ShowWelcomeFromTheTrayMenu() && ShownNote() == TrayNote; }, 10s))
        << ShownNote().toStdString();
}

}
