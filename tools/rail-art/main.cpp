// Renders the rail pictures, checks each against the luminance rule, encodes them as HEIC (HEVC) and writes a
// contact sheet of what the rails show. Nothing is written unless every picture passes.
//
//   rail-art-generator <picture folder> <contact sheet .png>

#include "RailArt.h"
#include "RailLuminance.h"

#include "Services/RailImages.h"
#include "platform/HeifImage.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// Fixed lossy quality: small files, no visible blocking in the smooth skies.
constexpr int HeicQuality = 62;

// What a rail of that size shows: the picture scaled to fill it at its own aspect ratio, the rest cropped.
QImage RailView(const QImage &picture, QSize rail)
{
    // The larger ratio makes the picture cover the rail. For a 1200 picture on a 560 × 48 rail,
    // scale is 0.467, so a 1200 × 103 strip is taken from y 549.
    const double scale = std::max(static_cast<double>(rail.width()) / picture.width(),
                                  static_cast<double>(rail.height()) / picture.height());
    // For a 48 × 400 rail, scale is 0.333, so the source is 144 × 1200 centred at x 528.
    const QSizeF source(rail.width() / scale, rail.height() / scale);
    const QRectF crop((picture.width() - source.width()) / 2, (picture.height() - source.height()) / 2, source.width(),
                      source.height());
    QImage view(rail, QImage::Format_RGB32);
    QPainter painter(&view);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Only the centred crop is scaled into the full rail, which matches the bands RailLuminance
    // checks.
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(rail)), picture, crop);
    return view;
}

// Sample favorites on the rail in its contrast colour: black on light pictures, white on dark ones.
void DrawSampleIcons(QPainter &painter, QRect rail, bool light)
{
    const QColor ink = light ? QColor(0, 0, 0, 220) : QColor(255, 255, 255, 220);
    const bool horizontal = rail.width() > rail.height();
    const int icon = 32;
    // Icons sit 56 apart. Eight across a 560 rail end at 436, and six down a 400 rail end at 324,
    // so both sets fit.
    const int count = horizontal ? 8 : 6;
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < count; ++i) {
        const QPointF origin = horizontal ? QPointF(rail.left() + 12 + i * (icon + 24), rail.top() + 8)
                                          : QPointF(rail.left() + 8, rail.top() + 12 + i * (icon + 24));
        const QRectF box(origin, QSizeF(icon, icon));
        // Pen and brush are reset on every icon because the application-tile case leaves a filled
        // brush and no pen behind.
        painter.setPen(QPen(ink, 2.5));
        painter.setBrush(Qt::NoBrush);
        // The four shapes repeat in turn, so a horizontal rail shows each shape twice.
        switch (i % 4) {
        case 0: // a folder
            painter.drawRoundedRect(box.adjusted(3, 8, -3, -4), 3, 3);
            painter.drawLine(box.topLeft() + QPointF(4, 7), box.topLeft() + QPointF(13, 7));
            break;
        case 1: // a globe
            painter.drawEllipse(box.adjusted(4, 4, -4, -4));
            painter.drawLine(QPointF(box.left() + 4, box.center().y()), QPointF(box.right() - 4, box.center().y()));
            painter.drawEllipse(box.adjusted(11, 4, -11, -4));
            break;
        case 2: // a document
            painter.drawRect(box.adjusted(7, 3, -7, -3));
            painter.drawLine(box.topLeft() + QPointF(11, 12), box.topRight() + QPointF(-11, 12));
            painter.drawLine(box.topLeft() + QPointF(11, 18), box.topRight() + QPointF(-11, 18));
            break;
        default: // an application tile
            painter.setBrush(ink);
            painter.setPen(Qt::NoPen);
            painter.drawRoundedRect(box.adjusted(5, 5, -5, -5), 6, 6);
            break;
        }
    }
}

