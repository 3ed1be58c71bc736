/*
 * Tests the General tab: each control writes its own preference, and only the trigger controls
 * restart the triggers. They also cover the hold slider's rounding, initial state from stored
 * values, the accessibility note shifting the layout down, and the login checkbox after a failed
 * registration. The first test is table-driven and runs every case in order on one built window.
 * Around each case it takes the fixture's versions, restart counter and theme-notice counter
 * before the action, then compares them after the action and its check.
 */
#include "PrefsFixture.h"

#include "Services/Settings.h"
#include "UI/Preferences/PreferencesWindowController.h"
#include "UI/Widgets/PreviewPopup.h"
#include "platform/UserDefaults.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <functional>

namespace {

using GeneralTab = PrefsFixture;

// One row of the table: a label for SCOPED_TRACE, an action, a check, and the expected rise in
// triggerRestarts.
struct GeneralCase
{
    const char *Name;
    // The action receives the fixture by reference, so the table's lambdas need no capture to
    // click or choose controls.
    std::function<void(GeneralTab &)> Act;
    std::function<void()> Check;
    int TriggerRestarts;
};

}

TEST_F(GeneralTab, EachControlStoresItsPreferenceWithoutBumpOrNotice)
{
    // The cases share state and run in order, so each one starts where the previous one left off.
    // Long right-click starts checked, as the initial-state test shows, so one click turns it off.
    const std::vector<GeneralCase> cases {
        { "long right-click off", [](GeneralTab &t) { t.Click(t.Find<QCheckBox>("general.longRightClick")); },
          [this] {
              EXPECT_FALSE(Settings::TriggerLongRightClick());
              // Turning long right-click off also disables the hold slider.
              EXPECT_FALSE(Find<QSlider>("general.holdSlider")->isEnabled());
          },
          1 },
        { "Button 5",
          [](GeneralTab &t) { t.Choose(t.Find<QComboBox>("general.mouseButton"), QStringLiteral("Button 5")); },
          [] { EXPECT_EQ(Settings::TriggerMouseButton(), 4); }, 1 },
        { "Super+Alt+Space",
          [](GeneralTab &t) { t.Choose(t.Find<QComboBox>("general.hotkey"), QStringLiteral("Super+Alt+Space")); },
          [] { EXPECT_EQ(UserDefaults::Standard().StringForKey(QStringLiteral("Trigger.Hotkey")), "49:6144"); }, 1 },
        { "hot key Off", [](GeneralTab &t) { t.Choose(t.Find<QComboBox>("general.hotkey"), QStringLiteral("Off")); },
          [] { EXPECT_EQ(UserDefaults::Standard().StringForKey(QStringLiteral("Trigger.Hotkey")), "-1:0"); }, 1 },
        { "Top section center",
          [](GeneralTab &t) {
              t.Choose(t.Find<QComboBox>("general.cursorAnchor"), QStringLiteral("Top section center"));
          },
          [] { EXPECT_EQ(Settings::PanelCursorAnchor(), 3); }, 0 },
        { "hot key at the cursor", [](GeneralTab &t) { t.Click(t.Find<QCheckBox>("general.hotkeyAtCursor")); },
          [] { EXPECT_TRUE(Settings::HotkeyShowsAtCursor()); }, 0 },
        { "hot key shows Actions", [](GeneralTab &t) { t.Click(t.Find<QCheckBox>("general.hotkeyShowsActions")); },
          [] { EXPECT_TRUE(Settings::HotkeyShowsActions()); }, 0 },
        { "animate on", [](GeneralTab &t) { t.Click(t.Find<QCheckBox>("general.animate")); },
          [] { EXPECT_FALSE(Settings::PanelNoOpenAnimation()); }, 0 },
        { "update reminders on", [](GeneralTab &t) { t.Click(t.Find<QCheckBox>("general.updateReminders")); },
          [] { EXPECT_FALSE(Settings::NoUpdateReminders()); }, 0 },
    };
    // Set before Build, so the reminders box starts unchecked and the "update reminders on" click
    // turns reminders on.
    Settings::SetNoUpdateReminders(true);
    Build();
    // Animate starts unchecked, so its single click clears PanelNoOpenAnimation.
    EXPECT_FALSE(Find<QCheckBox>("general.animate")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("general.updateReminders")->isChecked());
    for (const GeneralCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const Versions before = CurrentVersions();
        const int restarts = triggerRestarts;
        const int notices = themeChanges;
        c.Act(*this);
        c.Check();
        // Only trigger-related cases restart the triggers, each exactly once.
        EXPECT_EQ(triggerRestarts - restarts, c.TriggerRestarts);
        // No control on this tab may move a tracked version or send a theme-change notice.
        EXPECT_TRUE(NoneMoved(before));
        EXPECT_EQ(themeChanges, notices);
    }
}

