/*
 * Builds the panel rows for saved snippets, websites, folders, apps and files, each from its
 * stored list read when the rows are built. Rows capture their own path, URL or shared entry.
 * Their delete actions load the current list again, remove that element and save it, rather than
 * editing the list the rows came from. Activating a folder or app that no longer exists goes to
 * OfferPathRemoval, which asks before removing the shortcut.
 */
#include "UI/Panel/PanelSections.h"

#include "Services/FaviconService.h"
#include "Services/FileIcons.h"
#include "Services/FileStore.h"
#include "Services/FolderOpener.h"
#include "Services/PanelData.h"
#include "Services/PasteService.h"
#include "Services/Settings.h"
#include "Services/SnippetStore.h"
#include "platform/DialogService.h"
#include "platform/Trash.h"
#include "platform/Workspace.h"
#include "platform/XdgDirs.h"

#include <QFileInfo>
#include <QPixmap>
#include <QUrl>

#include <algorithm>

namespace {

void PasteText(const QString &text)
{
    PasteService::CopyText(text);
    PasteService::SynthesizeCmdV();
}

std::shared_ptr<PanelItem> DeleteShortcutRow(QList<PanelMenuEntry> menu)
{
    // Starts a row with the given menu and "Delete Shortcut" in StayOpenTitles; callers fill in
    // the title, icon and activation.
    auto item = std::make_shared<PanelItem>();
    item->ContextMenu = std::move(menu);
    item->StayOpenTitles = { QStringLiteral("Delete Shortcut") };
    return item;
}

// Removes the first element equal to `path` from the stored list; every section is marked changed.
void DeletePathShortcut(const QString &path, const std::function<QStringList()> &load,
                        const std::function<void(const QStringList &)> &save)
{
    // The list is loaded fresh. If the path is no longer in it, nothing is saved or bumped. Only
    // the first duplicate is removed.
    QStringList list = load();
    if (!list.removeOne(path))
        return;
    save(list);
    PanelData::Bump();
}

QString FolderTitle(const QString &path, const QString &home)
{
    // The match is an exact string comparison, so a home path with a trailing slash does not count
    // as home.
    if (path == home)
        return QStringLiteral("Home");
    // "/home/u/Docs" gives "Docs". A path ending in '/', such as "/", has an empty last part and
    // is shown whole.
    const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return last.isEmpty() ? path : last;
}

template <typename List, typename Element>
void EraseSame(List &list, const std::shared_ptr<Element> &element)
{
    // Compares the shared pointers, so only that same object is removed, not one with equal
    // contents. If it is not found, the list is left unchanged.
    const auto found = std::find(list.begin(), list.end(), element);
    if (found != list.end())
        list.erase(found);
}

void LaunchApp(const QString &path, const QString &title)
{
    const QFileInfo info(path);
    // Checked in this order: missing, then .desktop file, then executable. An executable .desktop
    // file therefore still goes through LaunchDesktopEntry. Anything else, such as a directory or
    // a document, is opened through its URL.
    if (!info.exists()) {
        PanelSections::OfferPathRemoval(QStringLiteral("App"), title, path, &Settings::ListApps, &Settings::SetListApps,
                                        PanelSectionKind::Apps);
        return;
    }
    if (info.isFile() && path.endsWith(QLatin1String(".desktop"))) {
        // An entry without a usable Exec line starts nothing; that is not worth a message.
        Workspace::Shared().LaunchDesktopEntry(path);
        return;
    }
    if (info.isFile() && info.isExecutable()) {
        Workspace::Shared().StartProgram(path);
        return;
    }
    Workspace::Shared().OpenUrl(QUrl::fromLocalFile(path));
}

}

