#include "platform/Workspace.h"

#include "platform/IconCache.h"
#include "platform/Logging.h"
#include "platform/WindowFocus.h"
#include "platform/XdgDirs.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <gio/gdesktopappinfo.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace {

// A string of a desktop entry's main group, localized when asked; empty when the file is not a readable desktop
// entry or lacks the key.
QString DesktopEntryString(const QString &path, const char *key, bool localized)
{
    // Only regular files: a FIFO would block the reader.
    if (!QFileInfo(path).isFile())
        return {};
    GKeyFile *file = g_key_file_new();
    QString value;
    if (g_key_file_load_from_file(file, QFile::encodeName(path).constData(), G_KEY_FILE_NONE, nullptr)) {
        gchar *text = localized ? g_key_file_get_locale_string(file, "Desktop Entry", key, nullptr, nullptr)
                                : g_key_file_get_string(file, "Desktop Entry", key, nullptr);
        if (text)
            value = QString::fromUtf8(text).trimmed();
        g_free(text);
    }
    g_key_file_free(file);
    return value;
}

QIcon DesktopEntryIcon(const QString &path)
{
    const QString icon = DesktopEntryString(path, "Icon", false);
    if (icon.isEmpty())
        return {};
    if (QFileInfo(icon).isAbsolute())
        return QFileInfo(icon).isFile() ? QIcon(icon) : QIcon();
    return QIcon::fromTheme(icon);
}

QIcon ProvideIconForFile(const QString &path)
{
    if (path.endsWith(QLatin1String(".desktop"))) {
        const QIcon entry = DesktopEntryIcon(path);
        if (!entry.isNull() && !entry.pixmap(32).isNull())
            return entry;
    }
    QFileIconProvider provider;
    QIcon icon = provider.icon(QFileInfo(path));
    // Qt answers a path that does not exist with a null icon; the desktop's convention (and the folder
    // fallback that depends on it) is the generic document icon.
    if (icon.isNull())
        icon = provider.icon(QAbstractFileIconProvider::File);
    return icon;
}

class DesktopWorkspace final : public Workspace
{
public:
    QIcon IconForFile(const QString &path) override
    {
        return m_icons.ForPath(path, [&path] { return ProvideIconForFile(path); });
    }

    QIcon FolderImage() override
    {
        return m_icons.ForThemeOnly(QStringLiteral("folder"),
                                    [] { return QFileIconProvider().icon(QAbstractFileIconProvider::Folder); });
    }

    void OpenUrl(const QUrl &url) override
    {
        // The scheme only: the rest of an address may carry something private.
        if (!QDesktopServices::openUrl(url))
            qCWarning(lcApp) << "No program opened a" << url.scheme() << "address";
    }

private:
    IconCache m_icons;
};

// The XDG data folders, most important first.
QStringList DataDirs()
{
    QStringList dirs { XdgDirs::DataHome() };
    const char *system = std::getenv("XDG_DATA_DIRS");
    const QString list
        = system && *system ? QString::fromLocal8Bit(system) : QStringLiteral("/usr/local/share/:/usr/share/");
    for (const QString &dir : list.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QFileInfo(dir).isAbsolute())
            dirs.append(dir);
    }
    return dirs;
}

// The file of a desktop-file id. An id names its file below "applications" with each "/" written as "-", so
// "kde-foo.desktop" may also be "kde/foo.desktop". Our own search: GLib's index caches the XDG folders it saw
// first and learns of new entries only through file monitors.
QString FindDesktopFile(const QString &idOrPath)
{
    if (idOrPath.contains(QLatin1Char('/')))
        return QFileInfo(idOrPath).isAbsolute() && QFileInfo(idOrPath).isFile() ? idOrPath : QString();
    if (!idOrPath.endsWith(QLatin1String(".desktop")))
        return {};
    for (const QString &dir : DataDirs()) {
        QString candidate = idOrPath;
        for (;;) {
            const QString path = dir + QStringLiteral("/applications/") + candidate;
            if (QFileInfo(path).isFile())
                return path;
            const qsizetype dash = candidate.indexOf(QLatin1Char('-'));
            if (dash < 0)
                break;
            candidate[dash] = QLatin1Char('/');
        }
    }
    return {};
}

std::atomic<Workspace *> g_override { nullptr };

}

Workspace &Workspace::Shared()
{
    if (Workspace *fake = g_override.load())
        return *fake;
    static DesktopWorkspace desktop;
    return desktop;
}

QString Workspace::AppDisplayName(const QString &path)
{
    const QString name = DesktopEntryString(path, "Name", true);
    return name.isEmpty() ? QFileInfo(path).completeBaseName() : name;
}

namespace {

// The picture a desktop entry names: a theme icon (the first of its names the theme has) or a file.
QIcon IconOf(GAppInfo *info)
{
    GIcon *icon = g_app_info_get_icon(info);
    if (!icon)
        return {};
    if (G_IS_THEMED_ICON(icon)) {
        const gchar *const *names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        for (; names && *names; ++names) {
            const QString name = QString::fromUtf8(*names);
            if (QIcon::hasThemeIcon(name))
                return QIcon::fromTheme(name);
        }
        return {};
    }
    if (G_IS_FILE_ICON(icon)) {
        gchar *path = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)));
        const QString file = path ? QFile::decodeName(path) : QString();
        g_free(path);
        return !file.isEmpty() && QFileInfo(file).isFile() ? QIcon(file) : QIcon();
    }
    return {};
}

}