// The hold time is stored rounded to a multiple of 50, with halves going to the even multiple.
// Worked values: 437 is nearer 450 than 400 and gives 450; 425 lies midway and goes to 400 (8 ×
// 50); 475 lies midway and goes to 500 (10 × 50). The label shows the stored value followed by "
// ms".
TEST_F(GeneralTab, SliderStoresWholeStepsRoundingHalvesToEvenAndRestartsNothing)
{
    Build();
    auto *slider = Find<QSlider>("general.holdSlider");
    for (const auto &[value, stored] : std::vector<std::pair<int, int>> { { 437, 450 }, { 425, 400 }, { 475, 500 } }) {
        SCOPED_TRACE(value);
        slider->setValue(value);
        EXPECT_EQ(Settings::TriggerLongRightClickHoldMs(), stored);
        EXPECT_EQ(Find<QLabel>("general.holdLabel")->text(), QString::number(stored) + QStringLiteral(" ms"));
    }
    // Slider moves never restart the triggers.
    EXPECT_EQ(triggerRestarts, 0);
}

TEST_F(GeneralTab, InitialStateFollowsTheStoredValues)
{
    {
        // Built with the defaults: 300 ms held, and long right-click on.
        Build();
        EXPECT_EQ(Find<QSlider>("general.holdSlider")->value(), 300);
        EXPECT_EQ(Find<QLabel>("general.holdLabel")->text(), "300 ms");
        EXPECT_TRUE(Find<QCheckBox>("general.longRightClick")->isChecked());
    }
    // A stored value outside the slider's range is shown as stored and not written back.
    Settings::SetTriggerLongRightClickHoldMs(5000);
    // A shortcut no row carries shows "Off" and stays stored.
    UserDefaults::Standard().SetString(QStringLiteral("Trigger.Hotkey"), QStringLiteral("49:256"));
    Build();
    // 5000 is past the slider's top, so the slider sits at its maximum of 1000. The label still
    // shows the stored 5000, and the setting is left unchanged.
    EXPECT_EQ(Find<QSlider>("general.holdSlider")->value(), 1000);
    EXPECT_EQ(Find<QLabel>("general.holdLabel")->text(), "5000 ms");
    EXPECT_EQ(Settings::TriggerLongRightClickHoldMs(), 5000);
    // The unmatched shortcut shows as "Off" while the stored string keeps its value.
    EXPECT_EQ(Find<QComboBox>("general.hotkey")->currentText(), "Off");
    EXPECT_EQ(UserDefaults::Standard().StringForKey(QStringLiteral("Trigger.Hotkey")), "49:256");
}

TEST_F(GeneralTab, TheTriggerNoteMovesEverythingBelowItDown)
{
    struct Case
    {
        bool Trusted;
        int LaunchY;
        int NotifyY;
    };
    // Without the trusted state, the note and its button take 52 px, shifting every following
    // control down by the same amount: 200 − 148 = 428 − 376 = 52.
    for (const Case c : { Case { false, 200, 428 }, Case { true, 148, 376 } }) {
        SCOPED_TRACE(c.Trusted);
        // Each case rebuilds the window, so the note is present or absent from construction.
        Build(c.Trusted);
        EXPECT_EQ(Find("general.heading.launch")->y(), c.LaunchY);
        EXPECT_EQ(Find("general.updateReminders")->y(), c.NotifyY);
        const auto notes = Window()->findChildren<QLabel *>(QStringLiteral("general.accessibilityNote"));
        const auto buttons = Window()->findChildren<QPushButton *>(QStringLiteral("general.accessibilityButton"));
        EXPECT_EQ(notes.size(), c.Trusted ? 0 : 1);
        EXPECT_EQ(buttons.size(), c.Trusted ? 0 : 1);
        if (!c.Trusted) {
            EXPECT_EQ(notes.first()->text(),
                      "Mouse triggers need an X11 session with the XInput 2 and XTest extensions.");
            EXPECT_EQ(buttons.first()->text(), "Learn More…");
            // The Learn More button opens the accessibility help exactly once per click.
            Click(buttons.first());
            EXPECT_EQ(accessibilityOpened, 1);
        }
    }
}

TEST_F(GeneralTab, LoginBoxRegistersAndShowsTheRealStateAfterAFailure)
{
    // Starting registered, the box shows checked.
    loginEnabled = true;
    Build();
    auto *box = Find<QCheckBox>("general.loginItem");
    EXPECT_TRUE(box->isChecked());
    Click(box);
    EXPECT_FALSE(loginEnabled);
    EXPECT_FALSE(box->isChecked());
    loginFails = true;
    // With registration set to fail, the click tries to turn the item back on. The box must come
    // back unchecked to match the real state, and loginEnabled stays false.
    Click(box);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(loginEnabled);
}
