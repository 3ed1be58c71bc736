/*
 * Tests drive the Timer and Backup tabs. They add presets through an alert whose accessory holds a
 * line edit and a unit combo, and move and remove presets in a table. They also cover choosing a
 * sound file and a play duration, the tray-countdown box, and exporting and importing a settings
 * backup that ends in a relaunch. The fixture counts Relaunch calls and returns relaunchError as
 * their outcome. FakeDialogs records alerts and file choices and replays the scripted answer
 * button and chosen paths, so each click on a tab button runs without a real dialog.
 */
#include "FakeDesktop.h"
#include "PrefsFixture.h"

#include "Services/CountdownTimerService.h"
#include "Services/Settings.h"
#include "Services/SettingsBackup.h"
#include "UI/Panel/PanelSections.h"
#include "UI/Preferences/PreferencesWindowController.h"
#include "platform/PlistValue.h"
#include "platform/UserDefaults.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>

#include "UI/Preferences/PreferencesOptions.h"

namespace {

class TimerAndBackupTabs : public PrefsFixture
{
protected:
    void SetUp() override
    {
        PrefsFixture::SetUp();
        // A nullopt result means the relaunch went ahead; a string is the failure shown to the
        // user.
        seams.Relaunch = [this]() -> std::optional<QString> {
            ++relaunches;
            return relaunchError;
        };
    }

    // Answers the Add Preset alert with the typed text and unit.
    void AnswerPreset(const QString &typed, int unit, int button = DialogService::FirstButton)
    {
        dialogs.Answer = button;
        // The accessory is filled while the alert is up, before the answer is returned, as a user
        // types before pressing a button.
        dialogs.OnAlert = [typed, unit](const DialogService::Alert &alert) {
            ASSERT_NE(alert.Accessory, nullptr);
            alert.Accessory->findChild<QLineEdit *>()->setText(typed);
            alert.Accessory->findChild<QComboBox *>()->setCurrentIndex(unit);
        };
    }

    // Column 0 holds the panel's label for a preset, column 1 its length in minutes.
    QString Cell(int row, int column) const
    {
        auto *table = Find<QTableView>("timer.table");
        return table->model()->index(row, column).data().toString();
    }

