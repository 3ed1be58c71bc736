/*
 * Builds the Timer tab: a reorderable table of countdown presets in minutes, the finished-sound
 * controls and a tray check box. The presets live in m_presets, copied from Settings at
 * construction. Adding, removing and moving change that copy, and PersistPresets writes it back
 * whole and reloads the table. The sound row shows the chosen MP3's file name or "Notification",
 * and RefreshSound enables the duration pop-up only when the stored path names an existing file.
 */
#include "UI/Preferences/TimerTab.h"

#include "Services/Settings.h"
#include "Services/TextNumbers.h"
#include "Services/TimerSoundService.h"
#include "UI/Panel/PanelSections.h"
#include "UI/Preferences/PreferencesControls.h"
#include "UI/Preferences/PreferencesOptions.h"
#include "UI/Preferences/TwoColumnTableSource.h"
#include "UI/Widgets/PreviewPopup.h"
#include "UI/Widgets/RoundedButton.h"
#include "UI/Widgets/StaticLabel.h"
#include "UI/Widgets/WindowFonts.h"
#include "platform/DialogService.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

namespace {

// This is one day in minutes; a longer preset is refused.
constexpr qint64 LongestPresetMinutes = 24 * 60;

}

TimerTab::TimerTab(QWidget *parent)
    : FlippedView(parent)
{
    auto *view = this;
    using Options = PreferencesOptions;
    // The table's Rows callback reads this copy, not the setting.
    m_presets = Settings::TimerPresets();

    StaticLabel *presetsHeading = PreferencesControls::SectionLabel(view, QStringLiteral("Countdown presets"), 16);
    presetsHeading->setObjectName(QStringLiteral("timer.heading.presets"));
    m_presetSource = new TwoColumnTableSource(view);
    m_presetSource->Rows = [this] {
        QList<TwoColumnTableSource::Row> rows;
        for (int minutes : m_presets)
            rows.append(
                { PanelSections::TimerPresetLabel(minutes), TextNumbers::FormatInt(minutes) + QStringLiteral(" min") });
        return rows;
    };
    m_presetTable = PreferencesControls::MakeListTable(
        view, QStringLiteral("timer.table"), m_presetSource, QStringLiteral("Preset"), QStringLiteral("Minutes"),
        QRect(20, 40, 880, 180), [this](int from, int to) { MovePreset(from, to); });
    m_presetTable->horizontalHeader()->setFixedHeight(34);
    presetsHeading->setBuddy(m_presetTable);
    // A table is never named by its label, only by a name of its own.
    m_presetTable->setAccessibleName(presetsHeading->text());
    const PreferencesControls::ListButtons buttons = PreferencesControls::AddListButtons(
        view, QStringLiteral("Add Preset…"), [this] { AddPreset(); }, [this] { RemoveSelectedPreset(); }, 226);
    buttons.Add->setObjectName(QStringLiteral("timer.add"));
    buttons.Remove->setObjectName(QStringLiteral("timer.remove"));

    PreferencesControls::SectionLabel(view, QStringLiteral("When finished"), 270)
        ->setObjectName(QStringLiteral("timer.heading.finished"));
    PreferencesControls::FieldLabel(view, QStringLiteral("Sound"), 20, 298, 150)
        ->setObjectName(QStringLiteral("timer.soundLabel"));
    // The label stays empty until RefreshSound fills it at the end of construction.
    m_soundName = PreferencesControls::FieldLabel(view, QString(), 420, 298, 180);
    m_soundName->setObjectName(QStringLiteral("timer.soundName"));
    PreferencesControls::UseSecondaryColor(m_soundName);
    StaticLabel *durationLabel = PreferencesControls::FieldLabel(view, QStringLiteral("Play sound for"), 20, 328, 150);
    durationLabel->setObjectName(QStringLiteral("timer.durationLabel"));
    PreviewPopup *duration
        = PreferencesControls::MakePopup(view, Options::TitlesOf(Options::SoundDurationOptions()), 324);
    duration->setObjectName(QStringLiteral("timer.duration"));
    durationLabel->setBuddy(duration);
    // A stored length no row carries shows the first row and stays stored until the user chooses.
    duration->setCurrentIndex(Options::IndexOfValue(Options::SoundDurationOptions(), Settings::TimerSoundSeconds()));
    // Choosing an item stores its option's Value as the sound length in seconds.
    PreferencesControls::OnChoice(duration, Options::SoundDurationOptions(),
                                  [](const auto &option) { Settings::SetTimerSoundSeconds(option.Value); });
    m_soundDuration = duration;

    RoundedButton *choose = PreferencesControls::MakeButton(view, QStringLiteral("Choose MP3…"), 170, 294, 115, 24);
    choose->setObjectName(QStringLiteral("timer.chooseSound"));
    connect(choose, &QPushButton::clicked, this, [this] { ChooseSound(); });
    RoundedButton *notification
        = PreferencesControls::MakeButton(view, QStringLiteral("Use Notification"), 290, 294, 125, 24);
    notification->setObjectName(QStringLiteral("timer.useNotification"));
    connect(notification, &QPushButton::clicked, this, [this] { UseNotification(); });

    PreferencesControls::SectionLabel(view, QStringLiteral("System tray"), 366)
        ->setObjectName(QStringLiteral("timer.heading.tray"));
    QCheckBox *tray = PreferencesControls::MakeCheckbox(view, QStringLiteral("timer.showInTray"),
                                                        QStringLiteral("Show countdown in the system tray"), 20, 388,
                                                        300, !Settings::TimerHideMenuCountdown());
    // The setting stores hiding, so the box's state is negated when read and when stored.
    connect(tray, &QCheckBox::clicked, this, [](bool on) { Settings::SetTimerHideMenuCountdown(!on); });

    m_presetSource->Reload();
    // RefreshSound runs last because it uses m_soundDuration, which is assigned above.
    RefreshSound();
}

