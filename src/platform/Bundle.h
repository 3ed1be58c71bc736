#pragma once

#include <QString>

// The program's identity and where its resources are.
namespace Bundle {

QString Identifier(); // "com.morsquel.Tavrenk"
QString ShortVersion();

// Captured once at start-up, before an update could replace the file on disk.
void CaptureExecutablePath(const QString &path);
QString ExecutablePath();

// <executable folder>/resources/<name>
QString ResourcePath(const QString &name);

}
