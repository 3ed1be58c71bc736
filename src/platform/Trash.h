#pragma once

#include <QString>

// The freedesktop trash of the user: $XDG_DATA_HOME/Trash.
namespace Trash {

QString Folder();
// The folder that holds the trashed files themselves.
QString FilesFolder();

// True when the path is the trash folder or its files folder: one trailing "/" is ignored (never the root's),
// and so is letter case.
bool IsTrashPath(const QString &path);

}