PanelItemList PanelSections::SnippetItems()
{
    const std::shared_ptr<SnippetList> snippets = SnippetStore::Load();
    // An empty store gives one placeholder row.
    if (snippets->empty())
        return Placeholder(QStringLiteral("No snippets yet — add them in Preferences"));
    PanelItemList items;
    for (const std::shared_ptr<Snippet> &snippet : *snippets) {
        auto item = std::make_shared<PanelItem>();
        item->Title = snippet->Name;
        item->ToolTip = snippet->Text;
        item->Symbol = QStringLiteral("note.text");
        item->OnActivate = [snippet] { PasteText(snippet->Text); };
        item->StayOpenTitles = { QStringLiteral("Delete") };
        item->ContextMenu = {
            { QStringLiteral("Paste"), [snippet] { PasteText(snippet->Text); } },
            { QStringLiteral("Copy"), [snippet] { PasteService::CopyText(snippet->Text); } },
            { QStringLiteral("Delete"),
              [snippet] {
                  // Delete loads the store again, so snippets added since the list was built
                  // survive the save.
                  const std::shared_ptr<SnippetList> current = SnippetStore::Load();
                  EraseSame(*current, snippet);
                  SnippetStore::Save(current);
              } },
        };
        items.append(item);
    }
    return items;
}

PanelItemList PanelSections::UrlItems()
{
    const QList<Settings::Website> sites = Settings::ListUrls();
    if (sites.isEmpty())
        return Placeholder(QStringLiteral("No websites yet — add them in Preferences"));
    PanelItemList items;
    // Each site is a name and URL pair; both are captured by value in the actions below.
    for (const auto &[name, url] : sites) {
        auto item = DeleteShortcutRow({
            { QStringLiteral("Copy URL"), [url] { PasteService::CopyText(url); } },
            { QStringLiteral("Edit Shortcut…"),
              [name, url] {
                  if (EditWebsite)
                      EditWebsite(name, url);
              } },
            { QStringLiteral("Delete Shortcut"),
              [name, url] {
                  QList<Settings::Website> current = Settings::ListUrls();
                  // A site is matched on both name and URL. If nothing matches, nothing is saved.
                  if (!current.removeOne(Settings::Website(name, url)))
                      return;
                  Settings::SetListUrls(current);
              } },
        });
        item->Title = name;
        // The favicon is used only when FaviconService has an image for the URL.
        if (const std::optional<QImage> icon = FaviconService::For(url))
            item->Icon = QIcon(QPixmap::fromImage(*icon));
        item->Symbol = QStringLiteral("link");
        item->OnActivate = [url] {
            // The same strict check as in the clipboard rows: an invalid address or one without a
            // scheme opens nothing.
            const QUrl parsed(url, QUrl::StrictMode);
            if (parsed.isValid() && !parsed.scheme().isEmpty())
                Workspace::Shared().OpenUrl(parsed);
        };
        items.append(item);
    }
    return items;
}

PanelItemList PanelSections::FolderItems()
{
    const QString home = XdgDirs::HomeDir();
    PanelItemList items;
    for (const QString &path : Settings::ListFolders()) {
        const QString title = FolderTitle(path, home);
        auto item = DeleteShortcutRow({
            { QStringLiteral("Delete Shortcut"),
              [path] { DeletePathShortcut(path, &Settings::ListFolders, &Settings::SetListFolders); } },
        });
        item->Title = title;
        item->Icon = FileIcons::ForFolder(path);
        item->OnActivate = [path, title] {
            // Whether the folder exists is checked at click time. A folder that is gone leads to
            // the removal question instead of an error.
            if (QFileInfo(path).isDir())
                FolderOpener::Open(path);
            else
                OfferPathRemoval(QStringLiteral("Folder"), title, path, &Settings::ListFolders,
                                 &Settings::SetListFolders, PanelSectionKind::Folders);
        };
        items.append(item);
    }
    // Trash is appended only when the setting is on and the trash folder exists. The empty check
    // comes after, so a list holding only Trash shows no placeholder.
    if (Settings::ShowTrashInFolders() && QFileInfo(Trash::Folder()).isDir()) {
        auto trash = std::make_shared<PanelItem>();
        trash->Title = QStringLiteral("Trash");
        trash->Symbol = QStringLiteral("trash");
        // The file managers behind the desktop's opener show their real Trash view for this address; without a
        // handler for it, the trashed files' folder is the next best thing.
        trash->OnActivate = [] {
            Workspace::Shared().OpenUrlWithFallback(QUrl(QStringLiteral("trash:///")),
                                                    QUrl::fromLocalFile(Trash::FilesFolder()));
        };
        items.append(trash);
    }
    if (items.isEmpty())
        return Placeholder(QStringLiteral("No folders yet — add them in Preferences"));
    return items;
}

