/*
 * Turns favorite kinds into their stored text and back, and opens a favorite by its kind. Open
 * sends folders to FolderOpener and URLs with a scheme to the desktop's URL opener. Apps go
 * through OpenApplication, which tries a desktop entry, then a directly executable file, then the
 * desktop's file opener. Separators do nothing.
 */
#include "Services/Favorite.h"

#include "Services/FolderOpener.h"
#include "Services/TextNumbers.h"
#include "platform/Workspace.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <exception>

namespace {

void OpenApplication(const QString &target)
{
    // A desktop entry handed to the URL opener would land in a text editor on most desktops.
    if (target.endsWith(QLatin1String(".desktop"))) {
        Workspace::Shared().LaunchDesktopEntry(target);
        return;
    }
    // A file with the execute bit starts with no arguments; anything else goes to the desktop
    // opener as a file URL.
    const QFileInfo info(target);
    if (info.isFile() && info.isExecutable()) {
        QProcess::startDetached(target, {});
        return;
    }
    Workspace::Shared().OpenUrl(QUrl::fromLocalFile(target));
}

}

QString FavoriteTypeName(FavoriteType type)
{
    switch (type) {
    case FavoriteType::App: return QStringLiteral("App");
    case FavoriteType::Folder: return QStringLiteral("Folder");
    case FavoriteType::Url: return QStringLiteral("Url");
    case FavoriteType::Separator: return QStringLiteral("Separator");
    }
    // Reached only for a number outside the four members, e.g. 7 gives "7", which
    // ParseFavoriteType reads back as 7.
    return TextNumbers::FormatInt(static_cast<int>(type));
}

std::optional<FavoriteType> ParseFavoriteType(const QString &text)
{
    const QString name = text.trimmed();
    for (FavoriteType type : { FavoriteType::App, FavoriteType::Folder, FavoriteType::Url, FavoriteType::Separator }) {
        if (name == FavoriteTypeName(type))
            return type;
    }
    // Names are tried first, so "Url" gives 2; any other integer, e.g. "9", is kept as it is.
    if (const auto value = TextNumbers::ParseInt32(name))
        return static_cast<FavoriteType>(*value);
    return std::nullopt;
}

void Favorite::Open() const
{
    try {
        switch (Type) {
        case FavoriteType::Folder: FolderOpener::Open(Target); return;
        case FavoriteType::Url: {
            const QUrl url(Target, QUrl::StrictMode);
            // Text without a scheme, such as "example.com", is not opened.
            if (url.isValid() && !url.scheme().isEmpty())
                Workspace::Shared().OpenUrl(url);
            return;
        }
        case FavoriteType::Separator: return;
        case FavoriteType::App:
        // An unknown stored number opens like App.
        default:
            if (!Target.isEmpty())
                OpenApplication(Target);
            return;
        }
    } catch (const std::exception &) {
        // Opening a favorite never brings the program down.
    }
}
