#pragma once

#include <QString>

// Opens folders: in the separate file browser Dunmarrow when the user chose it and it is installed, otherwise
// with the desktop's file manager. Stateless; main thread.
class FolderOpener
{
public:
    static void Open(const QString &path);
    // True when the file browser's desktop entry was found and asked to open the folder.
    static bool OpenInDunmarrow(const QString &path);
    // The user's Trash, which always opens in the file manager.
    static bool IsTrash(const QString &path);

    // The file browser's bundle identifier, which is also its desktop-file id without ".desktop".
    static const QString DunmarrowBundleIdentifier;
};
