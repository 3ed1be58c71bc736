#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>

#include <optional>
#include <utility>

// Pictures made in memory for the image and site-icon tests.
namespace TestImages {

// A filled picture; with `cornerAlpha` it has an alpha channel and the top-left pixel gets that alpha.
QImage Filled(int width, int height, QColor color, std::optional<int> cornerAlpha = std::nullopt);
// The picture in `format`; empty when it cannot be written (no writer for the format).
QByteArray Png(const QImage &image);
QByteArray Encode(const QImage &image, const char *format);
// An ICO file whose entries hold PNG data.
QByteArray IcoOfPngs(const QList<QImage> &images);
// An ICO file with one 32-bit BMP entry (pixels bottom-up, then an all-zero AND mask).
QByteArray IcoOfBmp(const QImage &image);
// A valid PNG signature and header declaring the size, with a tiny bogus body: decoding it in full would need
// width x height x 4 bytes.
QByteArray PngDeclaring(quint32 width, quint32 height);

// The largest difference of one channel between two pictures of one size and one 32-bit format, and where.
std::pair<int, QPoint> LargestDifference(const QImage &a, const QImage &b);

}
