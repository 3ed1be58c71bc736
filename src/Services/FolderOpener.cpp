/*
 * Opens a folder in Dunmarrow through its desktop entry when possible, else through the desktop's
 * handler for the folder's file URL.
 */
#include "Services/FolderOpener.h"

#include "Services/Settings.h"
#include "platform/Trash.h"
#include "platform/Workspace.h"

#include <QUrl>

const QString FolderOpener::DunmarrowBundleIdentifier = QStringLiteral("com.morsquel.Dunmarrow");

void FolderOpener::Open(const QString &path)
{
    // The Trash check runs only when the setting is on, and a failed launch falls through to the
    // file manager below.
    if (Settings::OpenFoldersInDunmarrow() && !IsTrash(path) && OpenInDunmarrow(path))
        return;
    Workspace::Shared().OpenUrl(QUrl::fromLocalFile(path));
}

bool FolderOpener::OpenInDunmarrow(const QString &path)
{
    return Workspace::Shared().LaunchDesktopEntry(DunmarrowBundleIdentifier + QStringLiteral(".desktop"), { path });
}

bool FolderOpener::IsTrash(const QString &path) { return Trash::IsTrashPath(path); }
