#pragma once

#include "Services/Favorite.h"

#include <functional>

// The questions that add a favorite: an application (a desktop entry), a folder or a web address. Each runs
// modally through the dialog service and, when a favorite was added, calls onAdded (skipped when unset).
class FavoritePrompts
{
public:
    static void AddApp(const std::function<void()> &onAdded);
    static void AddFolder(const std::function<void()> &onAdded);
    static void AddUrl(const std::function<void()> &onAdded);
    // Appends the favorite to the stored list (duplicates allowed), then calls onAdded.
    static void Add(const Favorite &favorite, const std::function<void()> &onAdded);

    // The favorite "Add URL…" makes of the typed text, or none for an empty or unparsable text.
    static std::optional<Favorite> UrlFavorite(const QString &typed);
    // A folder's favorite name: its last component, or the whole path when that is empty ("/").
    static QString FolderName(const QString &path);
};
