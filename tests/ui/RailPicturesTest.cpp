/*
 * Checks every rail picture preset: its committed file must be a 1200×1200 HEIC whose luminance
 * passes RailLuminance::Check for the preset's Light setting, and the file must still match what
 * RailArt::Render draws. Rendering must also repeat exactly. The test parameter is an index into
 * RailImages::All(), and SetUp points the bundle's resource folder at the source tree before each
 * test so that PathFor finds the files. A separate test fixes the check's limits using plain grey
 * pictures.
 */
#include "TempHome.h"

#include "RailArt.h"
#include "RailLuminance.h"
#include "Services/RailImages.h"
#include "platform/Bundle.h"
#include "platform/HeifImage.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace {

class RailPicturesTest : public TempHomeTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override { Bundle::SetResourceFolderForTesting(QStringLiteral(TAVRENK_SOURCE_DIR "/resources")); }

    // Valid only for indices inside RailImages::All(); the instantiation below supplies 0 to 29.
    const RailImagePreset &Preset() const { return RailImages::All()[GetParam()]; }
};

// Both pictures are brought to the same 150×150 RGB32 form, so MeanDifference can walk them pixel
// by pixel while small antialiasing or encoding noise averages out.
QImage Reduced(const QImage &image)
{
    return image.convertToFormat(QImage::Format_RGB32)
        .scaled(150, 150, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Mean absolute difference per channel, in 0..255.
double MeanDifference(const QImage &a, const QImage &b)
{
    // Both images must have the same size and a 32-bit pixel format. The divisor counts three
    // channels per pixel, so if every pixel's red alone is off by 255, the result is 255 / 3 = 85.
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *lineA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lineB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            sum += std::abs(qRed(lineA[x]) - qRed(lineB[x])) + std::abs(qGreen(lineA[x]) - qGreen(lineB[x]))
                + std::abs(qBlue(lineA[x]) - qBlue(lineB[x]));
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

TEST_P(RailPicturesTest, FileIsACurrentHeicThatKeepsTheLuminanceRule)
{
    const auto path = RailImages::PathFor(Preset());
    ASSERT_TRUE(path);
    QFile file(*path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(12);
    // Bytes 4 to 11 hold the ftyp box type and its major brand, so a file of another kind or brand
    // fails here even with the right extension.
    EXPECT_EQ(head.mid(4, 8), QByteArray("ftypheic"));

    const auto decoded = HeifImage::Decode(*path);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), QSize(1200, 1200));
    const auto failure = RailLuminance::Check(*decoded, Preset().Light());
    EXPECT_FALSE(failure) << failure.value_or(QString()).toStdString();

    // The committed file is what the drawing code makes now.
    const QImage rendered = RailArt::Render(Preset().Name());
    ASSERT_FALSE(rendered.isNull());
    // The decoded file may differ from today's drawing by at most 4 of 255 per channel, on
    // average, on the reduced copies.
    EXPECT_LE(MeanDifference(Reduced(*decoded), Reduced(rendered)), 4.0);
}

TEST_P(RailPicturesTest, RenderingIsDeterministic)
{
    const QImage first = RailArt::Render(Preset().Name());
    const QImage second = RailArt::Render(Preset().Name());
    EXPECT_EQ(first.size(), QSize(RailArt::Side, RailArt::Side));
    EXPECT_TRUE(first == second);
    EXPECT_FALSE(RailLuminance::Check(first, Preset().Light()));
}

// Test names come from each preset's resource name with hyphens turned into underscores, which
// keeps them valid gtest identifiers.
INSTANTIATE_TEST_SUITE_P(EveryPicture, RailPicturesTest, ::testing::Range(0, 30), [](const auto &info) {
    return QString(RailImages::All()[info.param].Resource()).replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
});

// The rule itself, on plain pictures that sit just either side of its limits.
TEST(RailLuminanceTest, CheckUsesBandAndWindowLimits)
{
    const auto plain = [](QColor color) {
        QImage image(1200, 1200, QImage::Format_RGB32);
        image.fill(color);
        return image;
    };
    // A light picture needs a band mean above a limit between 0.588 and 0.667; a dark one needs a
    // mean below a limit between 0.353 and 0.431.
    EXPECT_FALSE(RailLuminance::Check(plain(QColor(170, 170, 170)), true)); // luma 0.667
    EXPECT_TRUE(RailLuminance::Check(plain(QColor(150, 150, 150)), true)); // 0.588: band mean too low
    EXPECT_FALSE(RailLuminance::Check(plain(QColor(90, 90, 90)), false)); // 0.353
    EXPECT_TRUE(RailLuminance::Check(plain(QColor(110, 110, 110)), false)); // 0.431: band mean too high

    // One dark square on a light picture: the band mean holds, a window along the thin band does not.
    QImage spotted = plain(QColor(200, 200, 200));
    // A 36×36 black square covering rows 582 to 617, centred on the middle row 600.
    for (int y = 582; y < 618; ++y)
        for (int x = 100; x < 136; ++x)
            spotted.setPixel(x, y, qRgb(0, 0, 0));
    const auto failure = RailLuminance::Check(spotted, true);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->contains(QStringLiteral("window"))) << failure->toStdString();
    // Pure red's luma is the red weight alone.
    EXPECT_NEAR(RailLuminance::Luma(qRgb(255, 0, 0)), 0.2126, 1e-9);
}

}
