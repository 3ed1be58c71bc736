#include "app/AppDelegate.h"

#include "ClipOwner.h"
#include "FakeAccessibility.h"
#include "FakeDesktop.h"
#include "InProcessProgram.h"
#include "PasteTargetProcess.h"
#include "TempHome.h"
#include "WaitUntil.h"
#include "XTestDriver.h"

#include "Services/ClipboardHistoryService.h"
#include "Services/Settings.h"
#include "Services/TriggerService.h"
#include "UI/Palette/CommandPalette.h"
#include "UI/Panel/PopupPanel.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTimer>

#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The whole program in-process on the test's X server, with the real triggers, clipboard and paste.
class ActionsPaletteTest : public TempHomeTest
{
protected:
    // The other program has the focus, the program runs with the hot key Alt+Space, and another program's copy
    // of "zebra crossing" is in the history.
    void Prepare(bool hotkeyShowsActions)
    {
        Settings::SetTriggerHotkey({ 49, 2048 });
        Settings::SetHotkeyShowsActions(hotkeyShowsActions);
        // A returning user: no welcome window takes the focus.
        Settings::SetWelcomeShown(true);

        ASSERT_TRUE(WaitUntil([&] { return target.Id() != 0; }));
        ASSERT_TRUE(user.IsOpen());
        Display *display = user.Connection();
        ASSERT_TRUE(WaitUntil([&] {
            XWindowAttributes attributes;
            return XGetWindowAttributes(display, target.Id(), &attributes) && attributes.map_state == IsViewable;
        }));
        XSetInputFocus(display, target.Id(), RevertToParent, CurrentTime);
        XSync(display, False);

        ASSERT_TRUE(delegate.Launch());
        ASSERT_TRUE(delegate->Triggers() && delegate->Triggers()->HasTap());

        ClipOwner owner(home.Root());
        ASSERT_TRUE(owner.Own({ { QStringLiteral("text/plain"), "zebra crossing" } }));
        ClipboardHistoryService &history = ClipboardHistoryService::Shared();
        ASSERT_TRUE(WaitUntil(
            [&] { return !history.Entries().empty() && history.Entries().front()->Text == "zebra crossing"; }));
        owner.Exit();
    }

    // The palette runs its own modal loop: the user's typing is driven from inside it, once the search field has
    // the keyboard focus. Types "zebra" and Return.
    void TypeInThePaletteOnceItOpens()
    {
        typist.setInterval(20);
        QObject::connect(&typist, &QTimer::timeout, [this] {
            auto *palette = qobject_cast<CommandPalette *>(QApplication::activeModalWidget());
            if (paletteSeen || !palette || !palette->isActiveWindow()
                || QApplication::focusWidget() != palette->SearchField())
                return;
            paletteSeen = true;
            EXPECT_EQ(palette->windowTitle(), QStringLiteral("Actions"));
            for (const char *key : { "z", "e", "b", "r", "a" }) {
                user.Key(key, true);
                user.Key(key, false);
            }
            if (!WaitUntil([&] { return palette->SearchField()->text() == QLatin1String("zebra"); })) {
                ADD_FAILURE() << "the typing never reached the search field";
                palette->reject();
                return;
            }
            EXPECT_EQ(palette->Table()->model()->index(0, 0).data().toString(),
                      QStringLiteral("Clipboard: zebra crossing"));
            user.Key("Return", true);
            user.Key("Return", false);
        });
        typist.start();
    }

    void Chord(const QList<const char *> &keys)
    {
        for (const char *key : keys)
            user.Key(key, true);
        for (auto key = keys.rbegin(); key != keys.rend(); ++key)
            user.Key(*key, false);
    }

    void ExpectPasted()
    {
        EXPECT_TRUE(WaitUntil([&] { return target.Text() == QLatin1String("zebra crossing"); }))
            << target.Text().toStdString();
        typist.stop();
        EXPECT_TRUE(paletteSeen);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }

    FakeAccessibility accessibility { true };
    FakeDialogs dialogs;
    PasteTargetProcess target;
    XTestDriver user { qEnvironmentVariable("DISPLAY") };
    InProcessProgram delegate;
    QTimer typist;
    bool paletteSeen = false;
};

TEST_F(ActionsPaletteTest, TheHotkeyOpensThePaletteAndAClipboardCommandPastesIntoTheWindowThatHadTheFocus)
{
    Prepare(true);
    TypeInThePaletteOnceItOpens();
    Chord({ "Alt_L", "space" });
    ExpectPasted();
}

// The palette itself only ever sees the panel in front; the panel hands it the window it took the focus from.
TEST_F(ActionsPaletteTest, ThePanelsShortcutOpensThePaletteAndAPasteLandsInTheWindowThatHadTheFocus)
{
    Prepare(false);
    PopupPanel *panel = delegate->Panel();
    ASSERT_NE(panel, nullptr);
    Chord({ "Alt_L", "space" });
    ASSERT_TRUE(WaitUntil([&] { return panel->isVisible() && panel->isActiveWindow(); }));
    TypeInThePaletteOnceItOpens();
    Chord({ "Control_L", "Shift_L", "a" });
    ExpectPasted();
}

}
