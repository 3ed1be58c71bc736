#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// Re-encodes image data as PNG, for the clipboard picture cache and the site-icon cache. Stateless; any thread
// (QImage only, never QPixmap).
class ImageConversionService
{
public:
    // PNG data of the first image in `data` (any format the image readers know; the first entry of an ICO or a
    // multi-page TIFF), or none. SVG is not an image here.
    static std::optional<QByteArray> ConvertDataToPng(const QByteArray &data);

    // The first image of `data`, or none. With `maxSide` > 0, an image whose declared width or height is larger
    // is refused before any pixel is decoded (a small file can declare a huge picture).
    static std::optional<QImage> DecodeFirstImage(const QByteArray &data, int maxSide = 0);

    // The one PNG writer every cache uses; none when encoding fails.
    static std::optional<QByteArray> EncodePng(const QImage &image);
};
