/*
 * Draws the program's pictures from bundled SVG resources. RenderSvg rasterises one into a
 * transparent square. ApplicationIcon collects that at several sizes, and TraySymbol recolours the
 * symbol by painting the tint over its opaque pixels. StatusIcon layers a dark outline, a light
 * symbol and one badge kind onto a 64-pixel image.
 */
#include "UI/Widgets/AppArtwork.h"

#include "platform/Bundle.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace {

QImage RenderSvg(const QString &resource, int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // If the resource does not load, the result is the fully transparent image, not an error.
    QSvgRenderer renderer(Bundle::ResourcePath(resource));
    if (renderer.isValid()) {
        QPainter painter(&image);
        renderer.render(&painter);
    }
    return image;
}

}

QIcon AppArtwork::ApplicationIcon()
{
    QIcon icon;
    // QIcon picks among these sizes for each requested size.
    for (int size : { 16, 22, 32, 48, 64, 128, 256 })
        icon.addPixmap(QPixmap::fromImage(RenderSvg(QStringLiteral("tavrenk.svg"), size)));
    return icon;
}

QPixmap AppArtwork::TraySymbol(const QColor &tint, int size, qreal devicePixelRatio)
{
    // For example, size 22 at ratio 1.5 gives 33 pixels; qMax keeps a zero size at one pixel.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QImage image = RenderSvg(QStringLiteral("tray-symbol.svg"), pixels);
    {
        QPainter painter(&image);
        // SourceIn keeps each pixel's alpha but takes the tint's colour, so edges stay antialiased
        // and empty areas stay transparent.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    // With the ratio set, the pixmap reports `size` as its device-independent size.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon AppArtwork::StatusIcon(const StatusTitle &title)
{
    constexpr int Size = 64;
    // Trays draw on dark and light panels alike: a light symbol with a dark rim reads on both.
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPixmap rim = TraySymbol(QColor(20, 20, 20, 200), Size);
    // Four copies shifted 2 pixels each way leave a dark ring around the light symbol.
    for (const QPoint offset : { QPoint(-2, 0), QPoint(2, 0), QPoint(0, -2), QPoint(0, 2) })
        painter.drawPixmap(offset, rim);
    painter.drawPixmap(0, 0, TraySymbol(QColor(245, 245, 245), Size));

    const QColor badgeColour(214, 48, 49);
    switch (title.Badge) {
    case StatusTitle::BadgeKind::None: break;
    case StatusTitle::BadgeKind::Dot:
        painter.setPen(QPen(Qt::white, 3));
        painter.setBrush(badgeColour);
        // The centre at (51, 51) with radius 11 spans 40 to 62, inside the 64-pixel image.
        painter.drawEllipse(QPointF(Size - 13, Size - 13), 11, 11);
        break;
    case StatusTitle::BadgeKind::Pause: {
        // The plate spans 34 to 62. Its bars start at x 41 and 50, each 5 wide and 16 high.
        const QRectF plate(Size - 30, Size - 30, 28, 28);
        painter.setPen(Qt::NoPen);
        painter.setBrush(badgeColour);
        painter.drawRoundedRect(plate, 6, 6);
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(plate.left() + 7, plate.top() + 6, 5, 16));
        painter.drawRect(QRectF(plate.right() - 12, plate.top() + 6, 5, 16));
        break;
    }
    case StatusTitle::BadgeKind::Text: {
        QFont font;
        font.setPixelSize(26);
        font.setBold(true);
        painter.setFont(font);
        // The plate is 8 wider than the text, capped at the image width. Text 30 wide gives a
        // 38-wide plate starting at x 26.
        const int width = qMin(Size, painter.fontMetrics().horizontalAdvance(title.BadgeText) + 8);
        const QRectF plate(Size - width, Size - 30, width, 30);
        painter.setPen(Qt::NoPen);
        painter.setBrush(badgeColour);
        painter.drawRoundedRect(plate, 7, 7);
        painter.setPen(Qt::white);
        painter.drawText(plate, Qt::AlignCenter, title.BadgeText);
        break;
    }
    }
    // Painting ends before the image is converted, so the pixmap holds every stroke.
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}
