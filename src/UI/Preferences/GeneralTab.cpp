/*
 * Builds the General tab in its constructor: each control is seeded from Settings and writes its
 * change back as soon as the user makes it. The trigger controls come first. When the IsTrusted
 * seam answers false, a note and a button are placed below them, and every later section moves
 * down through the base offset b. The login item is read and set through the seams rather than
 * through Settings, and its box is reset from the seam whenever setting it fails.
 */
#include "UI/Preferences/GeneralTab.h"

#include "Services/Settings.h"
#include "UI/Preferences/PreferencesControls.h"
#include "UI/Preferences/PreferencesOptions.h"
#include "UI/Widgets/PreviewPopup.h"
#include "UI/Widgets/RoundedButton.h"
#include "UI/Widgets/StaticLabel.h"
#include "UI/Widgets/WindowFonts.h"

#include "Services/TextNumbers.h"

#include <QCheckBox>
#include <QSlider>

#include <cmath>

namespace {

// The number as TextNumbers formats it, followed by " ms".
QString HoldTimeText(int ms) { return TextNumbers::FormatInt(ms) + QStringLiteral(" ms"); }

}

GeneralTab::GeneralTab(PreferencesSeams seams, QWidget *parent)
    : FlippedView(parent)
    , m_seams(std::move(seams))
{
    auto *view = this;
    using Options = PreferencesOptions;

    PreferencesControls::SectionLabel(view, QStringLiteral("Show the panel with"), 16)
        ->setObjectName(QStringLiteral("general.heading.show"));

    const bool longRightClick = Settings::TriggerLongRightClick();
    const int holdMs = Settings::TriggerLongRightClickHoldMs();
    QCheckBox *longBox
        = PreferencesControls::MakeCheckbox(view, QStringLiteral("general.longRightClick"),
                                            QStringLiteral("Long right-click"), 20, 42, 150, longRightClick);
    auto *slider = new QSlider(Qt::Horizontal, view);
    slider->setObjectName(QStringLiteral("general.holdSlider"));
    slider->setGeometry(170, 40, 160, 24);
    const Settings::Definition &holdRow = Settings::Find(Settings::Key::TriggerLongRightClickHoldMs);
    // The slider's bounds are the setting's own minimum and maximum from its definition, cast to
    // int.
    slider->setRange(static_cast<int>(holdRow.Minimum), static_cast<int>(holdRow.Maximum));
    slider->setValue(holdMs);
    // The slider is usable only while long right-click is on; the check box's handler switches it
    // on and off.
    slider->setEnabled(longRightClick);
    // Nothing beside the slider names it but the check box it belongs to; its unit is spoken with the name.
    slider->setAccessibleName(QStringLiteral("Long right-click hold time (ms)"));
    // The stored value as it is, also when the slider had to clamp it (a stored 5000 reads "5000 ms").
    StaticLabel *holdLabel = PreferencesControls::FieldLabel(view, HoldTimeText(holdMs), 340, 44, 60);
    holdLabel->setObjectName(QStringLiteral("general.holdLabel"));
    // Connected after the initial value, so that clamping a stored value does not store it back.
    connect(slider, &QSlider::valueChanged, holdLabel, [holdLabel](int value) {
        // Halves to the even step: 425 is 400, 475 is 500.
        const int ms = static_cast<int>(std::nearbyint(value / 50.0)) * 50;
        // The rounded value is stored and shown, not the raw one: a slider value of 437 gives 8.74
        // steps, rounded to 9, so 450 ms.
        Settings::SetTriggerLongRightClickHoldMs(ms);
        holdLabel->setText(HoldTimeText(ms));
    });
    // The box's clicked signal comes only from the user, so it stores the flag and enables the
    // slider together.
    connect(longBox, &QCheckBox::clicked, slider, [slider](bool on) {
        Settings::SetTriggerLongRightClick(on);
        slider->setEnabled(on);
    });

    StaticLabel *mouseButtonLabel
        = PreferencesControls::FieldLabel(view, QStringLiteral("Extra mouse button"), 20, 76, 150);
    mouseButtonLabel->setObjectName(QStringLiteral("general.mouseButtonLabel"));
    PreviewPopup *mouseButton
        = PreferencesControls::MakePopup(view, Options::TitlesOf(Options::MouseButtonOptions()), 72);
    mouseButton->setObjectName(QStringLiteral("general.mouseButton"));
    mouseButtonLabel->setBuddy(mouseButton);
    mouseButton->setCurrentIndex(Options::IndexOfValue(Options::MouseButtonOptions(), Settings::TriggerMouseButton()));
    PreferencesControls::OnChoice(mouseButton, Options::MouseButtonOptions(),
                                  [](const auto &option) { Settings::SetTriggerMouseButton(option.Value); });

    StaticLabel *hotkeyLabel = PreferencesControls::FieldLabel(view, QStringLiteral("Keyboard shortcut"), 20, 108, 150);
    hotkeyLabel->setObjectName(QStringLiteral("general.hotkeyLabel"));
    PreviewPopup *hotkey = PreferencesControls::MakePopup(view, Options::TitlesOf(Options::HotkeyOptions()), 104);
    hotkey->setObjectName(QStringLiteral("general.hotkey"));
    hotkeyLabel->setBuddy(hotkey);
    hotkey->setCurrentIndex(Options::IndexOfValue(Options::HotkeyOptions(), Settings::TriggerHotkey()));
    PreferencesControls::OnChoice(hotkey, Options::HotkeyOptions(),
                                  [](const auto &option) { Settings::SetTriggerHotkey(option.Value); });

    // Decided once, when the window is built, like the rest of this tab.
    const bool trusted = !m_seams.IsTrusted || m_seams.IsTrusted();
    // With no IsTrusted seam the check counts as passed, so neither the note nor the button
    // appears.
    if (!trusted) {
        PreferencesControls::HintLabel(
            view, QStringLiteral("Mouse triggers need an X11 session with the XInput 2 and XTest extensions."), 140)
            ->setObjectName(QStringLiteral("general.accessibilityNote"));
        RoundedButton *learnMore
            = PreferencesControls::MakeButton(view, QStringLiteral("Learn More…"), 14, 158, 230, 24);
        learnMore->setObjectName(QStringLiteral("general.accessibilityButton"));
        // The button does nothing when the OpenAccessibilitySettings seam is unset.
        connect(learnMore, &QPushButton::clicked, this, [this] {
            if (m_seams.OpenAccessibilitySettings)
                m_seams.OpenAccessibilitySettings();
        });
    }
    // The later sections start at 140 when no note is shown, and at 192 when the note and the
    // button occupy the space from 140 down.
    const int b = trusted ? 140 : 192;

    PreferencesControls::SectionLabel(view, QStringLiteral("Launch"), b + 8)
        ->setObjectName(QStringLiteral("general.heading.launch"));
    StaticLabel *anchorLabel
        = PreferencesControls::FieldLabel(view, QStringLiteral("Cursor lands on"), 20, b + 36, 150);
    anchorLabel->setObjectName(QStringLiteral("general.cursorAnchorLabel"));
    PreviewPopup *anchor
        = PreferencesControls::MakePopup(view, Options::TitlesOf(Options::CursorAnchorOptions()), b + 32);
    anchor->setObjectName(QStringLiteral("general.cursorAnchor"));
    anchorLabel->setBuddy(anchor);
    anchor->setCurrentIndex(Options::IndexOfValue(Options::CursorAnchorOptions(), Settings::PanelCursorAnchor()));
    PreferencesControls::OnChoice(anchor, Options::CursorAnchorOptions(),
                                  [](const auto &option) { Settings::SetPanelCursorAnchor(option.Value); });

    QCheckBox *atCursor
        = PreferencesControls::MakeCheckbox(view, QStringLiteral("general.hotkeyAtCursor"),
                                            QStringLiteral("Open at the mouse cursor when using the keyboard shortcut"),
                                            20, b + 64, 400, Settings::HotkeyShowsAtCursor());
    connect(atCursor, &QCheckBox::clicked, this, [](bool on) { Settings::SetHotkeyShowsAtCursor(on); });
    QCheckBox *actions = PreferencesControls::MakeCheckbox(
        view, QStringLiteral("general.hotkeyShowsActions"),
        QStringLiteral("Show the Actions dialog instead of the panel for the keyboard shortcut"), 20, b + 90, 400,
        Settings::HotkeyShowsActions());
    connect(actions, &QCheckBox::clicked, this, [](bool on) { Settings::SetHotkeyShowsActions(on); });
    QCheckBox *animate = PreferencesControls::MakeCheckbox(view, QStringLiteral("general.animate"),
                                                           QStringLiteral("Animate panel appearance"), 20, b + 116, 280,
                                                           !Settings::PanelNoOpenAnimation());
    // The stored flag is the inverse of the box: a checked box stores no-open-animation as false.
    connect(animate, &QCheckBox::clicked, this, [](bool on) { Settings::SetPanelNoOpenAnimation(!on); });

    PreferencesControls::SectionLabel(view, QStringLiteral("Startup"), b + 152)
        ->setObjectName(QStringLiteral("general.heading.startup"));
    // Without the LoginItemEnabled seam the box starts unchecked.
    const bool loginEnabled = m_seams.LoginItemEnabled && m_seams.LoginItemEnabled();
    QCheckBox *login
        = PreferencesControls::MakeCheckbox(view, QStringLiteral("general.loginItem"),
                                            QStringLiteral("Start Tavrenk at login"), 20, b + 174, 280, loginEnabled);
    connect(login, &QCheckBox::clicked, this, [this, login](bool on) {
        // A missing setter counts as a failure, so the box falls back to the state the seam
        // reports.
        const bool done = m_seams.SetLoginItemEnabled && m_seams.SetLoginItemEnabled(on);
        // On failure the box shows the real state again, silently (setChecked runs no click handler).
        if (!done)
            login->setChecked(m_seams.LoginItemEnabled && m_seams.LoginItemEnabled());
    });

    PreferencesControls::SectionLabel(view, QStringLiteral("Updates"), b + 214)
        ->setObjectName(QStringLiteral("general.heading.updates"));
    QCheckBox *reminders = PreferencesControls::MakeCheckbox(view, QStringLiteral("general.updateReminders"),
                                                             QStringLiteral("Notify me about new releases"), 20,
                                                             b + 236, 260, !Settings::NoUpdateReminders());
    // The stored flag is again the inverse: a checked box stores no-update-reminders as false.
    connect(reminders, &QCheckBox::clicked, this, [](bool on) { Settings::SetNoUpdateReminders(!on); });
}
