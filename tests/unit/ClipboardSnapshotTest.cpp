/*
 * Exercises ClipboardSnapshot::Take, which receives the target names a clipboard owner offers and
 * a transfer callback, and fetches only the target the history needs. Owner answers the callback
 * from a fixed list of offers, keeps to the byte limit and the optional wanted check, and records
 * each target asked for. The table test checks both what was asked and the resulting Text, Picture
 * and FileUrls. PngClaiming builds a small valid PNG whose header claims a large size, so the
 * pixel bound is tested without a huge image.
 */
#include "platform/ClipboardSnapshot.h"
#include "platform/Pasteboard.h"

#include <QBuffer>
#include <QImage>
#include <QMap>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Encodes a gray picture to PNG bytes in memory through a QBuffer.
QByteArray Png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return png;
}

// The CRC-32 used by PNG chunks, computed bit by bit with the reflected polynomial 0xedb88320,
// starting from all ones and inverted at the end. 0u - (crc & 1u) is all ones when the low bit is
// set, so the polynomial is XORed in only then.
quint32 Crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small PNG whose header claims `width` x `height`: what a huge picture's first bytes look like.
QByteArray PngClaiming(quint32 width, quint32 height)
{
    QByteArray png = Png(1, 1);
    // Signature (8), IHDR length (4), "IHDR" (4), then width and height; the CRC covers type and data.
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    // Seventeen bytes from offset 12 are "IHDR" (4) and its 13 data bytes; the CRC sits right
    // after them at 12 + 17 = 29. The edited header therefore still passes a CRC check.
    qToBigEndian(Crc32(png.mid(12, 17)), png.data() + 29);
    return png;
}

// An owner offering `offers`, in order; records which targets were transferred.
struct Owner
{
    QList<QPair<QString, QByteArray>> Offers;
    QStringList Asked;

    // Targets are listed in offer order, so the tests can check which one Take prefers regardless
    // of position.
    std::optional<ClipboardSnapshot> Take()
    {
        QStringList targets;
        for (const auto &[target, data] : Offers)
            targets << target;
        return ClipboardSnapshot::Take(
            targets,
            [this](const QString &target, qsizetype limit, const std::function<bool(const QByteArray &)> &wanted) {
                Asked << target;
                ClipboardSnapshot::Transfer transfer;
                for (const auto &[name, data] : Offers) {
                    if (name != target)
                        continue;
                    // A target fits when it is within the limit and, if a wanted check is given,
                    // passes it; otherwise the result is TooLarge with no data. A target not
                    // offered gets a default Transfer, and a name offered twice is decided by its
                    // last match.
                    const bool fits = data.size() <= limit && (!wanted || wanted(data));
                    transfer.Result = fits ? ClipboardSnapshot::Outcome::Done : ClipboardSnapshot::Outcome::TooLarge;
                    if (fits)
                        transfer.Data = data;
                }
                return transfer;
            });
    }
};

}

TEST(ClipboardSnapshotTest, TakesTheOneTargetTheHistoryNeedsWithinTheBounds)
{
    const QByteArray png = Png(3, 2);
    // One byte past TextLimit, so the text row sits just over the bound.
    const QByteArray bigText(ClipboardSnapshot::TextLimit + 1, 'x');
    // asked lists exactly the targets transferred, in order. A secret's hint is the only target
    // asked and a transient copy asks for nothing. 20000 x 10000 is 200 million pixels, turned
    // away without asking for the caption, while 10000 x 10000 is exactly 100 million and is kept.
    struct Case
    {
        const char *name;
        QList<QPair<QString, QByteArray>> offers;
        QStringList asked;
        std::optional<QString> text;
        bool picture;
        QStringList fileUrls;
    };
    // clang-format off
    const Case cases[] = {
        { "utf-8 text before the others", { { "STRING", "latin" }, { "UTF8_STRING", "h\xc3\xa9" } }, { "UTF8_STRING" },
          QString::fromUtf8("h\xc3\xa9"), false, {} },
        { "latin-1 text", { { "STRING", "h\xe9" } }, { "STRING" }, QString::fromLatin1("h\xe9"), false, {} },
        { "GTK's two forms: the one a direct paste takes",
          { { "text/plain;charset=utf-8", "a\r\nb" }, { "UTF8_STRING", "a\nb" }, { "text/plain", "a\r\nb" } },
          { "UTF8_STRING" }, QStringLiteral("a\nb"), false, {} },
        { "GTK's CRLF form when it is the only one", { { "text/plain;charset=utf-8", "a\r\nb" } },
          { "text/plain;charset=utf-8" }, QStringLiteral("a\r\nb"), false, {} },
        { "a terminating zero is dropped", { { "text/plain", QByteArray("end\0", 4) } }, { "text/plain" },
          QStringLiteral("end"), false, {} },
        { "files before pictures and text",
          { { "text/plain", "x" }, { "image/png", png }, { "text/uri-list", "file:///a\r\n" } }, { "text/uri-list" },
          std::nullopt, false, { "file:///a" } },
        { "a web link falls through to the picture", { { "text/uri-list", "https://e.org/\r\n" }, { "image/png", png } },
          { "text/uri-list", "image/png" }, std::nullopt, true, {} },
        { "a secret is never transferred", { { "text/plain", "pw" }, { "x-kde-passwordManagerHint", "secret" } },
          { "x-kde-passwordManagerHint" }, std::nullopt, false, {} },
        { "a transient copy is never transferred", { { "text/plain", "pw" }, { Pasteboard::TransientType, "" } }, {},
          std::nullopt, false, {} },
        { "text past the bound", { { "UTF8_STRING", bigText } }, { "UTF8_STRING" }, std::nullopt, false, {} },
        { "a picture of more than 100 megapixels",
          { { "image/png", PngClaiming(20000, 10000) }, { "text/plain", "caption" } }, { "image/png" }, std::nullopt,
          false, {} },
        { "a picture of 100 megapixels", { { "image/png", PngClaiming(10000, 10000) } }, { "image/png" }, std::nullopt,
          true, {} },
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Owner owner { c.offers, {} };
        const std::optional<ClipboardSnapshot> snapshot = owner.Take();
        // Every row yields a snapshot, even one with nothing taken; only its fields differ.
        ASSERT_TRUE(snapshot);
        EXPECT_EQ(owner.Asked, c.asked);
        EXPECT_EQ(snapshot->Text, c.text);
        EXPECT_EQ(snapshot->Picture.has_value(), c.picture);
        EXPECT_EQ(snapshot->FileUrls, c.fileUrls);
    }
}
