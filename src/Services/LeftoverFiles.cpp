/*
 * Sweeps interrupted-save leftovers from each folder the program writes to. For each folder,
 * AtomicFile is handed a filter of the names written there, and every removed path is gathered
 * into one list.
 */
#include "Services/LeftoverFiles.h"

#include "Services/ClipboardHistoryService.h"
#include "Services/FaviconService.h"
#include "Services/FileStore.h"
#include "Services/SnippetStore.h"
#include "Services/StoragePaths.h"
#include "platform/AtomicFile.h"
#include "platform/LoginItem.h"
#include "platform/UserDefaults.h"

#include <QFileInfo>

namespace {

// The filter keeps its own copy of the names, so it outlives the list it was built from.
std::function<bool(const QString &)> OneOf(const QStringList &names)
{
    return [names](const QString &name) { return names.contains(name); };
}

}

QStringList LeftoverFiles::Remove(std::chrono::system_clock::time_point before)
{
    QStringList removed;
    const QString data = StoragePaths::RootLocation();
    // The store paths can throw StorageError. The catch then skips only the data-folder lists, and
    // the images and favicons folders below are still swept.
    try {
        const QStringList lists { QFileInfo(SnippetStore::FilePath()).fileName(),
                                  QFileInfo(FileStore::FilePath()).fileName(), ClipboardHistoryService::FileName() };
        removed += AtomicFile::RemoveLeftovers(data, before, OneOf(lists));
    } catch (const StorageError &) {
        // No storage folder, so nothing was left in it.
    }
    removed += AtomicFile::RemoveLeftovers(data + QStringLiteral("/images"), before,
                                           &ClipboardHistoryService::IsPictureFileName);
    removed
        += AtomicFile::RemoveLeftovers(data + QStringLiteral("/favicons"), before, &FaviconService::IsCacheFileName);
    // For the preferences file and the autostart entry, only the folder holding each one is
    // searched, and only for that one file name.
    for (const QString &path : { UserDefaults::Standard().FilePath(), LoginItem::EntryPath() }) {
        const QFileInfo file(path);
        removed += AtomicFile::RemoveLeftovers(file.path(), before, OneOf({ file.fileName() }));
    }
    return removed;
}
