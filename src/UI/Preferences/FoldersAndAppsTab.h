#pragma once

#include "UI/Preferences/PreferencesSeams.h"
#include "UI/Widgets/FlippedView.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The Folders and Apps tabs of the preferences window: lists of paths kept in the preferences, added through
// a chooser, removed and reordered. The tab works on a copy of the stored list, taken when the tab is built
// and at each reload; every change stores the whole list and marks every section changed.
class FoldersAndAppsTab : public FlippedView
{
    Q_OBJECT
public:
    // What tells the Folders and Apps tabs apart.
    struct PathListOptions
    {
        std::function<QStringList()> Loader;
        std::function<void(const QStringList &)> Saver;
        // Folders, else files.
        bool PickFolders = false;
        QString AddTitle;
        // Empty: the chooser's own choice.
        QString StartFolder;
        // The chooser's caption; empty: its own.
        QString ChooserTitle;
        // The chooser of installed applications instead of a file chooser.
        bool PickApplications = false;
        // The Name column of a path; unset: its last component.
        std::function<QString(const QString &)> DisplayName;
        // The Trash and file-browser boxes with their notes.
        bool FolderOptions = false;
        // Empty: the tab is never reloaded.
        QString ReloadLabel;
    };

    FoldersAndAppsTab(const PathListOptions &options, PreferencesSeams seams, QWidget *parent = nullptr);

    // Takes the stored list again.
    void Reload();

private:
    struct PathList;

    PreferencesSeams m_seams;
    std::shared_ptr<PathList> m_list;
};
