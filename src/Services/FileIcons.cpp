/*
 * Decides whether the desktop's icon for a folder is its generic document icon and, if so, swaps
 * in the folder picture. It compares a SHA-256 of each icon drawn at 16×16. The generic reference
 * hash comes once per run from a probe path. The verdict for each path is remembered until
 * ResetForTesting.
 */
#include "Services/FileIcons.h"

#include "platform/Workspace.h"

#include <QCryptographicHash>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <optional>

namespace {

// A path that never exists, so the desktop answers with its generic document icon.
const QString GenericProbePath = QStringLiteral("/tavrenk-generic-icon-probe");

// Computed once per run; an empty hash stays empty rather than being computed again.
std::optional<QByteArray> g_referenceHash;
QHash<QString, bool> g_isGenericByPath;

}

QIcon FileIcons::ForFolder(const QString &path)
{
    Workspace &workspace = Workspace::Shared();
    const QIcon icon = workspace.IconForFile(path);
    // Only the verdict is cached; the icon itself is asked for again on every call.
    auto it = g_isGenericByPath.constFind(path);
    if (it == g_isGenericByPath.constEnd())
        it = g_isGenericByPath.insert(path, IsGenericDocument(icon));
    if (!it.value())
        return icon;
    const QIcon folder = workspace.FolderImage();
    // With no folder picture from the desktop, the generic icon still beats showing nothing.
    return folder.isNull() ? icon : folder;
}

bool FileIcons::IsGenericDocument(const QIcon &icon)
{
    if (!g_referenceHash)
        g_referenceHash = RasterHash(Workspace::Shared().IconForFile(GenericProbePath));
    const QByteArray hash = RasterHash(icon);
    // An empty hash on either side means not generic, so two null icons never match.
    return !hash.isEmpty() && !g_referenceHash->isEmpty() && hash == *g_referenceHash;
}

QByteArray FileIcons::RasterHash(const QIcon &icon)
{
    if (icon.isNull())
        return {};
    const QPixmap pixmap = icon.pixmap(QSize(16, 16), 1.0);
    if (pixmap.isNull())
        return {};
    QImage buffer(16, 16, QImage::Format_RGBA8888_Premultiplied);
    // The zero fill gives transparent areas the same bytes on every call.
    buffer.fill(0);
    {
        QPainter painter(&buffer);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRect(0, 0, 16, 16), pixmap);
    }
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (int y = 0; y < 16; ++y)
        digest.addData(QByteArrayView(reinterpret_cast<const char *>(buffer.constScanLine(y)), 64));
    return digest.result();
}

void FileIcons::ResetForTesting()
{
    g_referenceHash.reset();
    g_isGenericByPath.clear();
}
