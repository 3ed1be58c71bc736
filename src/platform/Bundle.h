#pragma once

#include <QString>

#include <optional>

// The program's identity and where its resources are.
namespace Bundle {

QString ShortVersion();

// Captured once at start-up, before an update could replace the file on disk.
void CaptureExecutablePath(const QString &path);
QString ExecutablePath();

// <resource folder>/<name>
QString ResourcePath(const QString &name);
// "resources" beside the executable when it is there (a build tree, a Tavrenk.app folder), otherwise
// "../share/tavrenk" from the executable's folder (an install into a prefix such as /usr).
QString ResourceFolderFor(const QString &executablePath);
// The README that "Learn More…" opens: beside the executable, otherwise "../share/doc/tavrenk/README.md".
QString ReadmePath();
QString ReadmePathFor(const QString &executablePath);

// The self-updating application folder this copy runs from: the executable sits in "<folder>/bin/", the
// folder's name ends in ".app" and it holds a regular file "self-update". None otherwise (a build tree, a
// system-wide install): a bare install prefix such as /usr is never taken for it.
std::optional<QString> ApplicationFolder();
// The same rule for any executable path; nothing is cached.
std::optional<QString> ApplicationFolderFor(const QString &executablePath);
// Tests: the folder ApplicationFolder reports (none: no folder), until ResetApplicationFolderForTesting.
void SetApplicationFolderForTesting(const std::optional<QString> &folder);
void ResetApplicationFolderForTesting();
// Whether update reminders start on when the user never chose: always for a self-updating folder; for any other
// install as the build chose (CMake option TAVRENK_SYSTEM_INSTALL_UPDATE_NOTICES, which packagers turn off).
bool UpdateNoticesByDefault();
// Tests: stands in for the build's choice; none restores it.
void SetSystemInstallUpdateNoticesForTesting(std::optional<bool> on);
// <resources>/<folder>/<name>.<type> when that is an existing regular file.
std::optional<QString> PathForResource(const QString &name, const QString &type, const QString &folder = {});

// Points the resource folder elsewhere (tests run from the build tree); "" restores the default.
void SetResourceFolderForTesting(const QString &folder);

}
