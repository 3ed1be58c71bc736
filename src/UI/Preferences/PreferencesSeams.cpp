/*
 * Real() wires each seam to the program's own service: trigger trust, login item, dialogs, URL
 * opening, page-title fetching and relaunch. None of the lambdas capture anything, so copies of
 * the struct stay independent.
 */
#include "UI/Preferences/PreferencesSeams.h"

#include "Services/PageTitleService.h"
#include "Services/SettingsBackup.h"
#include "Services/TriggerService.h"
#include "platform/LoginItem.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QDialog>

PreferencesSeams PreferencesSeams::Real()
{
    PreferencesSeams seams;
    seams.IsTrusted = [] { return TriggerService::AXIsProcessTrusted(); };
    seams.OpenAccessibilitySettings = [] { TriggerService::OpenAccessibilitySettings(); };
    seams.LoginItemEnabled = [] { return LoginItem::IsEnabled(); };
    seams.SetLoginItemEnabled = [](bool on) {
        // Registers the path of the running executable, so that login starts this same binary.
        return on ? LoginItem::Register(QCoreApplication::applicationFilePath()) : LoginItem::Unregister();
    };
    seams.ShowDialog = [](QDialog *dialog) {
        // Showing, raising and activating brings a dialog forward even when it is already open
        // behind another window.
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    };
    seams.OpenUrl = [](const QUrl &url) { Workspace::Shared().OpenUrl(url); };
    seams.FetchPageTitle = [](const QString &url, std::function<void(std::optional<QString>)> done) {
        PageTitleService::Fetch(url, std::move(done));
    };
    seams.Relaunch = [] { return SettingsBackup::Relaunch(); };
    return seams;
}
