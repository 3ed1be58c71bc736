/*
 * Builds favorites from modal choices and appends them to the stored list through Add, the one
 * place in this file that writes the list and calls onAdded. AddApp keeps the first chosen
 * application, AddFolder the chosen folder, and AddUrl parses the text of a line edit shown in an
 * alert through UrlFavorite. Cancelling a question or choosing nothing stores nothing.
 */
#include "UI/Panel/FavoritePrompts.h"

#include "Services/Settings.h"
#include "platform/DialogService.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QUrl>

#include <memory>

void FavoritePrompts::Add(const Favorite &favorite, const std::function<void()> &onAdded)
{
    QList<Favorite> favorites = Settings::Favorites();
    favorites.append(favorite);
    Settings::SetFavorites(favorites);
    if (onAdded)
        onAdded();
}

void FavoritePrompts::AddApp(const std::function<void()> &onAdded)
{
    DialogService::AppChoice choice;
    choice.Title = QStringLiteral("Add App");
    choice.AcceptLabel = QStringLiteral("Add");
    const std::optional<QStringList> paths = DialogService::Shared().ChooseApplications(choice);
    // A cancelled dialog, an empty selection or an empty first path returns without storing; of
    // several chosen apps only the first is kept.
    if (!paths || paths->isEmpty() || paths->constFirst().isEmpty())
        return;
    const QString path = paths->constFirst();
    Favorite favorite;
    favorite.Type = FavoriteType::App;
    favorite.Name = Workspace::Shared().AppDisplayName(path);
    favorite.Target = path;
    Add(favorite, onAdded);
}

QString FavoritePrompts::FolderName(const QString &path)
{
    // cleanPath drops a trailing slash first, so /home/me/Music/ yields Music; for / the file name
    // is empty and the whole path is used.
    const QString name = QFileInfo(QDir::cleanPath(path)).fileName();
    return name.isEmpty() ? path : name;
}

void FavoritePrompts::AddFolder(const std::function<void()> &onAdded)
{
    DialogService::FileChoice choice;
    choice.Title = QStringLiteral("Add Folder");
    choice.AcceptLabel = QStringLiteral("Add");
    // Not the program's working directory: the user's own folders are where favorites come from.
    choice.StartFolder = QDir::homePath();
    const std::optional<QString> path = DialogService::Shared().ChooseFolder(choice);
    if (!path || path->isEmpty())
        return;
    Favorite favorite;
    favorite.Type = FavoriteType::Folder;
    favorite.Name = FolderName(*path);
    favorite.Target = *path;
    Add(favorite, onAdded);
}

std::optional<Favorite> FavoritePrompts::UrlFavorite(const QString &typed)
{
    QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (!text.contains(QLatin1String("://")))
        text = QStringLiteral("https://") + text;
    // StrictMode rejects malformed input that tolerant parsing would repair.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    Favorite favorite;
    favorite.Type = FavoriteType::Url;
    favorite.Name = url.host().isEmpty() ? text : url.host();
    favorite.Target = text;
    return favorite;
}

void FavoritePrompts::AddUrl(const std::function<void()> &onAdded)
{
    auto field = std::make_unique<QLineEdit>();
    field->setPlaceholderText(QStringLiteral("https://example.com"));
    field->setFixedSize(280, 24);
    DialogService::Alert alert;
    alert.Message = QStringLiteral("Add URL to Favorites");
    alert.InformativeText = QStringLiteral("The link opens in your browser when clicked.");
    alert.Accessory = field.get();
    alert.Buttons = { QStringLiteral("Add"), QStringLiteral("Cancel") };
    const int answer = DialogService::Shared().RunAlert(alert);
    // The dialog may have adopted the field; take the text before anything can delete it.
    const QString typed = field->text();
    // Only the first button adds; any other answer discards the typed text.
    if (answer != DialogService::FirstButton)
        return;
    if (const std::optional<Favorite> favorite = UrlFavorite(typed))
        Add(*favorite, onAdded);
}
