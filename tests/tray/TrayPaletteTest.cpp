#include "TempHome.h"
#include "WaitUntil.h"
#include "XEmbedTrayHost.h"
#include "XTestDriver.h"

#include "UI/Palette/CommandPalette.h"
#include "UI/Palette/CommandPaletteRunner.h"
#include "UI/Windows/StatusMenuController.h"
#include "platform/Bundle.h"
#include "platform/StatusItem.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The tray icon of the older embedding (its own X window, which a modal loop would block) while the Actions
// palette runs: the icon still opens its menu, and "Actions" there closes the palette.
TEST(TrayPaletteTest, TheTrayMenuOpensWhileThePaletteRunsAndActionsClosesIt)
{
    TempHome home;
    Bundle::SetResourceFolderForTesting(QStringLiteral(TAVRENK_SOURCE_DIR "/resources"));
    const QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    XEmbedTrayHost tray(display);
    ASSERT_TRUE(tray.IsRunning());
    XTestDriver user(display);
    ASSERT_TRUE(user.IsOpen());

    CommandPaletteRunner::Hooks hooks;
    hooks.BuildCommands = [] {
        return QList<PaletteCommand> { { QStringLiteral("Clear Clipboard History"), {}, {} } };
    };
    CommandPaletteRunner runner(hooks);
    int paletteRequests = 0;
    StatusMenuController::Commands commands;
    commands.ShowCommandPalette = [&] {
        ++paletteRequests;
        runner.Toggle();
    };
    StatusMenuController controller(StatusItem::CreateSystemTray(), commands);
    QRect icon;
    ASSERT_TRUE(WaitUntil([&] { return !(icon = tray.IconOnScreen()).isEmpty(); }, 15s));

    bool menuOpened = false;
    bool paletteWasOpen = false;
    // The palette runs its own loop: the user's hand works from inside it.
    QTimer::singleShot(0, [&] {
        paletteWasOpen = WaitUntil([&] { return runner.ActivePalette() && runner.ActivePalette()->isVisible(); });
        user.MoveTo(icon.center().x(), icon.center().y());
        user.Click(1, 30);
        menuOpened = WaitUntil([&] { return controller.Menu()->isVisible(); });
        if (!menuOpened) {
            // The fault's own way out, so the test ends instead of hanging in the loop.
            if (runner.ActivePalette())
                runner.ActivePalette()->reject();
            return;
        }
        QAction *actions = nullptr;
        for (QAction *action : controller.Menu()->actions()) {
            if (action->text() == QLatin1String("Actions"))
                actions = action;
        }
        ASSERT_NE(actions, nullptr);
        const QPoint at = controller.Menu()->mapToGlobal(controller.Menu()->actionGeometry(actions).center());
        user.MoveTo(at.x(), at.y());
        user.Click(1, 30);
        // Should the click be lost, the palette is closed here and the count below tells.
        if (!WaitUntil([&] { return runner.ActivePalette() == nullptr || !runner.ActivePalette()->isVisible(); })
            && runner.ActivePalette())
            runner.ActivePalette()->reject();
    });
    runner.Toggle();

    EXPECT_TRUE(paletteWasOpen);
    EXPECT_TRUE(menuOpened);
    EXPECT_EQ(paletteRequests, 1) << "\"Actions\" in the tray menu closed the palette";
    EXPECT_EQ(runner.ActivePalette(), nullptr);
}

}
