#include "TempHome.h"

#include "platform/HeifImage.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

class HeifImageTest : public TempHomeTest
{
protected:
    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = home.Root() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
};

QByteArray RealPicture()
{
    QFile file(QStringLiteral(TAVRENK_SOURCE_DIR "/resources/rail/rail-volcano.heic"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

TEST_F(HeifImageTest, DecodesARealPicture)
{
    const auto image = HeifImage::Decode(Write(QStringLiteral("copy.heic"), RealPicture()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(1200, 1200));
    EXPECT_EQ(image->format(), QImage::Format_RGBA8888);
}

TEST_F(HeifImageTest, EncodedPicturesDecodeToTheirColours)
{
    QImage picture(96, 64, QImage::Format_RGB32);
    picture.fill(QColor(40, 160, 220));
    for (int y = 0; y < 64; ++y)
        for (int x = 48; x < 96; ++x)
            picture.setPixel(x, y, qRgb(240, 200, 40));
    QString error;
    const auto bytes = HeifImage::Encode(picture, 90, &error);
    ASSERT_TRUE(bytes) << error.toStdString();
    EXPECT_EQ(bytes->mid(4, 8), QByteArray("ftypheic"));

    const auto decoded = HeifImage::Decode(Write(QStringLiteral("round-trip.heic"), *bytes));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), picture.size());
    for (const QPoint at : { QPoint(10, 30), QPoint(80, 30) }) {
        const QColor expected = picture.pixelColor(at);
        const QColor actual = decoded->pixelColor(at);
        EXPECT_NEAR(actual.red(), expected.red(), 8);
        EXPECT_NEAR(actual.green(), expected.green(), 8);
        EXPECT_NEAR(actual.blue(), expected.blue(), 8);
        EXPECT_EQ(actual.alpha(), 255);
    }
    EXPECT_FALSE(HeifImage::Encode(QImage(), 60));
}

TEST_F(HeifImageTest, BadFilesGiveNone)
{
    QImage png(8, 8, QImage::Format_RGB32);
    png.fill(Qt::red);
    QByteArray pngBytes;
    {
        QBuffer buffer(&pngBytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(png.save(&buffer, "PNG"));
    }
    const QByteArray real = RealPicture();
    const struct
    {
        const char *Name;
        QByteArray Bytes;
    } rows[] = {
        { "empty.heic", QByteArray() },
        { "png.heic", pngBytes },
        { "truncated.heic", real.left(real.size() / 2) },
        { "header-only.heic", real.left(64) },
        { "garbage.heic", QByteArray(4096, '\x5a') },
    };
    for (const auto &row : rows)
        EXPECT_FALSE(HeifImage::Decode(Write(QString::fromUtf8(row.Name), row.Bytes))) << row.Name;
    EXPECT_FALSE(HeifImage::Decode(home.Root() + QStringLiteral("/missing.heic")));
    EXPECT_FALSE(HeifImage::Decode(home.Root()));
    EXPECT_FALSE(HeifImage::Decode(QString()));
}

}
