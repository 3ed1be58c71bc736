#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

// The small picture of each website, for the panel's Websites rows and the rail's web links. `For` answers at
// once from memory or from the PNG cache in the "favicons" folder; when it has nothing it searches the site in
// the background (the declared icon, "/apple-touch-icon.png", "/favicon.ico", then a public favicon service),
// stores the best PNG and marks the Websites section changed.
class FaviconService
{
public:
    // Main thread only. Never waits for the network. None while nothing is known yet, or for good this run when
    // the site had no icon.
    static std::optional<QImage> For(const QString &url);

    // The host in ACE form, lower case, ":" made "_", "[" and "]" removed; only [a-z0-9._-], at most 200
    // characters, never "." or "..": anything else is none, so no outside text can shape a file name.
    static std::optional<QString> HostOf(const QString &url);
    // The cache file of a host key; creates the favicons folder. Throws StorageError when it cannot.
    static QString CachePath(const QString &key);
    // A name CachePath gives its files.
    static bool IsCacheFileName(const QString &name);

    // The first quoted value of an attribute in a tag (the name is not anchored: "data-href" counts as "href").
    static std::optional<QString> TagAttribute(const QString &tag, const QString &name);
    // The href of the largest icon a home page declares, when it is declared at least 48 pixels; unresolved.
    static std::optional<QString> DeclaredIcon(const QString &html);
    // The first image of the bytes as PNG, when it is at least 16 x 16 (and no side is declared over 4096).
    static std::optional<QByteArray> DecodeToPng(const QByteArray &bytes);
    static bool HasTransparentCorner(const QByteArray &png);

    // Tests: no search is running.
    static bool IsIdleForTesting();
    // Tests: forgets everything held in memory, as a restart of the program would.
    static void ResetForTesting();
};
