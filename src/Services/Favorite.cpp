#include "Services/Favorite.h"

#include "Services/TextNumbers.h"

QString FavoriteTypeName(FavoriteType type)
{
    switch (type) {
    case FavoriteType::App: return QStringLiteral("App");
    case FavoriteType::Folder: return QStringLiteral("Folder");
    case FavoriteType::Url: return QStringLiteral("Url");
    case FavoriteType::Separator: return QStringLiteral("Separator");
    }
    return TextNumbers::FormatInt(static_cast<int>(type));
}

std::optional<FavoriteType> ParseFavoriteType(const QString &text)
{
    const QString name = text.trimmed();
    for (FavoriteType type : { FavoriteType::App, FavoriteType::Folder, FavoriteType::Url, FavoriteType::Separator }) {
        if (name == FavoriteTypeName(type))
            return type;
    }
    if (const auto value = TextNumbers::ParseInt32(name))
        return static_cast<FavoriteType>(*value);
    return std::nullopt;
}
