#pragma once

#include <QString>

#include <optional>

// The program's identity and where its resources are.
namespace Bundle {

QString Identifier(); // "com.morsquel.Tavrenk"
QString ShortVersion();

// Captured once at start-up, before an update could replace the file on disk.
void CaptureExecutablePath(const QString &path);
QString ExecutablePath();

// <executable folder>/resources/<name>
QString ResourcePath(const QString &name);

// <resources>/<folder>/<name>.<type> when that is an existing regular file.
std::optional<QString> PathForResource(const QString &name, const QString &type, const QString &folder = {});

// Points the resource folder elsewhere (tests run from the build tree); "" restores the default.
void SetResourceFolderForTesting(const QString &folder);

}
