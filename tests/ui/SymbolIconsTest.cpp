/*
 * Checks SymbolIcons::Pixmap for every name in Names at device pixel ratios 1 and 2. Unknown,
 * empty and path-like names must give a null pixmap. Names must match both the .svg files in the
 * source tree's symbols folder and the ":/symbols" resource folder, so adding a symbol means
 * changing Names and both folders together.
 */
#include "UI/Widgets/SymbolIcons.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// clang-format off
const QStringList Names {
    "doc.on.clipboard", "note.text", "link", "folder", "square.grid.2x2", "doc", "timer", "chevron.right",
    "chevron.down", "plus", "gearshape", "doc.plaintext", "curlybraces", "chevron.left.forwardslash.chevron.right",
    "photo", "arrow.up.right.square", "trash", "questionmark.circle", "speaker.slash", "pause.circle",
    "play.circle", "arrow.counterclockwise",
};
// clang-format on

}

TEST(SymbolIcons, EveryNameRendersInItsTintAtBothDensities)
{
    // None of the tint's channels equals another, so a pixel drawn in any other colour fails at
    // least one channel check.
    const QColor tint(200, 40, 120);
    for (const QString &name : Names) {
        for (const qreal ratio : { 1.0, 2.0 }) {
            SCOPED_TRACE(name.toStdString() + " at " + std::to_string(ratio));
            const QPixmap pixmap = SymbolIcons::Pixmap(name, 16, ratio, tint);
            ASSERT_FALSE(pixmap.isNull());
            EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
            const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
            EXPECT_EQ(image.width(), qRound(16 * ratio));
            // Thin strokes at 16 px leave few fully opaque pixels, so every clearly inked pixel is checked.
            int inked = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    // Pixels under half alpha are treated as antialiased edge and skipped. Their
                    // colour is not checked.
                    if (qAlpha(pixel) < 128)
                        continue;
                    ++inked;
                    EXPECT_NEAR(qRed(pixel), tint.red(), 2);
                    EXPECT_NEAR(qGreen(pixel), tint.green(), 2);
                    EXPECT_NEAR(qBlue(pixel), tint.blue(), 2);
                }
            }
            // The minimum count of inked pixels scales with area: more than 10 at ratio 1 and more
            // than 40 at ratio 2.
            EXPECT_GT(inked, 10 * ratio * ratio);
        }
    }
}

TEST(SymbolIcons, UnknownAndEmptyNamesGiveNoPicture)
{
    EXPECT_TRUE(SymbolIcons::Pixmap(QStringLiteral("no.such.symbol"), 16, 1, Qt::black).isNull());
    EXPECT_TRUE(SymbolIcons::Pixmap(QString(), 16, 1, Qt::black).isNull());
    // A name holding a relative path gives null, just as an unknown name does.
    EXPECT_TRUE(SymbolIcons::Pixmap(QStringLiteral("../symbols/doc"), 16, 1, Qt::black).isNull());
}

TEST(SymbolIcons, TheShippedFilesAreExactlyThePanelsSymbols)
{
    const QStringList files
        = QDir(QStringLiteral(TAVRENK_SOURCE_DIR "/resources/symbols")).entryList(QDir::Files, QDir::Name);
    QStringList expected;
    for (const QString &name : Names)
        expected << name + QStringLiteral(".svg");
    expected.sort();
    EXPECT_EQ(files, expected);
    const QStringList compiled = QDir(QStringLiteral(":/symbols")).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(compiled, expected);
}
