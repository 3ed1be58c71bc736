#pragma once

#include <QString>

#include <optional>

// Stored by member name; a stored integer that no member has is kept as it is and behaves like App.
enum class FavoriteType : int {
    App = 0,
    Folder = 1,
    Url = 2,
    Separator = 3,
};

// The member name ("App", "Folder", "Url", "Separator"), or the value in decimal for any other number.
QString FavoriteTypeName(FavoriteType type);
// A member name (case-sensitive) or a decimal integer, white space around it ignored.
std::optional<FavoriteType> ParseFavoriteType(const QString &text);

// One entry of the favorites rail. Callers set the fields after creating it.
struct Favorite
{
    QString Name;
    QString Target;
    FavoriteType Type = FavoriteType::App;

    // Opens the favorite by its type; a failure is dropped in silence. Main thread.
    void Open() const;

    bool operator==(const Favorite &) const = default;
};
