#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

// Decodes HEIF/HEIC picture files, which Qt's image readers do not handle here.
namespace HeifImage {

// The primary image of the file as RGBA8888; none for a missing, unreadable or malformed file.
std::optional<QImage> Decode(const QString &path);

// The image as a HEIC file (HEVC, lossy quality 0..100, alpha dropped); none with the reason in `error` when
// libheif has no HEVC encoder or encoding fails. Only the rail-picture generator encodes.
std::optional<QByteArray> Encode(const QImage &image, int quality, QString *error = nullptr);

}
