#pragma once

#include "platform/Cancellation.h"

#include <QString>

#include <optional>

// The zip archives that carry an application folder, through libarchive.
namespace UpdateArchive {

inline const QString ExtractFailedMessage = QStringLiteral("The downloaded archive could not be extracted.");
inline const QString MissingApplicationMessage = QStringLiteral("The downloaded archive did not contain Tavrenk.app.");

// Limits on what one archive may unpack to.
constexpr qint64 MaximumEntries = 100000;
constexpr qint64 MaximumTotalSize = qint64(2) * 1024 * 1024 * 1024;

// Unpacks a zip into an existing folder. Every entry is checked before anything is written, and the archive is
// refused as a whole for: an empty or absolute name, a ".." component, a backslash or control character, a type
// other than file, folder or symlink (hard links included), a symlink whose target is absolute or leaves the
// folder, too many entries or bytes. "__MACOSX/" is skipped. Files get 0755 when the owner could execute them,
// else 0644; folders 0755. None on success, else what went wrong (for logs; callers show their own message).
std::optional<QString> Extract(const QString &archive, const QString &destination,
                               const CancellationToken &cancellation = {});

// The application folder inside an extraction folder: "<folder>/Tavrenk.app" when it is a real folder, else the
// first folder whose name ends in ".app" (any letter case), listing a folder's entries before descending, in the
// file system's order. Symlinks are never followed and never qualify.
std::optional<QString> FindApplicationFolder(const QString &extractionFolder);

// Packs a folder into a new zip with the folder's own name as its top entry, keeping modes and symlinks.
std::optional<QString> Pack(const QString &folder, const QString &archive);

}
