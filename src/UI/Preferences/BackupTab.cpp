/*
 * Builds the Backup tab's Export and Import sections, each a heading, hint lines and one button,
 * and runs both through the platform file chooser and SettingsBackup. Export asks for a save path
 * starting in the home folder and reports a failure in a critical alert. Import asks for an
 * existing .plist file and reports a failure together with the path it names. On success, Import
 * announces a relaunch, attempts it through the Relaunch seam and alerts if that fails.
 */
#include "UI/Preferences/BackupTab.h"

#include "Services/SettingsBackup.h"
#include "UI/Preferences/PreferencesControls.h"
#include "UI/Widgets/RoundedButton.h"
#include "UI/Widgets/StaticLabel.h"
#include "UI/Widgets/WindowFonts.h"
#include "platform/DialogService.h"

#include <QDir>

BackupTab::BackupTab(PreferencesSeams seams, QWidget *parent)
    : FlippedView(parent)
    , m_seams(std::move(seams))
{
    auto *view = this;
    // Regular size, unlike the small buttons of the other tabs.
    using Handler = void (BackupTab::*)();
    // Makes a 160×26 button at x 20 in the system font and connects its click to the given member
    // function of this tab.
    const auto button = [this, view](const QString &name, const QString &title, int y, Handler handler) {
        RoundedButton *button = PreferencesControls::MakeButton(view, title, 20, y, 160, 26);
        button->setObjectName(name);
        button->setFont(WindowFonts::System());
        connect(button, &QPushButton::clicked, this, handler);
    };
    PreferencesControls::SectionLabel(view, QStringLiteral("Export"), 16)
        ->setObjectName(QStringLiteral("backup.heading.export"));
    PreferencesControls::HintLabel(view,
                                   QStringLiteral("Saves your settings, appearance, favorites, snippets, websites, "
                                                  "folders, apps, files and timer presets to a single file."),
                                   38)
        ->setObjectName(QStringLiteral("backup.exportHint"));
    PreferencesControls::HintLabel(view, QStringLiteral("The clipboard history is not included."), 56)
        ->setObjectName(QStringLiteral("backup.historyHint"));
    button(QStringLiteral("backup.export"), QStringLiteral("Export Settings…"), 80, &BackupTab::ExportSettings);

    PreferencesControls::SectionLabel(view, QStringLiteral("Import"), 136)
        ->setObjectName(QStringLiteral("backup.heading.import"));
    PreferencesControls::HintLabel(
        view, QStringLiteral("Restores a previously exported file. Tavrenk relaunches so everything takes effect."),
        158)
        ->setObjectName(QStringLiteral("backup.importHint"));
    button(QStringLiteral("backup.import"), QStringLiteral("Import Settings…"), 182, &BackupTab::ImportSettings);
}

void BackupTab::ShowBackupAlert(const QString &message, const QString &informativeText, DialogService::AlertStyle style,
                                const QString &path)
{
    DialogService::Alert alert;
    alert.Style = style;
    alert.Message = message;
    alert.InformativeText = informativeText;
    alert.Path = path;
    alert.Buttons = { QStringLiteral("OK") };
    DialogService::Shared().RunAlert(alert);
}

void BackupTab::ExportSettings()
{
    DialogService::FileChoice choice;
    choice.Mode = DialogService::FileMode::Save;
    choice.StartFolder = QDir::homePath();
    choice.ProposedName = QString::fromUtf8(SettingsBackup::ProposedFileName);
    // A cancelled chooser yields no path, and nothing more happens.
    const std::optional<QString> chosen = PreferencesControls::ChooseOnePath(choice);
    if (!chosen)
        return;
    // Export returns an error message on failure and nothing on success; a success shows no alert.
    if (const std::optional<QString> error = SettingsBackup::Export(*chosen))
        ShowBackupAlert(QStringLiteral("Export Failed"), *error, DialogService::AlertStyle::Critical);
}

void BackupTab::ImportSettings()
{
    DialogService::FileChoice choice;
    choice.Mode = DialogService::FileMode::ExistingFile;
    // The chooser offers only files ending in .plist.
    choice.NameFilters = { QStringLiteral("Settings backups (*.plist)") };
    const std::optional<QString> chosen = PreferencesControls::ChooseOnePath(choice);
    if (!chosen)
        return;
    QString failurePath;
    // On failure, Import fills failurePath, and the alert shows that path on its own line below
    // the message.
    if (const std::optional<QString> error = SettingsBackup::Import(*chosen, &failurePath)) {
        ShowBackupAlert(QStringLiteral("Import Failed"), *error, DialogService::AlertStyle::Critical, failurePath);
        return;
    }
    DialogService::Alert alert;
    alert.Style = DialogService::AlertStyle::Informational;
    alert.Message = QStringLiteral("Settings imported");
    alert.InformativeText = QStringLiteral("Tavrenk will now relaunch to apply the imported settings.");
    alert.Buttons = { QStringLiteral("Relaunch Now") };
    // Whichever way the alert closes, the imported settings only take effect in a new run.
    DialogService::Shared().RunAlert(alert);
    // Without a Relaunch seam no error results, so no alert appears and the program keeps running
    // with the imported settings not yet in effect.
    const std::optional<QString> error = m_seams.Relaunch ? m_seams.Relaunch() : std::nullopt;
    if (error) {
        ShowBackupAlert(QStringLiteral("Relaunch Failed"),
                        QStringLiteral("Tavrenk could not restart itself. Quit it and start it again to apply the "
                                       "imported settings."),
                        DialogService::AlertStyle::Critical);
    }
}
