#include "UI/Widgets/SymbolIcons.h"

#include "LookShots.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

const QStringList Names {
    "doc.on.clipboard", "note.text", "link", "folder", "square.grid.2x2", "doc", "timer", "chevron.right",
    "chevron.down", "plus", "gearshape", "doc.plaintext", "curlybraces", "chevron.left.forwardslash.chevron.right",
    "photo", "arrow.up.right.square", "trash", "questionmark.circle", "speaker.slash", "pause.circle",
    "play.circle", "arrow.counterclockwise",
};

}

TEST(SymbolIcons, EveryNameRendersInItsTintAtBothDensities)
{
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
                    if (qAlpha(pixel) < 128)
                        continue;
                    ++inked;
                    EXPECT_NEAR(qRed(pixel), tint.red(), 2);
                    EXPECT_NEAR(qGreen(pixel), tint.green(), 2);
                    EXPECT_NEAR(qBlue(pixel), tint.blue(), 2);
                }
            }
            EXPECT_GT(inked, 10 * ratio * ratio);
        }
    }
}

TEST(SymbolIcons, UnknownAndEmptyNamesGiveNoPicture)
{
    EXPECT_TRUE(SymbolIcons::Pixmap(QStringLiteral("no.such.symbol"), 16, 1, Qt::black).isNull());
    EXPECT_TRUE(SymbolIcons::Pixmap(QString(), 16, 1, Qt::black).isNull());
    EXPECT_TRUE(SymbolIcons::Pixmap(QStringLiteral("../symbols/doc"), 16, 1, Qt::black).isNull());
}

TEST(SymbolIcons, TheShippedFilesAreExactlyThePanelsSymbols)
{
    const QStringList files = QDir(QStringLiteral(TAVRENK_SOURCE_DIR "/resources/symbols"))
                                  .entryList(QDir::Files, QDir::Name);
    QStringList expected;
    for (const QString &name : Names)
        expected << name + QStringLiteral(".svg");
    expected.sort();
    EXPECT_EQ(files, expected);
    const QStringList compiled = QDir(QStringLiteral(":/symbols")).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(compiled, expected);
}

// A contact sheet of the whole set at the panel's sizes, dark and light, for the developer to look at.
TEST(SymbolIcons, ContactSheet)
{
    for (const qreal ratio : { 1.0, 2.0 }) {
        const int cell = 40;
        QImage sheet(QSize(cell * 11, cell * 4) * ratio, QImage::Format_ARGB32_Premultiplied);
        sheet.setDevicePixelRatio(ratio);
        sheet.fill(QColor(0x32, 0x32, 0x32));
        QPainter painter(&sheet);
        painter.fillRect(QRect(0, cell * 2, cell * 11, cell * 2), QColor(0xEC, 0xEC, 0xEC));
        for (int i = 0; i < Names.size(); ++i) {
            const int column = i % 11;
            const int row = i / 11;
            for (const bool dark : { true, false }) {
                const QColor tint = dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
                const int top = (dark ? 0 : cell * 2) + row * cell;
                painter.drawPixmap(column * cell + 4, top + 4, SymbolIcons::Pixmap(Names[i], 16, ratio, tint));
                painter.drawPixmap(column * cell + 4 + 18, top + 4 + 14, SymbolIcons::Pixmap(Names[i], 18, ratio, tint));
            }
        }
        painter.end();
        SaveLookShot(sheet, QStringLiteral("symbols@%1x").arg(int(ratio)));
    }
    SUCCEED();
}