void TimerTab::PersistPresets()
{
    Settings::SetTimerPresets(m_presets);
    m_presetSource->Reload();
}

void TimerTab::AddPreset()
{
    // The accessory lives on the stack for the alert's run. The field and pop-up are its children,
    // so they go with it when AddPreset returns and are read before that.
    QWidget accessory;
    accessory.setGeometry(0, 0, 230, 26);
    auto *field = new QLineEdit(&accessory);
    field->setObjectName(QStringLiteral("alert.duration"));
    field->setFont(WindowFonts::System());
    field->setGeometry(0, 1, 120, 24);
    // The alert's text above says what the field is for; a screen reader is told the same.
    field->setAccessibleName(QStringLiteral("Duration"));
    auto *unit = new PreviewPopup(&accessory);
    unit->setObjectName(QStringLiteral("alert.unit"));
    unit->setFont(WindowFonts::System());
    unit->addItems({ QStringLiteral("Minutes"), QStringLiteral("Hours") });
    unit->setCurrentIndex(0);
    unit->setGeometry(126, 0, 100, 25);
    unit->setAccessibleName(QStringLiteral("Duration unit"));

    DialogService::Alert alert;
    alert.Message = QStringLiteral("Add timer preset");
    alert.InformativeText = QStringLiteral("Duration:");
    alert.Buttons = { QStringLiteral("Add"), QStringLiteral("Cancel") };
    alert.Accessory = &accessory;
    // Any result other than the first button, "Add", cancels.
    if (DialogService::Shared().RunAlert(alert) != DialogService::FirstButton)
        return;

    // Digits with an optional sign only: no group separators, no decimals.
    const std::optional<int> number = TextNumbers::ParseInt32(field->text().trimmed());
    // Text that does not parse, or a value of zero or below, adds nothing.
    if (!number || *number <= 0)
        return;
    // The product is computed in 64 bits, so a large count of hours cannot overflow before the
    // limit check. For example, 2 hours give 120 minutes, and 30 hours give 1800, which is
    // refused.
    const qint64 minutes = static_cast<qint64>(*number) * (unit->currentIndex() == 1 ? 60 : 1);
    // A duplicate preset is refused without notice.
    if (minutes > LongestPresetMinutes || m_presets.contains(static_cast<int>(minutes)))
        return;
    // A new preset goes to the end of the list.
    m_presets.append(static_cast<int>(minutes));
    PersistPresets();
}

void TimerTab::RemoveSelectedPreset()
{
    // Presets are persisted only when RemoveEntry reports that it removed one.
    if (PreferencesControls::RemoveEntry(m_presets, PreferencesControls::SelectedRow(m_presetTable)))
        PersistPresets();
}

void TimerTab::MovePreset(int from, int to)
{
    if (PreferencesControls::MoveEntry(m_presets, from, to))
        PersistPresets();
}

void TimerTab::RefreshSound()
{
    const QString path = Settings::TimerSoundPath();
    // The sound counts as set only when the path is non-empty and names an existing regular file.
    // A path to a missing file shows "Notification" but stays stored.
    const bool set = !path.isEmpty() && QFileInfo(path).isFile();
    // The file name is elided in the middle to 180 px, the label's width.
    m_soundName->setText(set ? m_soundName->fontMetrics().elidedText(QFileInfo(path).fileName(), Qt::ElideMiddle, 180)
                             : QStringLiteral("Notification"));
    // The duration only applies to a chosen sound, so it is disabled for the notification.
    m_soundDuration->setEnabled(set);
}

void TimerTab::ChooseSound()
{
    DialogService::FileChoice choice;
    choice.Mode = DialogService::FileMode::ExistingFile;
    choice.NameFilters = { QStringLiteral("MP3 audio (*.mp3 *.MP3)") };
    const std::optional<QString> chosen = PreferencesControls::ChooseOnePath(choice);
    // A cancelled choice leaves the stored path and the label as they were.
    if (!chosen)
        return;
    // A sound that is playing goes on.
    Settings::SetTimerSoundPath(*chosen);
    RefreshSound();
}

void TimerTab::UseNotification()
{
    // An empty path selects the notification. Unlike choosing a new file, this also stops any
    // sound that is playing.
    Settings::SetTimerSoundPath(QString());
    TimerSoundService::Stop();
    RefreshSound();
}
