/*
 * Decodes a HEIF file into an RGBA QImage, and encodes a QImage into HEVC-compressed HEIF bytes.
 * Every libheif object is held in a unique_ptr with a matching deleter. Decode reads the file
 * through FileReader and lends libheif the bytes without a copy. Encode fills a libheif image
 * plane row by row and collects the output through a writer callback. Failures give an empty
 * optional; Encode also fills an optional error text.
 */
#include "platform/HeifImage.h"

#include "platform/FileReader.h"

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
struct EncoderDeleter
{
    void operator()(heif_encoder *encoder) const { heif_encoder_release(encoder); }
};

bool Ok(const heif_error &error) { return error.code == heif_error_Ok; }

// Far above any picture the program ships; a larger file is not one of ours.
constexpr qint64 MaximumFileSize = 64 * 1024 * 1024;

// The writer callback: userdata is the QByteArray given to heif_context_write, and each chunk is
// appended in order. It never reports an error.
heif_error AppendToByteArray(heif_context *, const void *data, size_t size, void *userdata)
{
    static_cast<QByteArray *>(userdata)->append(static_cast<const char *>(data), static_cast<qsizetype>(size));
    return heif_error { heif_error_Ok, heif_suberror_Unspecified, "" };
}

// Builds "reason: libheif message". A cause with no message, such as the empty {} passed for
// failures outside libheif, gives the reason alone. A null error pointer only drops the text.
std::optional<QByteArray> Fail(QString *error, const QString &reason, const heif_error &cause)
{
    if (error)
        *error = cause.message && *cause.message ? reason + QStringLiteral(": ") + QString::fromUtf8(cause.message)
                                                 : reason;
    return std::nullopt;
}

}

std::optional<QImage> Decode(const QString &path)
{
    // Read here rather than by libheif: its file reader never returns on a folder, and a cap keeps a huge
    // file from being read whole.
    if (path.isEmpty())
        return std::nullopt;
    // A file above the cap comes back Unreadable here, since the default Oversize applies.
    const FileReader::Result file = FileReader::Read(path, MaximumFileSize);
    const QByteArray &bytes = file.Bytes;
    if (file.Status != FileReader::Outcome::Read || bytes.isEmpty())
        return std::nullopt;

    // Declared after file, so it is destroyed first; libheif reads straight from file.Bytes
    // without copying.
    std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    if (!context
        || !Ok(heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
                                                          static_cast<size_t>(bytes.size()), nullptr)))
        return std::nullopt;

    heif_image_handle *rawHandle = nullptr;
    const heif_error handleError = heif_context_get_primary_image_handle(context.get(), &rawHandle);
    // Wrapped before the check, so any handle returned alongside an error is still released.
    std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);
    if (!Ok(handleError) || !handle)
        return std::nullopt;

    heif_image *rawImage = nullptr;
    const heif_error decodeError
        = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr);
    std::unique_ptr<heif_image, ImageDeleter> image(rawImage);
    if (!Ok(decodeError) || !image)
        return std::nullopt;

    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // These checks ensure that each row the loop reads holds at least width × 4 bytes of 8-bit
    // samples.
    if (!plane || width <= 0 || height <= 0 || stride < width * 4
        || heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8)
        return std::nullopt;

    // Format_RGBA8888 has the byte order of libheif's interleaved RGBA, so rows copy unchanged; a
    // 3-pixel row copies 12 bytes even when the stride is 16.
    QImage result(width, height, QImage::Format_RGBA8888);
    if (result.isNull())
        return std::nullopt;
    // The decoder pads rows, so each row is copied on its own.
    for (int y = 0; y < height; ++y)
        std::memcpy(result.scanLine(y), plane + static_cast<size_t>(y) * static_cast<size_t>(stride),
                    static_cast<size_t>(width) * 4);
    return result;
}

std::optional<QByteArray> Encode(const QImage &image, int quality, QString *error)
{
    // RGB888 drops any alpha channel; a null input stays null and ends here.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        return Fail(error, QStringLiteral("no image"), {});
    std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    if (!context)
        return Fail(error, QStringLiteral("out of memory"), {});

    heif_encoder *rawEncoder = nullptr;
    heif_error result = heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder);
    std::unique_ptr<heif_encoder, EncoderDeleter> encoder(rawEncoder);
    if (!Ok(result) || !encoder)
        return Fail(error, QStringLiteral("no HEVC encoder"), result);
    heif_encoder_set_lossy_quality(encoder.get(), quality);

    heif_image *rawImage = nullptr;
    result = heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &rawImage);
    std::unique_ptr<heif_image, ImageDeleter> heifImage(rawImage);
    if (!Ok(result) || !heifImage)
        return Fail(error, QStringLiteral("cannot create the image"), result);
    // One interleaved plane at 8 bits, matching the three bytes per pixel of RGB888.
    result = heif_image_add_plane(heifImage.get(), heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    if (!Ok(result))
        return Fail(error, QStringLiteral("cannot create the image"), result);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(heifImage.get(), heif_channel_interleaved, &stride);
    // The stride must fit a full row of width × 3 bytes before rows are copied in.
    if (!plane || stride < rgb.width() * 3)
        return Fail(error, QStringLiteral("cannot create the image"), {});
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + static_cast<size_t>(y) * static_cast<size_t>(stride), rgb.constScanLine(y),
                    static_cast<size_t>(rgb.width()) * 3);

    heif_image_handle *rawHandle = nullptr;
    // The handle is only released; the encoded image stays in the context for the write below.
    result = heif_context_encode_image(context.get(), heifImage.get(), encoder.get(), nullptr, &rawHandle);
    std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);
    if (!Ok(result))
        return Fail(error, QStringLiteral("encoding failed"), result);

    QByteArray bytes;
    heif_writer writer {};
    // Version 1 of the writer interface, with write as the only member set.
    writer.writer_api_version = 1;
    writer.write = AppendToByteArray;
    // The whole file arrives in bytes through AppendToByteArray.
    result = heif_context_write(context.get(), &writer, &bytes);
    if (!Ok(result))
        return Fail(error, QStringLiteral("writing failed"), result);
    return bytes;
}

}
