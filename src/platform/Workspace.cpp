#include "platform/Workspace.h"

#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>

#include <atomic>

namespace {

class DesktopWorkspace final : public Workspace
{
public:
    QIcon IconForFile(const QString &path) override
    {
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

void Workspace::SetForTesting(Workspace *workspace) { g_override.store(workspace); }
