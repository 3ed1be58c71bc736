#include "Services/ImageConversionService.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

std::optional<QByteArray> ImageConversionService::ConvertDataToPng(const QByteArray &data)
{
    const std::optional<QImage> image = DecodeFirstImage(data);
    if (!image)
        return std::nullopt;
    return EncodePng(*image);
}

std::optional<QImage> ImageConversionService::DecodeFirstImage(const QByteArray &data, int maxSide)
{
    if (data.isEmpty())
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A fresh reader on a buffer decides the format from the content and reads the first image (ICO entry 0).
    QImageReader reader(&buffer);
    const QByteArray format = reader.format().toLower();
    // The SVG plug-in is installed for the program's own symbols; outside data is never rendered as a drawing.
    if (format.isEmpty() || format == "svg" || format == "svgz")
        return std::nullopt;
    if (maxSide > 0) {
        const QSize declared = reader.size();
        if (declared.width() > maxSide || declared.height() > maxSide)
            return std::nullopt;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QByteArray> ImageConversionService::EncodePng(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image) || png.isEmpty())
        return std::nullopt;
    return png;
}
