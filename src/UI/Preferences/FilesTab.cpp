/*
 * The Files tab shows the store's file entries in a reorderable table and offers Add, Remove and
 * Rename. Each edit changes the shared list in place, saves it with FileStore::Save and then calls
 * ReloadFiles. ReloadFiles loads the list again, records the panel's Files version and refreshes
 * the table. FollowPanelChanges compares that recorded version with the current one, so changes
 * made elsewhere reach the table whenever it is called.
 */
#include "UI/Preferences/FilesTab.h"

#include "Services/FileStore.h"
#include "Services/PanelData.h"
#include "Services/Settings.h"
#include "UI/Preferences/PreferencesControls.h"
#include "UI/Preferences/TwoColumnTableSource.h"
#include "UI/Widgets/RoundedButton.h"
#include "UI/Widgets/WindowFonts.h"
#include "platform/DialogService.h"

#include <QDir>
#include <QLineEdit>
#include <QTableView>
#include <QUrl>

#include <algorithm>

FilesTab::FilesTab(QWidget *parent)
    : FlippedView(parent)
{
    auto *view = this;
    // Loaded before the source exists, because Rows reads m_files; the ReloadFiles call at the end
    // loads it again and records the version.
    m_files = FileStore::Load();

    m_fileSource = new TwoColumnTableSource(view);
    // One row per entry: the name, then the last known path, with a missing mark appended for
    // entries flagged Missing.
    m_fileSource->Rows = [this] {
        QList<TwoColumnTableSource::Row> rows;
        for (const auto &entry : *m_files) {
            const QString mark = entry->Missing ? QStringLiteral(" — missing") : QString();
            rows.append({ entry->Name, entry->LastPath + mark });
        }
        return rows;
    };
    m_fileTable = PreferencesControls::MakeListTable(
        view, QStringLiteral("files.table"), m_fileSource, QStringLiteral("Name"), QStringLiteral("Path"),
        QRect(20, 16, 880, 260), [this](int from, int to) { MoveFile(from, to); });
    m_fileTable->setAccessibleName(QStringLiteral("Files"));

    const PreferencesControls::ListButtons buttons = PreferencesControls::AddListButtons(
        view, QStringLiteral("Add Files…"), [this] { AddFiles(); }, [this] { RemoveSelectedFile(); }, 290);
    buttons.Add->setObjectName(QStringLiteral("files.add"));
    buttons.Remove->setObjectName(QStringLiteral("files.remove"));
    RoundedButton *rename = PreferencesControls::MakeButton(view, QStringLiteral("Rename…"), 306, 290, 110, 24);
    rename->setObjectName(QStringLiteral("files.rename"));
    connect(rename, &QPushButton::clicked, this, [this] { RenameSelectedFile(); });

    ReloadFiles();
}

void FilesTab::ReloadFiles()
{
    m_files = FileStore::Load();
    m_filesVersion = PanelData::VersionOf(PanelSectionKind::Files);
    m_fileSource->Reload();
}

void FilesTab::FollowPanelChanges()
{
    if (PanelData::VersionOf(PanelSectionKind::Files) != m_filesVersion)
        ReloadFiles();
}

void FilesTab::AddFiles()
{
    DialogService::FileChoice choice;
    choice.Mode = DialogService::FileMode::ExistingFiles;
    choice.Multiple = true;
    choice.AcceptLabel = QStringLiteral("Add");
    choice.StartFolder = QDir::homePath();
    const std::optional<QStringList> chosen = DialogService::Shared().ChoosePaths(choice);
    if (!chosen)
        return;
    FileEntryList &list = *m_files;
    // Entries appended in this loop are checked too, so a path chosen twice is added once; empty
    // paths are skipped.
    for (const QString &path : *chosen) {
        const bool listed
            = std::any_of(list.begin(), list.end(), [&path](const auto &entry) { return entry->LastPath == path; });
        if (path.isEmpty() || listed)
            continue;
        auto entry = std::make_shared<FileEntry>();
        entry->Name = PreferencesControls::DisplayNameOfPath(path);
        entry->LastPath = path;
        // When no bookmark can be made, an empty string is stored.
        entry->Bookmark = FileStore::CreateBookmark(QUrl::fromLocalFile(path)).value_or(QString());
        list.push_back(entry);
    }
    // Adding files turns the Files section on when the user had taken it out of the panel.
    constexpr int FilesKind = static_cast<int>(PanelSectionKind::Files);
    // Only when there is at least one entry does the Files section kind get appended to the stored
    // section order, and only if it is absent.
    if (!list.empty()) {
        QList<int> order = Settings::SectionOrder();
        if (order.isEmpty() || !order.contains(FilesKind)) {
            order.append(FilesKind);
            Settings::SetSectionOrder(order);
        }
    }
    // This save happens even when every chosen path was skipped.
    FileStore::Save(m_files);
    ReloadFiles();
}

void FilesTab::RemoveSelectedFile()
{
    // When RemoveEntry reports that nothing was removed, nothing is saved or reloaded.
    if (!PreferencesControls::RemoveEntry(*m_files, PreferencesControls::SelectedRow(m_fileTable)))
        return;
    FileStore::Save(m_files);
    ReloadFiles();
}

void FilesTab::MoveFile(int from, int to)
{
    if (!PreferencesControls::MoveEntry(*m_files, from, to))
        return;
    FileStore::Save(m_files);
    ReloadFiles();
}

void FilesTab::RenameSelectedFile()
{
    const int row = PreferencesControls::SelectedRow(m_fileTable);
    // Rows outside the list, negative ones included, end the rename before any dialog opens.
    if (row < 0 || row >= static_cast<int>(m_files->size()))
        return;
    // The shared pointer keeps this entry alive and identifiable while the modal alert runs.
    const std::shared_ptr<FileEntry> entry = (*m_files)[row];

    // The field stays owned here, and the alert only borrows it, so its text can still be read
    // after RunAlert returns.
    auto field = std::make_unique<QLineEdit>();
    field->setObjectName(QStringLiteral("alert.name"));
    field->setFont(WindowFonts::System());
    field->setGeometry(0, 0, 240, 24);
    field->setText(entry->Name);
    field->setAccessibleName(QStringLiteral("Display name shown in the panel"));
    DialogService::Alert alert;
    alert.Message = QStringLiteral("Rename file entry");
    alert.InformativeText = QStringLiteral("Display name shown in the panel:");
    alert.Buttons = { QStringLiteral("Rename"), QStringLiteral("Cancel") };
    alert.Accessory = field.get();
    const int answer = DialogService::Shared().RunAlert(alert);
    // Surrounding spaces are dropped, so a blank name or any answer but Rename leaves the entry
    // unchanged.
    const QString name = field->text().trimmed();
    if (answer != DialogService::FirstButton || name.isEmpty())
        return;
    // The list may have changed while the question was open: rename the entry asked about, wherever it is now.
    if (std::find(m_files->begin(), m_files->end(), entry) == m_files->end())
        return;
    entry->Name = name;
    FileStore::Save(m_files);
    ReloadFiles();
}
