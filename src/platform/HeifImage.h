#pragma once

#include <QImage>
#include <QString>

#include <optional>

// Decodes HEIF/HEIC picture files, which Qt's image readers do not handle here.
namespace HeifImage {

// The primary image of the file as RGBA8888; none for a missing, unreadable or malformed file.
std::optional<QImage> Decode(const QString &path);

}