    QString WriteFile(const QString &name, const QByteArray &bytes) const
    {
        // Creates or truncates the file inside the test home and returns its path.
        const QString path = home.Home() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    FakeDialogs dialogs;
    int relaunches = 0;
    std::optional<QString> relaunchError;
};

}

TEST_F(TimerAndBackupTabs, AddPresetTakesWholePositiveDurationsUpToADay)
{
    Settings::SetTimerPresets({ 5, 15 });
    Build();
    const struct
    {
        const char *typed;
        int unit; // 0 minutes, 1 hours
        int button;
        std::optional<int> added;
    } cases[] = {
        { "90", 0, DialogService::FirstButton, 90 },
        { "24", 1, DialogService::FirstButton, 1440 },
        { "+7", 0, DialogService::FirstButton, 7 },
        { "25", 1, DialogService::FirstButton, std::nullopt },
        { "1441", 0, DialogService::FirstButton, std::nullopt },
        { "0", 0, DialogService::FirstButton, std::nullopt },
        { "-5", 0, DialogService::FirstButton, std::nullopt },
        { "1,000", 0, DialogService::FirstButton, std::nullopt },
        { "abc", 0, DialogService::FirstButton, std::nullopt },
        { "2.5", 1, DialogService::FirstButton, std::nullopt },
        { "2147483647", 1, DialogService::FirstButton, std::nullopt },
        { "99999999999", 0, DialogService::FirstButton, std::nullopt },
        { " 15 ", 0, DialogService::FirstButton, std::nullopt },
        { "1", 1, DialogService::FirstButton + 1, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const QList<int> prior = Settings::TimerPresets();
        const Versions before = CurrentVersions();
        AnswerPreset(QString::fromLatin1(c.typed), c.unit, c.button);
        Click(Find<QAbstractButton>("timer.add"));
        if (c.added) {
            EXPECT_EQ(Settings::TimerPresets(), prior + QList<int> { *c.added });
            EXPECT_TRUE(AllMoved(before));
        } else {
            EXPECT_EQ(Settings::TimerPresets(), prior);
            EXPECT_TRUE(NoneMoved(before));
        }
    }
    // Presets 5 and 15 come first, so 90 is row 2 and 1440 is row 3.
    EXPECT_EQ(Cell(2, 0), PanelSections::TimerPresetLabel(90));
    EXPECT_EQ(Cell(2, 1), "90 min");
    EXPECT_EQ(Cell(3, 1), "1440 min");
    const DialogService::Alert &alert = dialogs.Alerts.first();
    EXPECT_EQ(alert.Message, "Add timer preset");
    EXPECT_EQ(alert.InformativeText, "Duration:");
    EXPECT_EQ(alert.Buttons, QStringList({ "Add", "Cancel" }));
    EXPECT_EQ(Find<QTableView>("timer.table")->horizontalHeader()->height(), 34);
}

TEST_F(TimerAndBackupTabs, RemovingAndMovingPresetsStoresAndBumpsAll)
{
    Settings::SetTimerPresets({ 5, 10, 15 });
    Build();
    auto *table = Find<QTableView>("timer.table");
    Versions before = CurrentVersions();
    QMimeData data;
    data.setData(PreferencesOptions::RowDragType, "0");
    // Moving row 0 to position 3 turns 5, 10, 15 into 10, 15, 5; presets, unlike snippets, bump
    // every section.
    ASSERT_TRUE(table->model()->dropMimeData(&data, Qt::MoveAction, 3, 0, {}));
    EXPECT_EQ(Settings::TimerPresets(), QList<int>({ 10, 15, 5 }));
    EXPECT_TRUE(AllMoved(before));

    before = CurrentVersions();
    Click(Find<QAbstractButton>("timer.remove"));
    EXPECT_TRUE(NoneMoved(before));
    // Each pass removes the current first row, emptying the three-entry list.
    for (int i = 0; i < 3; ++i) {
        table->selectRow(0);
        Click(Find<QAbstractButton>("timer.remove"));
    }
    EXPECT_TRUE(AllMoved(before));
    // An empty list is stored as such and reads back as the defaults.
    EXPECT_EQ(UserDefaults::Standard().StringForKey(QStringLiteral("Timer.Presets")), QString());
    EXPECT_EQ(Settings::TimerPresets(), QList<int>({ 5, 10, 15, 25, 45, 60 }));
}

TEST_F(TimerAndBackupTabs, SoundNameAndDuration)
{
    const QString sound = WriteFile("<i>s<i>.mp3", "ID3");
    const QString longName
        = WriteFile("a very long sound file name that cannot fit in its place on the timer tab at all.mp3", "ID3");
    QDir(home.Home()).mkdir("folder.mp3");
    const struct
    {
        QString path;
        bool set;
    } cases[] = {
        { QString(), false },
        { home.Home() + "/folder.mp3", false },
        { home.Home() + "/missing.mp3", false },
        { sound, true },
        { longName, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Settings::SetTimerSoundPath(c.path);
        Build();
        auto *name = Find<QLabel>("timer.soundName");
        // Plain text keeps a name like <i>s<i>.mp3 from being read as markup.
        EXPECT_EQ(name->textFormat(), Qt::PlainText);
        const QString fileName = QFileInfo(c.path).fileName();
        EXPECT_EQ(name->text(),
                  c.set ? name->fontMetrics().elidedText(fileName, Qt::ElideMiddle, 180)
                        : QStringLiteral("Notification"));
        EXPECT_EQ(Find<QComboBox>("timer.duration")->isEnabled(), c.set);
    }
    // The last case is the long name, so exactly one ellipsis shows.
    EXPECT_EQ(Find<QLabel>("timer.soundName")->text().count(QStringLiteral("…")), 1);
    Settings::SetTimerSoundPath(sound);
    Build();
    EXPECT_EQ(Find<QLabel>("timer.soundName")->text(), "<i>s<i>.mp3");

    Settings::SetTimerSoundSeconds(45);
    Build();
    auto *duration = Find<QComboBox>("timer.duration");
    // 45 seconds matches no entry, so the combo shows "Once (file length)" while the stored 45
    // stays.
    EXPECT_EQ(duration->currentText(), "Once (file length)");
    EXPECT_EQ(Settings::TimerSoundSeconds(), 45);
    const Versions before = CurrentVersions();
    // "2 min" stores 120 seconds and moves no version.
    Choose(duration, "2 min");
    EXPECT_EQ(Settings::TimerSoundSeconds(), 120);
    EXPECT_TRUE(NoneMoved(before));
}

TEST_F(TimerAndBackupTabs, ChoosingASoundAndGoingBackToTheNotification)
{
    const QString sound = WriteFile("bell.mp3", "ID3");
    Build();
    dialogs.ChosenPaths = QStringList { sound };
    Click(Find<QAbstractButton>("timer.chooseSound"));
    EXPECT_EQ(Settings::TimerSoundPath(), sound);
    EXPECT_EQ(Find<QLabel>("timer.soundName")->text(), "bell.mp3");
    EXPECT_TRUE(Find<QComboBox>("timer.duration")->isEnabled());
    // The picker asks for one existing file, with a filter matching both cases of the extension.
    const DialogService::FileChoice &choice = dialogs.PathChoices.last();
    EXPECT_EQ(choice.Mode, DialogService::FileMode::ExistingFile);
    EXPECT_FALSE(choice.Multiple);
    EXPECT_EQ(choice.NameFilters, QStringList { "MP3 audio (*.mp3 *.MP3)" });

    // A cancelled picker leaves the sound path unchanged.
    dialogs.ChosenPaths = std::nullopt;
    Click(Find<QAbstractButton>("timer.chooseSound"));
    EXPECT_EQ(Settings::TimerSoundPath(), sound);

    const Versions before = CurrentVersions();
    // Going back to the notification clears the path and disables the duration; no version moves.
    Click(Find<QAbstractButton>("timer.useNotification"));
    EXPECT_EQ(Settings::TimerSoundPath(), QString());
    EXPECT_EQ(Find<QLabel>("timer.soundName")->text(), "Notification");
    EXPECT_FALSE(Find<QComboBox>("timer.duration")->isEnabled());
    EXPECT_TRUE(NoneMoved(before));
}

TEST_F(TimerAndBackupTabs, TheTrayBoxRaisesTheCountdownNoticeOnly)
{
    int notices = 0;
    // receiver is the connection's context object, so the counter lambda is disconnected with it.
    QObject::connect(&CountdownTimerService::Shared(), &CountdownTimerService::Changed, &receiver,
                     [&notices] { ++notices; });
    Build();
    auto *box = Find<QAbstractButton>("timer.showInTray");
    EXPECT_TRUE(box->isChecked());
    const Versions before = CurrentVersions();
    // Unchecking the box sets TimerHideMenuCountdown and raises one countdown Changed notice, with
    // no panel change.
    Click(box);
    EXPECT_TRUE(Settings::TimerHideMenuCountdown());
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(NoneMoved(before));
    EXPECT_EQ(panelChanges, 0);
}

TEST_F(TimerAndBackupTabs, ExportWritesTheBackupOrShowsWhyNot)
{
    Build();
    const QString path = home.Home() + "/Tavrenk Settings.plist";
    dialogs.ChosenPaths = QStringList { path };
    Click(Find<QAbstractButton>("backup.export"));
    EXPECT_TRUE(dialogs.Alerts.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto backup = PlistValue::Parse(file.readAll());
    ASSERT_TRUE(backup.has_value());
    // A successful export shows no alert and writes a plist whose version key is 1.
    EXPECT_EQ(backup->dictValue().at(QStringLiteral("version")).integerValue(), 1);
    const DialogService::FileChoice &choice = dialogs.PathChoices.last();
    EXPECT_EQ(choice.Mode, DialogService::FileMode::Save);
    EXPECT_EQ(choice.ProposedName, "Tavrenk Settings.plist");
    EXPECT_EQ(choice.StartFolder, QDir::homePath());
    EXPECT_TRUE(choice.NameFilters.isEmpty());

    // The folder in this path does not exist, so the export fails.
    const QString unwritable = home.Home() + "/no <img src=x> folder/backup.plist";
    dialogs.ChosenPaths = QStringList { unwritable };
    Click(Find<QAbstractButton>("backup.export"));
    ASSERT_EQ(dialogs.Alerts.size(), 1);
    EXPECT_EQ(dialogs.Alerts[0].Message, "Export Failed");
    // The alert shows the same reason that SettingsBackup::Export itself returns for this path.
    EXPECT_EQ(dialogs.Alerts[0].InformativeText, SettingsBackup::Export(unwritable).value_or(QString()));
    EXPECT_FALSE(dialogs.Alerts[0].InformativeText.isEmpty());
    EXPECT_EQ(dialogs.Alerts[0].Style, DialogService::AlertStyle::Critical);
    EXPECT_EQ(dialogs.Alerts[0].Buttons, QStringList { "OK" });

    // Cancelling either picker shows no alert and never relaunches.
    dialogs.ChosenPaths = std::nullopt;
    Click(Find<QAbstractButton>("backup.export"));
    Click(Find<QAbstractButton>("backup.import"));
    EXPECT_EQ(dialogs.Alerts.size(), 1);
    EXPECT_EQ(relaunches, 0);
}

TEST_F(TimerAndBackupTabs, ImportRelaunchesAfterAValidBackupOnly)
{
    Build();
    // A file that does not parse as a backup is refused with an alert, and no relaunch happens.
    dialogs.ChosenPaths = QStringList { WriteFile("notes.plist", "just some notes") };
    Click(Find<QAbstractButton>("backup.import"));
    ASSERT_EQ(dialogs.Alerts.size(), 1);
    EXPECT_EQ(dialogs.Alerts[0].Message, "Import Failed");
    EXPECT_EQ(dialogs.Alerts[0].InformativeText, "This file is not a Tavrenk settings backup.");
    EXPECT_EQ(dialogs.Alerts[0].Style, DialogService::AlertStyle::Critical);
    EXPECT_EQ(relaunches, 0);
    const DialogService::FileChoice &choice = dialogs.PathChoices.last();
    EXPECT_EQ(choice.Mode, DialogService::FileMode::ExistingFile);
    EXPECT_EQ(choice.NameFilters, QStringList { "Settings backups (*.plist)" });

    const QString backup = home.Home() + "/backup.plist";
    Settings::SetClipboardMaxItems(25);
    // The backup holds 25; the live value then changes to 50, so reading 25 afterwards shows the
    // import was applied.
    ASSERT_FALSE(SettingsBackup::Export(backup).has_value());
    Settings::SetClipboardMaxItems(50);
    dialogs.ChosenPaths = QStringList { backup };
    // Closing the alert any way, Escape included, relaunches.
    dialogs.Answer = DialogService::FirstButton + 5;
    Click(Find<QAbstractButton>("backup.import"));
    ASSERT_EQ(dialogs.Alerts.size(), 2);
    EXPECT_EQ(dialogs.Alerts[1].Message, "Settings imported");
    EXPECT_EQ(dialogs.Alerts[1].InformativeText, "Tavrenk will now relaunch to apply the imported settings.");
    EXPECT_EQ(dialogs.Alerts[1].Buttons, QStringList { "Relaunch Now" });
    EXPECT_EQ(dialogs.Alerts[1].Style, DialogService::AlertStyle::Informational);
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(Settings::ClipboardMaxItems(), 25);

    relaunchError = QStringLiteral("no shell");
    Click(Find<QAbstractButton>("backup.import"));
    EXPECT_EQ(relaunches, 2);
    // The import shows its "Settings imported" alert again, then a fourth alert for the failed
    // relaunch.
    ASSERT_EQ(dialogs.Alerts.size(), 4);
    EXPECT_EQ(dialogs.Alerts[3].Message, "Relaunch Failed");
    EXPECT_EQ(dialogs.Alerts[3].InformativeText,
              "Tavrenk could not restart itself. Quit it and start it again to apply the imported settings.");
    EXPECT_EQ(dialogs.Alerts[3].Style, DialogService::AlertStyle::Critical);
    // Still running: the window works on.
    EXPECT_TRUE(Window()->isVisible());
}

TEST_F(TimerAndBackupTabs, AnImportThatCannotSaveNamesTheFolderOnALineOfItsOwn)
{
    Build();
    const QString backup = home.Home() + "/backup.plist";
    Settings::SetClipboardMaxItems(25);
    ASSERT_FALSE(SettingsBackup::Export(backup).has_value());
    Settings::SetClipboardMaxItems(50);
    // A file where the preferences folder should be: the folder cannot be made, so nothing can be saved.
    const QString folder = QFileInfo(UserDefaults::Standard().FilePath()).absolutePath();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    dialogs.ChosenPaths = QStringList { backup };
    Click(Find<QAbstractButton>("backup.import"));
    ASSERT_EQ(dialogs.Alerts.size(), 1);
    const DialogService::Alert &alert = dialogs.Alerts[0];
    EXPECT_EQ(alert.Message, "Import Failed");
    // The folder travels in the alert's Path, so the text itself must not repeat it.
    EXPECT_EQ(alert.Path, folder);
    EXPECT_FALSE(alert.InformativeText.contains(folder)) << alert.InformativeText.toStdString();
    EXPECT_TRUE(alert.InformativeText.startsWith("cannot create the folder below"))
        << alert.InformativeText.toStdString();
    EXPECT_EQ(relaunches, 0);
}
