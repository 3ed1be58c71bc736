/*
 * Builds the user's trash folder paths from the XDG data home and tells whether a path names
 * either of them.
 */
#include "platform/Trash.h"

#include "platform/XdgDirs.h"

namespace Trash {

QString Folder() { return XdgDirs::DataHome() + QStringLiteral("/Trash"); }

QString FilesFolder() { return Folder() + QStringLiteral("/files"); }

bool IsTrashPath(const QString &path)
{
    QString trimmed = path;
    // A lone "/" stays as it is, while ".../Trash/" becomes ".../Trash".
    if (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.compare(Folder(), Qt::CaseInsensitive) == 0
        || trimmed.compare(FilesFolder(), Qt::CaseInsensitive) == 0;
}

}
