/*
 * Decodes the data with Qt's image readers and saves the image as PNG into memory; a null image or
 * a failed save gives none.
 */
#include "PngForTests.h"

#include <QBuffer>
#include <QImage>

std::optional<QByteArray> PngForTests(const QByteArray &data)
{
    const QImage image = QImage::fromData(data);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "png"))
        return std::nullopt;
    return png;
}
