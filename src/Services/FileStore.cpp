#include "Services/FileStore.h"

#include "Services/CachedList.h"
#include "platform/Bookmark.h"
#include "platform/DialogService.h"
#include "platform/MainThread.h"
#include "platform/WorkerPool.h"
#include "platform/Workspace.h"

#include <QFileInfo>

#include <algorithm>

namespace {

CachedList<FileEntry> &Store()
{
    static CachedList<FileEntry> store("files.json", TavrenkJsonContext::Default().ListFileEntry,
                                       PanelSectionKind::Files);
    return store;
}

// A folder (an application folder too) never counts as the pinned file. Links are followed.
bool Exists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

QString LastComponent(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

}

std::shared_ptr<FileEntryList> FileStore::Load() { return Store().Load(); }

void FileStore::Save(std::shared_ptr<FileEntryList> list) { Store().Save(std::move(list)); }

QString FileStore::FilePath() { return Store().FilePath(); }

void FileStore::Reload() { Store().Reload(); }

void FileStore::SaveIfUnsaved() { Store().SaveIfUnsaved(); }

void FileStore::ResetForTesting() { Store().Reset(); }

std::optional<QString> FileStore::CreateBookmark(const QUrl &fileUrl)
{
    if (!fileUrl.isLocalFile())
        return std::nullopt;
    const auto record = Bookmark::Shared().Create(fileUrl.toLocalFile());
    if (!record)
        return std::nullopt;
    return QString::fromLatin1(record->toBase64());
}

FileStore::Snapshot FileStore::SnapshotOf(const std::shared_ptr<FileEntry> &entry)
{
    // Deep copies: a shared string whose last reference a worker drops would be freed by whichever thread lets go
    // last, through Qt's reference count, which the thread checker cannot see.
    return { entry, QString(entry->LastPath.constData(), entry->LastPath.size()),
             QString(entry->Bookmark.constData(), entry->Bookmark.size()) };
}

std::optional<QUrl> FileStore::Resolve(const Snapshot &entry)
{
    if (entry.Bookmark.isEmpty()) {
        if (Exists(entry.LastPath))
            return QUrl::fromLocalFile(entry.LastPath);
        return std::nullopt;
    }
    // Text that is not base64 is a bookmark that does not resolve: the last path still gets its chance.
    Bookmark::Resolution resolved;
    const auto record
        = QByteArray::fromBase64Encoding(entry.Bookmark.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (record)
        resolved = Bookmark::Shared().Resolve(record.decoded);
    if (resolved.Path && Exists(*resolved.Path)) {
        const QUrl url = QUrl::fromLocalFile(*resolved.Path);
        if (resolved.Stale || *resolved.Path != entry.LastPath)
            RefreshEntry(entry.Entry, url, *resolved.Path);
        return url;
    }
    if (Exists(entry.LastPath)) {
        // The old bookmark no longer finds the file (an editor's save makes a new file): make a fresh one.
        const QUrl url = QUrl::fromLocalFile(entry.LastPath);
        RefreshEntry(entry.Entry, url, entry.LastPath);
        return url;
    }
    return std::nullopt;
}

void FileStore::RefreshEntry(const std::shared_ptr<FileEntry> &entry, const QUrl &url, const QString &newPath)
{
    MainThread::Post([entry, url, newPath] {
        // A name the user chose stays; the file's own name follows the file.
        if (entry->Name == LastComponent(entry->LastPath))
            entry->Name = LastComponent(newPath);
        entry->LastPath = newPath;
        entry->Missing = false;
        if (const auto bookmark = CreateBookmark(url))
            entry->Bookmark = *bookmark;
        Save(Load());
    });
}

void FileStore::OpenEntry(const std::shared_ptr<FileEntry> &entry)
{
    if (!entry)
        return;
    WorkerPool::Run([snapshot = SnapshotOf(entry)] {
        const std::optional<QUrl> url = Resolve(snapshot);
        // Posted after any refresh that Resolve posted, so the entry is up to date when this runs.
        MainThread::Post([entry = snapshot.Entry, url] {
            if (!url) {
                entry->Missing = true;
                PanelData::Bump(PanelSectionKind::Files);
                OfferRemoval(entry);
                return;
            }
            entry->Missing = false;
            Workspace::Shared().OpenUrl(*url);
        });
    });
}

void FileStore::ValidateInBackground()
{
    std::vector<Snapshot> snapshots;
    for (const auto &entry : *Load()) {
        if (entry)
            snapshots.push_back(SnapshotOf(entry));
    }
    if (snapshots.empty())
        return;
    WorkerPool::Run([snapshots = std::move(snapshots)] {
        for (const Snapshot &snapshot : snapshots) {
            if (Exists(snapshot.LastPath) || Resolve(snapshot))
                continue;
            MainThread::Post([entry = snapshot.Entry] {
                entry->Missing = true;
                PanelData::Bump(PanelSectionKind::Files);
            });
        }
    });
}

void FileStore::OfferRemoval(const std::shared_ptr<FileEntry> &entry)
{
    DialogService::Alert alert;
    alert.Style = DialogService::AlertStyle::Default;
    alert.Message = QStringLiteral("File is missing");
    alert.InformativeText = QStringLiteral("\u201C") + entry->Name
        + QStringLiteral("\u201D can\u2019t be found. It may have been deleted.");
    alert.Path = entry->LastPath;
    alert.Buttons = { QStringLiteral("Remove from Files"), QStringLiteral("Keep") };
    if (DialogService::Shared().RunAlert(alert) != DialogService::FirstButton)
        return;
    const auto list = Load();
    const auto it = std::find(list->begin(), list->end(), entry);
    if (it != list->end())
        list->erase(it);
    Save(list);
}
