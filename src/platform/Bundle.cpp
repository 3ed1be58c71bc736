/*
 * Answers where the running program and its files are. The executable's path is captured once and
 * cached. Resources and the README are looked for beside the executable, then under the install
 * prefix around it. The program also tells whether it runs from a ".app" folder marked for
 * self-update. Test setters, all under one mutex, override the resource folder, the application
 * folder and the default for update notices.
 */
#include "platform/Bundle.h"

#include "TavrenkBuildInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <sys/stat.h>

namespace Bundle {

namespace {
std::mutex g_mutex;
QString g_executablePath;
// Nested optional: an empty outer value means no override, and an empty inner value is an override
// that says there is no application folder.
std::optional<std::optional<QString>> g_applicationFolderOverride;
QString g_resourceFolderForTesting;
std::optional<bool> g_systemInstallNoticesOverride;
}

QString ShortVersion() { return QString::fromLatin1(TavrenkBuildInfo::Version); }

void CaptureExecutablePath(const QString &path)
{
    std::lock_guard lock(g_mutex);
    // Made absolute, so later lookups do not depend on the working folder.
    g_executablePath = QFileInfo(path).absoluteFilePath();
}

QString ExecutablePath()
{
    {
        std::lock_guard lock(g_mutex);
        if (!g_executablePath.isEmpty())
            return g_executablePath;
    }
    // Without a QCoreApplication the path is empty. An empty capture counts as none, so the next
    // call tries again.
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    CaptureExecutablePath(path);
    return path;
}

QString ResourcePath(const QString &name)
{
    {
        std::lock_guard lock(g_mutex);
        if (!g_resourceFolderForTesting.isEmpty())
            return g_resourceFolderForTesting + QLatin1Char('/') + name;
    }
    return ResourceFolderFor(ExecutablePath()) + QLatin1Char('/') + name;
}

namespace {

// `besideProgram` inside the executable's folder when it exists, else `installed` below the prefix around it.
QString BesideOrInstalled(const QString &executablePath, const QString &besideProgram, const QString &installed)
{
    const QString folder = QFileInfo(executablePath).absolutePath();
    const QString beside = folder + QLatin1Char('/') + besideProgram;
    // For example, /opt/t/bin/tavrenk with no bin/resources beside it resolves to
    // /opt/t/share/tavrenk.
    if (QFileInfo::exists(beside))
        return beside;
    return QDir::cleanPath(folder + QStringLiteral("/../") + installed);
}

}

QString ResourceFolderFor(const QString &executablePath)
{
    return BesideOrInstalled(executablePath, QStringLiteral("resources"), QStringLiteral("share/tavrenk"));
}

QString ReadmePath() { return ReadmePathFor(ExecutablePath()); }

QString ReadmePathFor(const QString &executablePath)
{
    return BesideOrInstalled(executablePath, QStringLiteral("README.md"),
                             QStringLiteral("share/doc/tavrenk/README.md"));
}

std::optional<QString> ApplicationFolderFor(const QString &executablePath)
{
    if (executablePath.isEmpty())
        return std::nullopt;
    const QString cleaned = QDir::cleanPath(QFileInfo(executablePath).absoluteFilePath());
    const QFileInfo executable(cleaned);
    const QString binFolder = executable.absolutePath();
    // For example, /x/Foo.app/bin/tavrenk gives /x/Foo.app. The size check below rejects a folder
    // named just ".app".
    if (QFileInfo(binFolder).fileName() != QStringLiteral("bin"))
        return std::nullopt;
    const QString folder = QFileInfo(binFolder).absolutePath();
    const QString name = QFileInfo(folder).fileName();
    if (name.size() <= 4 || !name.endsWith(QStringLiteral(".app")))
        return std::nullopt;
    struct stat marker
    {
    };
    const QByteArray markerPath = QFile::encodeName(folder + QStringLiteral("/self-update"));
    // lstat, so a symlink named self-update does not count as the marker; only a regular file
    // does.
    if (::lstat(markerPath.constData(), &marker) != 0 || !S_ISREG(marker.st_mode))
        return std::nullopt;
    return folder;
}

std::optional<QString> ApplicationFolder()
{
    {
        std::lock_guard lock(g_mutex);
        if (g_applicationFolderOverride)
            return *g_applicationFolderOverride;
    }
    return ApplicationFolderFor(ExecutablePath());
}

void SetApplicationFolderForTesting(const std::optional<QString> &folder)
{
    std::lock_guard lock(g_mutex);
    g_applicationFolderOverride = folder;
}

void ResetApplicationFolderForTesting()
{
    std::lock_guard lock(g_mutex);
    g_applicationFolderOverride.reset();
}

bool UpdateNoticesByDefault()
{
    // A self-updating application folder always gets update notices; otherwise the test override
    // applies, then the build default.
    if (ApplicationFolder())
        return true;
    std::lock_guard lock(g_mutex);
    return g_systemInstallNoticesOverride.value_or(TavrenkBuildInfo::SystemInstallUpdateNotices);
}

void SetSystemInstallUpdateNoticesForTesting(std::optional<bool> on)
{
    std::lock_guard lock(g_mutex);
    g_systemInstallNoticesOverride = on;
}

std::optional<QString> PathForResource(const QString &name, const QString &type, const QString &folder)
{
    // For example, name "icon", type "png" and folder "img" give "img/icon.png" inside the
    // resource folder.
    const QString relative
        = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + name + QLatin1Char('.') + type;
    const QString path = ResourcePath(relative);
    const QFileInfo info(path);
    // A missing path, or one that is a folder, gives none.
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    return path;
}

void SetResourceFolderForTesting(const QString &folder)
{
    std::lock_guard lock(g_mutex);
    g_resourceFolderForTesting = folder;
}

}
