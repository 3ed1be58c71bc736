#pragma once

#include <QDir>
#include <QImage>
#include <QString>

// Where the offscreen tests leave the pictures a developer looks at: <build>/look/<name>.png.
inline QString SaveLookShot(const QImage &image, const QString &name)
{
    const QString folder = QStringLiteral(TAVRENK_BUILD_DIR) + QStringLiteral("/look");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    image.save(path);
    return path;
}
