#include "TestImages.h"

#include "Services/ImageConversionService.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

QImage PngImage(const QByteArray &png)
{
    EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    return QImage::fromData(png, "png");
}

TEST(ImageConversionServiceTest, EveryReadableFormatBecomesOnePng)
{
    const QImage source = TestImages::Filled(20, 10, QColor(10, 200, 30), 0);
    struct Case
    {
        const char *name;
        QByteArray data;
    };
    const Case cases[] = {
        { "png", TestImages::Png(source) },
        { "bmp", TestImages::Encode(source, "bmp") },
        { "tiff", TestImages::Encode(source, "tiff") },
        { "ico with a png entry", TestImages::IcoOfPngs({ source }) },
        { "ico with a bmp entry", TestImages::IcoOfBmp(source) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.data.isEmpty());
        const std::optional<QByteArray> png = ImageConversionService::ConvertDataToPng(c.data);
        ASSERT_TRUE(png.has_value());
        const QImage image = PngImage(*png);
        EXPECT_EQ(image.size(), QSize(20, 10));
        EXPECT_EQ(image.pixel(5, 5), source.pixel(5, 5));
    }
}

TEST(ImageConversionServiceTest, OnlyTheFirstImageSurvives)
{
    const QByteArray ico
        = TestImages::IcoOfPngs({ TestImages::Filled(24, 24, Qt::red), TestImages::Filled(48, 48, Qt::blue) });
    const std::optional<QByteArray> png = ImageConversionService::ConvertDataToPng(ico);
    ASSERT_TRUE(png.has_value());
    const QImage image = PngImage(*png);
    EXPECT_EQ(image.size(), QSize(24, 24));
    EXPECT_EQ(QColor(image.pixel(3, 3)), QColor(Qt::red));
}

TEST(ImageConversionServiceTest, NonImagesGiveNone)
{
    const QByteArray svg = "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" "
                           "height=\"32\"><rect width=\"32\" height=\"32\" fill=\"red\"/></svg>";
    const QByteArray cases[] = { QByteArray(), QByteArray("not a picture"), svg,
                                 TestImages::Png(TestImages::Filled(8, 8, Qt::red)).left(20) };
    for (const QByteArray &data : cases) {
        SCOPED_TRACE(data.left(20).toStdString());
        EXPECT_FALSE(ImageConversionService::ConvertDataToPng(data).has_value());
    }
}

TEST(ImageConversionServiceTest, DeclaredSizeLimitIsCheckedBeforeDecoding)
{
    // Wide but small: only the declared-size check can refuse it.
    const QByteArray wide = TestImages::Png(TestImages::Filled(4097, 16, Qt::red));
    EXPECT_FALSE(ImageConversionService::DecodeFirstImage(wide, 4096).has_value());
    EXPECT_TRUE(ImageConversionService::DecodeFirstImage(wide).has_value());
    EXPECT_TRUE(ImageConversionService::DecodeFirstImage(TestImages::Png(TestImages::Filled(4096, 16, Qt::red)), 4096)
                    .has_value());
    EXPECT_FALSE(ImageConversionService::DecodeFirstImage(TestImages::PngDeclaring(100000, 100000), 4096).has_value());
}

}
