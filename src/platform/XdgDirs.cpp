/*
 * Resolves the XDG base folders from the environment and creates folder chains. ConfigHome and
 * DataHome go through FromEnvironment, which falls back to a folder under HomeDir; EnsureDir makes
 * each missing parent first, walking up by recursion.
 */
#include "platform/XdgDirs.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace XdgDirs {

namespace {

QString FromEnvironment(const char *name, const char *fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(name);
    // The base-directory rules ignore relative values: they would resolve against the current folder.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    // With the variable unset and HOME=/home/u, ConfigHome yields /home/u/.config.
    return QDir::cleanPath(HomeDir() + QLatin1Char('/') + QLatin1String(fallbackUnderHome));
}

}

QString HomeDir()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    // Only an empty or unset HOME falls through to Qt's own home lookup.
    return QDir::homePath();
}

QString ConfigHome() { return FromEnvironment("XDG_CONFIG_HOME", ".config"); }
QString DataHome() { return FromEnvironment("XDG_DATA_HOME", ".local/share"); }

bool EnsureDir(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    if (clean.isEmpty())
        return false;
    if (QFileInfo(clean).isDir())
        return true;
    const int slash = clean.lastIndexOf(QLatin1Char('/'));
    // slash > 0 stops the recursion at the root: "/a" has its slash at 0. "a/b" recurses to "a",
    // which has no slash.
    if (slash > 0 && !EnsureDir(clean.left(slash)))
        return false;
    const QByteArray native = QFile::encodeName(clean);
    if (::mkdir(native.constData(), 0700) == 0)
        return true;
    // Another process may have made the folder in between; EEXIST counts as success only when the
    // existing entry is a folder, not a file.
    return errno == EEXIST && QFileInfo(clean).isDir();
}

}
