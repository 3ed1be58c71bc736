#pragma once

#include "UI/Preferences/PreferencesSeams.h"
#include "UI/Widgets/FlippedView.h"
#include "platform/DialogService.h"

// The Backup tab of the preferences window: export of the settings, snippets and pinned files to one file, and
// their import, after which the program always starts again to take everything in.
class BackupTab : public FlippedView
{
    Q_OBJECT
public:
    explicit BackupTab(PreferencesSeams seams, QWidget *parent = nullptr);

    // A modal alert with that message and informative text and the single button "OK"; a path the text speaks of
    // goes on its own line below it, unbroken.
    static void ShowBackupAlert(const QString &message, const QString &informativeText, DialogService::AlertStyle style,
                                const QString &path = QString());

private:
    void ExportSettings();
    void ImportSettings();

    PreferencesSeams m_seams;
};
