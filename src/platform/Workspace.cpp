#include "platform/Workspace.h"

#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>

#include <glib.h>

#include <atomic>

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

class DesktopWorkspace final : public Workspace
{
public:
    QIcon IconForFile(const QString &path) override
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

    QIcon FolderImage() override { return QFileIconProvider().icon(QAbstractFileIconProvider::Folder); }

    void OpenUrl(const QUrl &url) override { QDesktopServices::openUrl(url); }
};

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

void Workspace::SetForTesting(Workspace *workspace) { g_override.store(workspace); }
