/*
 * Builds pictures and image files in memory for tests: filled pictures, encodings through Qt's
 * writers, ICO files assembled byte by byte around PNG or 32-bit BMP payloads, a PNG whose header
 * declares a size its data cannot back, and a pixel-by-pixel comparison. The anonymous helpers
 * write little- and big-endian integers, compute the CRC that PNG chunks carry and lay out ICO
 * headers and directory entries, and the public functions put these together.
 */
#include "TestImages.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

namespace TestImages {

namespace {

void AppendLe16(QByteArray &out, quint16 value)
{
    // Little-endian, as ICO and BMP fields are stored: 0x0102 becomes the bytes 02 01.
    out.append(static_cast<char>(value & 0xff));
    out.append(static_cast<char>(value >> 8));
}

void AppendLe32(QByteArray &out, quint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(static_cast<char>((value >> shift) & 0xff));
}

// Big-endian, as PNG chunk lengths, sizes and CRCs are stored.
void AppendBe32(QByteArray &out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((value >> shift) & 0xff));
}

quint32 Crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray Chunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk;
    AppendBe32(chunk, static_cast<quint32>(data.size()));
    chunk += type + data;
    // As PNG defines it, the CRC covers the type and data but not the length.
    AppendBe32(chunk, Crc32(type + data));
    return chunk;
}

// Six bytes: a reserved 0, type 1 for an icon, then the image count.
QByteArray IcoHeader(int count)
{
    QByteArray out;
    AppendLe16(out, 0);
    AppendLe16(out, 1);
    AppendLe16(out, static_cast<quint16>(count));
    return out;
}

void AppendEntry(QByteArray &out, const QImage &image, quint32 size, quint32 offset)
{
    // ICO keeps width and height in one byte each, with 0 standing for 256, so every size of 256
    // or more is written as 0.
    out.append(static_cast<char>(image.width() >= 256 ? 0 : image.width()));
    out.append(static_cast<char>(image.height() >= 256 ? 0 : image.height()));
    out.append('\0');
    out.append('\0');
    AppendLe16(out, 1);
    AppendLe16(out, 32);
    AppendLe32(out, size);
    AppendLe32(out, offset);
}

}

QImage Filled(int width, int height, QColor color, std::optional<int> cornerAlpha)
{
    QImage image(width, height, cornerAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(color);
    if (cornerAlpha) {
        QColor corner = color;
        corner.setAlpha(*cornerAlpha);
        image.setPixelColor(0, 0, corner);
    }
    return image;
}

QByteArray Encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    return writer.write(image) ? bytes : QByteArray();
}

QByteArray Png(const QImage &image) { return Encode(image, "png"); }

QByteArray IcoOfPngs(const QList<QImage> &images)
{
    QByteArray out = IcoHeader(static_cast<int>(images.size()));
    QList<QByteArray> payloads;
    for (const QImage &image : images)
        payloads << Png(image);
    // Image data starts after the 6-byte header and one 16-byte entry per image: with 2 images the
    // first payload is at 38, the second at 38 plus the first's size.
    quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        AppendEntry(out, images[i], static_cast<quint32>(payloads[i].size()), offset);
        offset += static_cast<quint32>(payloads[i].size());
    }
    for (const QByteArray &payload : payloads)
        out += payload;
    return out;
}

QByteArray IcoOfBmp(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    QByteArray dib;
    AppendLe32(dib, 40);
    AppendLe32(dib, static_cast<quint32>(image.width()));
    AppendLe32(dib, static_cast<quint32>(image.height() * 2)); // colour rows plus mask rows
    AppendLe16(dib, 1);
    AppendLe16(dib, 32);
    for (int i = 0; i < 6; ++i)
        AppendLe32(dib, 0);
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.width(); ++x)
            AppendLe32(dib, image.pixel(x, y)); // BGRA in memory order
    }
    // A mask row holds one bit per pixel, padded to a 4-byte boundary: 33 pixels wide takes (33 +
    // 31) / 32 * 4 = 8 bytes.
    const int maskRowBytes = ((image.width() + 31) / 32) * 4;
    dib.append(QByteArray(maskRowBytes * image.height(), '\0'));
    QByteArray out = IcoHeader(1);
    // One image, so its data follows the 6-byte header and a single 16-byte entry, at 22.
    AppendEntry(out, image, static_cast<quint32>(dib.size()), 22);
    return out + dib;
}

QByteArray PngDeclaring(quint32 width, quint32 height)
{
    QByteArray header;
    AppendBe32(header, width);
    AppendBe32(header, height);
    header.append(static_cast<char>(8)); // bit depth
    header.append(static_cast<char>(6)); // RGBA
    header.append(QByteArray(3, '\0'));
    // The IDAT body is 64 zero bytes rather than compressed pixels, so only the header is
    // readable; every chunk still carries a correct CRC.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", QByteArray(64, '\0'))
        + Chunk("IEND", QByteArray());
}

std::pair<int, QPoint> LargestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    QPoint where;
    // Walks a's size and reads both pictures as 32-bit pixels, which holds only when b has the
    // same size and a 32-bit format. The first largest difference in row order is kept, and equal
    // pictures give 0 at (0, 0).
    for (int y = 0; y < a.height(); ++y) {
        const auto *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::max({ std::abs(qRed(la[x]) - qRed(lb[x])), std::abs(qGreen(la[x]) - qGreen(lb[x])),
                                     std::abs(qBlue(la[x]) - qBlue(lb[x])), std::abs(qAlpha(la[x]) - qAlpha(lb[x])) });
            if (d > largest) {
                largest = d;
                where = QPoint(x, y);
            }
        }
    }
    return { largest, where };
}

}