QList<Workspace::InstalledApp> Workspace::InstalledApplications()
{
    // Our own walk over the folders, each entry read by GIO: GLib's index of all applications keeps the XDG
    // folders it saw first and learns of new entries only through file monitors.
    QList<InstalledApp> apps;
    QSet<QString> seenIds;
    for (const QString &dir : DataDirs()) {
        const QString root = QDir(dir + QStringLiteral("/applications")).absolutePath();
        QDirIterator it(root, { QStringLiteral("*.desktop") }, QDir::Files, QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files.append(it.next());
        files.sort();
        for (const QString &file : std::as_const(files)) {
            QString id = file.mid(root.size() + 1);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seenIds.contains(id))
                continue;
            seenIds.insert(id);
            // None for an entry that is no application or whose TryExec program is missing.
            GDesktopAppInfo *info = g_desktop_app_info_new_from_filename(QFile::encodeName(file).constData());
            if (!info)
                continue;
            if (!g_desktop_app_info_get_is_hidden(info) && g_app_info_should_show(G_APP_INFO(info))) {
                InstalledApp app;
                app.Name = QString::fromUtf8(g_app_info_get_name(G_APP_INFO(info))).trimmed();
                app.Path = file;
                app.Icon = IconOf(G_APP_INFO(info));
                if (app.Name.isEmpty())
                    app.Name = QFileInfo(file).completeBaseName();
                apps.append(app);
            }
            g_object_unref(info);
        }
    }
    std::stable_sort(apps.begin(), apps.end(), [](const InstalledApp &a, const InstalledApp &b) {
        return QString::compare(a.Name, b.Name, Qt::CaseInsensitive) < 0;
    });
    return apps;
}

bool Workspace::LaunchDesktopEntry(const QString &idOrPath, const QStringList &files)
{
    const QString path = FindDesktopFile(idOrPath);
    if (path.isEmpty()) {
        qCWarning(lcApp) << "No desktop entry" << idOrPath << "is installed; nothing launched";
        return false;
    }
    // Reading the entry checks TryExec: a missing program means no application.
    GDesktopAppInfo *info = g_desktop_app_info_new_from_filename(QFile::encodeName(path).constData());
    if (!info) {
        qCWarning(lcApp) << "The desktop entry" << path << "is no launchable application (or its program is missing)";
        return false;
    }
    if (g_desktop_app_info_get_is_hidden(info)) {
        qCWarning(lcApp) << "The desktop entry" << path << "is hidden; nothing launched";
        g_object_unref(info);
        return false;
    }
    GList *fileList = nullptr;
    for (const QString &file : files)
        fileList = g_list_append(fileList, g_file_new_for_path(QFile::encodeName(file).constData()));
    // GLib expands the Exec field codes into single arguments and spawns the program without a shell.
    GError *error = nullptr;
    g_app_info_launch(G_APP_INFO(info), fileList, nullptr, &error);
    if (error) {
        qCWarning(lcApp) << "The desktop entry" << path << "could not be launched:" << error->message;
        g_error_free(error);
    }
    g_list_free_full(fileList, g_object_unref);
    g_object_unref(info);
    return true;
}

quint64 Workspace::FrontmostWindow() { return WindowFocus::FrontmostForeignWindow(); }

void Workspace::ActivateWindow(quint64 window) { WindowFocus::ActivateWindow(window); }

void Workspace::RevealFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const QString first = paths.first();
    auto openFolder = [first] { Workspace::Shared().OpenUrl(QUrl::fromLocalFile(QFileInfo(first).absolutePath())); };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcApp) << "No D-Bus session bus to ask the file manager to show files; the folder is opened instead";
        openFolder();
        return;
    }
    QStringList uris;
    for (const QString &path : paths)
        uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, openFolder] {
        if (watcher->isError()) {
            qCWarning(lcApp) << "The file manager did not show the files (" << watcher->error().name()
                             << "); the folder is opened instead";
            openFolder();
        }
        watcher->deleteLater();
    });
}

void Workspace::OpenUrlWithFallback(const QUrl &url, const QUrl &fallback)
{
    auto *process = new QProcess(QCoreApplication::instance());
    auto fallBack = [process, fallback] {
        process->deleteLater();
        Workspace::Shared().OpenUrl(fallback);
    };
    QObject::connect(process, &QProcess::finished, process, [process, fallBack](int code, QProcess::ExitStatus status) {
        if (code != 0 || status != QProcess::NormalExit)
            fallBack();
        else
            process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [fallBack](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            qCWarning(lcApp) << "xdg-open could not be started; the fallback address is opened instead";
            fallBack();
        }
    });
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(QStringLiteral("xdg-open"), { url.toString(QUrl::FullyEncoded) });
}

bool Workspace::StartProgram(const QString &path)
{
    const bool started = QProcess::startDetached(path, {}, QDir::homePath());
    if (!started)
        qCWarning(lcApp) << "The program" << path << "could not be started";
    return started;
}

void Workspace::SetForTesting(Workspace *workspace) { g_override.store(workspace); }