QImage ContactSheet(const std::vector<std::pair<QImage, bool>> &pictures)
{
    // Laid out at rail scale (picture 400, rails 560 × 48 and 48 × 400), then halved.
    const int gap = 16;
    // 400 + 16 + 48 + 16 + 560 = 1040 per cell: the picture, then the vertical rail, then the
    // horizontal rail.
    const int cellWidth = 400 + gap + 48 + gap + 560;
    const int cellHeight = 400;
    const int columns = 2;
    // Rounds up, so an odd last picture gets a row of its own in the left column.
    const int rows = (static_cast<int>(pictures.size()) + columns - 1) / columns;
    // Each margin is 2 × gap. With five pictures the sheet is 2176 × 1328 before halving, and 1088
    // × 664 after.
    QImage sheet(columns * cellWidth + (columns + 1) * 2 * gap, rows * cellHeight + (rows + 1) * 2 * gap,
                 QImage::Format_RGB32);
    sheet.fill(QColor(128, 128, 132));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const auto &[picture, light] = pictures[i];
        const int x = 2 * gap + static_cast<int>(i % columns) * (cellWidth + 2 * gap);
        const int y = 2 * gap + static_cast<int>(i / columns) * (cellHeight + 2 * gap);
        painter.drawImage(QRect(x, y, 400, 400), picture);
        const QRect vertical(x + 400 + gap, y, 48, 400);
        painter.drawImage(vertical, RailView(picture, vertical.size()));
        DrawSampleIcons(painter, vertical, light);
        // The horizontal rail is centred against the 400-high picture, at y + 176.
        const QRect horizontal(x + 400 + gap + 48 + gap, y + (400 - 48) / 2, 560, 48);
        painter.drawImage(horizontal, RailView(picture, horizontal.size()));
        DrawSampleIcons(painter, horizontal, light);
    }
    // The painter is ended before the sheet is scaled, so the painting is finished when the image
    // is read.
    painter.end();
    return sheet.scaled(sheet.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit. A short write or a failed open leaves any
    // existing file untouched.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

}

int main(int argc, char **argv)
{
    // Set unconditionally, so the tool runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: rail-art-generator <picture folder> <contact sheet .png>\n");
        return 2;
    }
    const QString folder = arguments[1];
    const QString sheetPath = arguments[2];

    std::vector<std::pair<QImage, bool>> pictures;
    bool allPass = true;
    // Every preset is rendered and checked before anything is written, so one run reports every
    // refused picture, not just the first.
    for (const RailImagePreset &preset : RailImages::All()) {
        QImage picture = RailArt::Render(preset.Name());
        const auto failure = RailLuminance::Check(picture, preset.Light());
        if (failure) {
            std::fprintf(stderr, "%s: refused: %s\n", qPrintable(preset.Name()), qPrintable(*failure));
            allPass = false;
        }
        pictures.emplace_back(std::move(picture), preset.Light());
    }
    // Exit code 1 means a picture was refused or a write failed; code 2 is kept for bad usage.
    if (!allPass)
        return 1;

    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    qint64 total = 0;
    for (size_t i = 0; i < pictures.size(); ++i) {
        // Indexing All() by position relies on pictures having been filled one per preset, in the
        // same order.
        const RailImagePreset &preset = RailImages::All()[static_cast<qsizetype>(i)];
        QString error;
        const auto bytes = HeifImage::Encode(pictures[i].first, HeicQuality, &error);
        const QString path = folder + QLatin1Char('/') + preset.Resource() + QStringLiteral(".heic");
        if (!bytes || !WriteFile(path, *bytes)) {
            // A null result from Encode is reported with the encoder's error text; a failed write
            // is reported as "cannot write".
            std::fprintf(stderr, "%s: %s\n", qPrintable(path), bytes ? "cannot write" : qPrintable(error));
            return 1;
        }
        total += bytes->size();
        std::printf("%-24s %7lld bytes\n", qPrintable(preset.Resource()), static_cast<long long>(bytes->size()));
    }
    std::printf("%lld bytes in all\n", static_cast<long long>(total));

    // The PNG is encoded in memory first so the sheet file is written only through WriteFile, in
    // one step.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!ContactSheet(pictures).save(&buffer, "PNG")) {
            std::fprintf(stderr, "cannot encode the contact sheet\n");
            return 1;
        }
    }
    if (!WriteFile(sheetPath, png)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(sheetPath));
        return 1;
    }
    std::printf("%s: %lld bytes\n", qPrintable(sheetPath), static_cast<long long>(png.size()));
    return 0;
}
