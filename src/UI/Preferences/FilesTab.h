#pragma once

#include "Services/FileEntry.h"
#include "UI/Widgets/FlippedView.h"

#include <memory>

class QTableView;
class TwoColumnTableSource;

// The Files tab of the preferences window: the pinned files of the panel, kept with bookmarks so that moved
// files are found again. The table shows the store's own list, which the panel and the store's checks change
// too; it is reset whenever that list is saved, so that a row always designates the entry the user sees.
class FilesTab : public FlippedView
{
    Q_OBJECT
public:
    explicit FilesTab(QWidget *parent = nullptr);

    void ReloadFiles();
    // Reloads when the panel's Files section changed since the last reload.
    void FollowPanelChanges();

private:
    void AddFiles();
    void RemoveSelectedFile();
    void MoveFile(int from, int to);
    void RenameSelectedFile();

    std::shared_ptr<FileEntryList> m_files;
    TwoColumnTableSource *m_fileSource = nullptr;
    QTableView *m_fileTable = nullptr;
    int m_filesVersion = 0;
};
