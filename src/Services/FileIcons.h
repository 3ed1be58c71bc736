#pragma once

#include <QByteArray>
#include <QIcon>
#include <QString>

// The icon shown for a folder. The desktop hands out the generic document icon for a folder it cannot resolve
// (a removed or unmounted one); such folders get the standard folder picture instead. GUI thread only.
class FileIcons
{
public:
    static QIcon ForFolder(const QString &path);

    static bool IsGenericDocument(const QIcon &icon);
    // SHA-256 of the icon drawn at 16×16 into a zero-filled RGBA (premultiplied) buffer; empty for no pixels.
    static QByteArray RasterHash(const QIcon &icon);

    static void ResetForTesting();
};