PanelItemList PanelSections::AppItems()
{
    const QStringList apps = Settings::ListApps();
    if (apps.isEmpty())
        return Placeholder(QStringLiteral("No apps yet — add them in Preferences"));
    PanelItemList items;
    for (const QString &path : apps) {
        const QString title = Workspace::Shared().AppDisplayName(path);
        auto item = DeleteShortcutRow({
            { QStringLiteral("Delete Shortcut"),
              [path] { DeletePathShortcut(path, &Settings::ListApps, &Settings::SetListApps); } },
        });
        item->Title = title;
        item->Icon = Workspace::Shared().IconForFile(path);
        item->OnActivate = [path, title] { LaunchApp(path, title); };
        items.append(item);
    }
    return items;
}

PanelItemList PanelSections::FileItems()
{
    const std::shared_ptr<FileEntryList> files = FileStore::Load();
    if (files->empty())
        return Placeholder(QStringLiteral("No files yet — add them in Preferences"));
    PanelItemList items;
    for (const std::shared_ptr<FileEntry> &entry : *files) {
        // Missing entries are dimmed, get a question-mark symbol and a "Missing —" tooltip, and
        // have no "Show in File Manager" entry. Activation is still offered.
        const bool missing = entry->Missing;
        const QString path = entry->LastPath;
        auto item = std::make_shared<PanelItem>();
        item->Title = entry->Name;
        item->ToolTip = missing ? QStringLiteral("Missing — ") + path : path;
        // An entry not marked missing still needs to exist as a regular file now to get an icon.
        if (!missing && QFileInfo(path).isFile())
            item->Icon = Workspace::Shared().IconForFile(path);
        item->Symbol = missing ? QStringLiteral("questionmark.circle") : QStringLiteral("doc");
        item->Dimmed = missing;
        item->OnActivate = [entry] { FileStore::OpenEntry(entry); };
        if (!missing) {
            item->ContextMenu.append(
                { QStringLiteral("Show in File Manager"), [path] { Workspace::Shared().RevealFiles({ path }); } });
        }
        item->ContextMenu.append({ QStringLiteral("Delete Shortcut"), [entry] {
                                      // Loads the store again and removes this very entry object
                                      // before saving.
                                      const std::shared_ptr<FileEntryList> current = FileStore::Load();
                                      EraseSame(*current, entry);
                                      FileStore::Save(current);
                                  } });
        item->StayOpenTitles = { QStringLiteral("Delete Shortcut") };
        items.append(item);
    }
    return items;
}

void PanelSections::OfferPathRemoval(const QString &kindWord, const QString &name, const QString &path,
                                     const std::function<QStringList()> &load,
                                     const std::function<void(const QStringList &)> &save, PanelSectionKind kind)
{
    // The panel's grab is released first, when a handler is set, so the alert can get input.
    if (ReleasePanelGrab)
        ReleasePanelGrab();
    DialogService::Alert alert;
    alert.Message = kindWord + QStringLiteral(" is missing");
    alert.InformativeText = QStringLiteral("“") + name
        + QStringLiteral("” can’t be found. It may have been deleted or does not exist on this computer.");
    alert.Path = path;
    alert.Buttons = { QStringLiteral("Remove Shortcut"), QStringLiteral("Keep") };
    // Only the first button, Remove Shortcut, goes on; Keep or closing the alert leaves the list
    // alone.
    if (DialogService::Shared().RunAlert(alert) != DialogService::FirstButton)
        return;
    // Reloaded after the dialog, since the list may have changed while it was open. If the path is
    // already gone, nothing is saved.
    QStringList list = load();
    if (!list.removeOne(path))
        return;
    save(list);
    // Only the given section is bumped, unlike DeletePathShortcut, which bumps all of them.
    PanelData::Bump(kind);
}
