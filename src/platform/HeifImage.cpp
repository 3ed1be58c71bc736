#include "platform/HeifImage.h"

#include <QFile>
#include <QFileInfo>

#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace HeifImage {

namespace {

struct ContextDeleter
{
    void operator()(heif_context *context) const { heif_context_free(context); }
};
struct HandleDeleter
{
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter
{
    void operator()(heif_image *image) const { heif_image_release(image); }
};

bool Ok(const heif_error &error) { return error.code == heif_error_Ok; }

// Far above any picture the program ships; a larger file is not one of ours.
constexpr qint64 MaximumFileSize = 64 * 1024 * 1024;

}

std::optional<QImage> Decode(const QString &path)
{
    // Read here rather than by libheif: its file reader never returns on a folder, and a cap keeps a huge
    // file from being read whole.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || info.size() <= 0 || info.size() > MaximumFileSize)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(MaximumFileSize + 1);
    if (bytes.isEmpty() || bytes.size() > MaximumFileSize)
        return std::nullopt;

    std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    if (!context
        || !Ok(heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
                                                          static_cast<size_t>(bytes.size()), nullptr)))
        return std::nullopt;

    heif_image_handle *rawHandle = nullptr;
    const heif_error handleError = heif_context_get_primary_image_handle(context.get(), &rawHandle);
    std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);
    if (!Ok(handleError) || !handle)
        return std::nullopt;

    heif_image *rawImage = nullptr;
    const heif_error decodeError =
        heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr);
    std::unique_ptr<heif_image, ImageDeleter> image(rawImage);
    if (!Ok(decodeError) || !image)
        return std::nullopt;

    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane || width <= 0 || height <= 0 || stride < width * 4
        || heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8)
        return std::nullopt;

    QImage result(width, height, QImage::Format_RGBA8888);
    if (result.isNull())
        return std::nullopt;
    // The decoder pads rows, so each row is copied on its own.
    for (int y = 0; y < height; ++y)
        std::memcpy(result.scanLine(y), plane + static_cast<size_t>(y) * static_cast<size_t>(stride),
                    static_cast<size_t>(width) * 4);
    return result;
}

}
