#include "TestImages.h"

#include "UI/Panel/RoundedShape.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

// A busy picture, so a pixel drawn from the wrong place or blended twice shows.
QImage Pattern(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgba((x * 37) & 255, (y * 53) & 255, ((x ^ y) * 11) & 255, 255);
    }
    return image;
}

// A test's name from a case's: letters and digits as they are, anything else an underscore.
std::string CaseName(const char *text)
{
    std::string name;
    for (const char *p = text; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

struct Case
{
    const char *Name;
    QSize Size;
    QPoint Offset; // where the shape sits in the painted image, in logical pixels
    qreal Radius;
    qreal Ratio; // the device's pixel ratio
    qreal Opacity;
    bool Clipped; // the caller has its own clip already
};

void PrintTo(const Case &c, std::ostream *out) { *out << c.Name; }

QImage Paint(const Case &c, const std::function<void(QPainter &, const QRect &)> &draw)
{
    const QSize logical = c.Size + QSize(2 * c.Offset.x() + 3, 2 * c.Offset.y() + 3);
    QImage image(logical * c.Ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(c.Ratio);
    image.fill(QColor(30, 90, 160));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(c.Opacity);
    if (c.Clipped)
        painter.setClipRect(QRect(QPoint(0, 0), logical).adjusted(0, 0, -logical.width() / 3, 0));
    draw(painter, QRect(c.Offset, c.Size));
    painter.end();
    return image;
}

QPainterPath Rounded(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

const Case Cases[] = {
    { "panel at 1x", { 412, 300 }, { 0, 0 }, 10, 1, 1, false },
    { "panel at 2x", { 200, 150 }, { 0, 0 }, 10, 2, 1, false },
    { "offset, fractional radius", { 120, 90 }, { 7, 5 }, 6.5, 1, 1, false },
    { "square corners", { 60, 40 }, { 2, 3 }, 0, 1, 1, false },
    { "small radius", { 60, 40 }, { 2, 3 }, 0.4, 1, 1, false },
    { "just wide enough for its corners", { 20, 20 }, { 1, 1 }, 10, 1, 1, false },
    { "too small for its corners", { 15, 30 }, { 1, 1 }, 10, 1, 1, false },
    { "see-through painter", { 160, 120 }, { 4, 4 }, 12, 1, 0.6, false },
    { "inside the caller's clip", { 160, 120 }, { 4, 4 }, 12, 1, 1, true },
    { "fractional scale", { 100, 80 }, { 2, 2 }, 8, 1.5, 1, false },
};

class RoundedShapeTest : public ::testing::TestWithParam<Case>
{
};

// Rounding may differ by a step or two (a copy drawn at an opacity rounds once more than a fill at it); a wrong
// pixel is off by far more.
constexpr int Tolerance = 2;

TEST_P(RoundedShapeTest, PaintsWhatTheRoundedPathPaints)
{
    const Case c = GetParam();
    const QColor fill(240, 240, 240, 204);
    const QColor line(0, 0, 0, 26);
    const QImage picture = Pattern(QSize(40, 30));
    const QRectF source(3.5, 2.25, 30, 20);

    // A gradient is never copied from the cache: it shows the shape drawn piece by piece.
    const auto gradient = [](const QRect &rect) {
        QLinearGradient g(rect.topLeft(), rect.bottomRight());
        g.setColorAt(0, QColor(255, 0, 0, 60));
        g.setColorAt(1, QColor(0, 0, 255, 90));
        return QBrush(g);
    };

    const QImage expected = Paint(c, [&](QPainter &painter, const QRect &rect) {
        painter.save();
        painter.setClipPath(Rounded(rect, c.Radius), Qt::IntersectClip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect), picture, source);
        painter.restore();
        painter.fillPath(Rounded(rect, c.Radius), fill);
        painter.fillPath(Rounded(rect, c.Radius), gradient(rect));
        painter.setPen(QPen(line, 1));
        painter.drawPath(Rounded(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), c.Radius - 0.5));
    });
    const auto paintShape = [&](QPainter &painter, const QRect &rect) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        RoundedShape::DrawImage(painter, rect, c.Radius, picture, source);
        painter.restore();
        RoundedShape::Fill(painter, rect, c.Radius, fill);
        RoundedShape::Fill(painter, rect, c.Radius, gradient(rect));
        RoundedShape::Hairline(painter, rect, c.Radius, line);
    };
    // The first paint draws the solid shapes, the second copies them.
    for (const char *paint : { "first", "second" }) {
        const auto [difference, where] = TestImages::LargestDifference(expected, Paint(c, paintShape));
        EXPECT_LE(difference, Tolerance) << paint << " paint, at device pixel " << where.x() << ", " << where.y();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundedShapeTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case> &info) { return CaseName(info.param.Name); });

// A shape far taller than what shows of it (the rows of a long history in the panel's scrolled sections): the
// part that shows comes out as the path would make it, and the kept drawing is bounded by the device, not by the
// shape. Drawn whole, the shape's picture would be 24 MB.
struct TallCase
{
    const char *Name;
    qreal Ratio;
    int Top; // where the shape's top lies on the device, in logical pixels
    int Alpha; // of the fill: each case its own colour, so none finds the drawing of another
};

void PrintTo(const TallCase &c, std::ostream *out) { *out << c.Name; }

class TallRoundedShapeTest : public ::testing::TestWithParam<TallCase>
{
};

TEST_P(TallRoundedShapeTest, PaintsWhatShowsAndKeepsADeviceSizedDrawing)
{
    const TallCase c = GetParam();
    const QSize device(300, 400);
    const QRect shape(7, c.Top, 280, int(20000 / c.Ratio));
    const qreal radius = 8;
    const QColor fill(240, 240, 240, c.Alpha);
    const QColor line(0, 0, 0, 26);
    const auto paint = [&](const std::function<void(QPainter &)> &draw) {
        QImage image(device * c.Ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(c.Ratio);
        image.fill(QColor(30, 90, 160));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
        painter.end();
        return image;
    };
    const QImage expected = paint([&](QPainter &painter) {
        painter.fillPath(Rounded(shape, radius), fill);
        painter.setPen(QPen(line, 1));
        painter.drawPath(Rounded(QRectF(shape).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
    });
    const qsizetype before = RoundedShape::CachedBytes();
    for (const char *paintNumber : { "first", "second" }) {
        const QImage painted = paint([&](QPainter &painter) {
            RoundedShape::Fill(painter, shape, radius, fill);
            RoundedShape::Hairline(painter, shape, radius, line);
        });
        const auto [difference, where] = TestImages::LargestDifference(expected, painted);
        EXPECT_LE(difference, Tolerance) << paintNumber << " paint, at device pixel " << where.x() << ", " << where.y();
    }
    // Two drawings (the fill and the line), each at most the device and the shape's corners.
    const QSize bound = (device + QSize(2 * 8, 2 * 8)) * c.Ratio;
    EXPECT_LE(RoundedShape::CachedBytes() - before, 2 * qsizetype(bound.width()) * bound.height() * 4);
}

const TallCase TallCases[] = {
    { "top shows", 1, 20, 204 },
    { "middle shows", 1, -9000, 205 },
    { "bottom shows", 1, 300 - 20000, 206 },
    { "top shows at 2x", 2, 20, 207 },
    { "middle shows at 2x", 2, -4000, 208 },
    { "bottom shows at 2x", 2, 300 - 10000, 209 },
};

INSTANTIATE_TEST_SUITE_P(Cases, TallRoundedShapeTest, ::testing::ValuesIn(TallCases),
                         [](const ::testing::TestParamInfo<TallCase> &info) { return CaseName(info.param.Name); });

// The backdrop of a long list's rows, as a widget in a scrolled view paints it.
class TallBackdrop : public QWidget
{
public:
    using QWidget::QWidget;
    bool ByPath = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor fill(250, 250, 250, 190);
        if (ByPath)
            painter.fillPath(Rounded(rect(), 8), fill);
        else
            RoundedShape::Fill(painter, rect(), 8, fill);
    }
};

TEST(TallRoundedShapeInWidgetTest, AScrolledListsBackdropPaintsOnlyWhatTheWindowShows)
{
    QWidget window;
    window.resize(300, 400);
    window.setAutoFillBackground(true);
    QPalette colors = window.palette();
    colors.setColor(QPalette::Window, QColor(30, 90, 160));
    window.setPalette(colors);
    auto *list = new TallBackdrop(&window);
    list->setGeometry(6, -12000, 280, 24000);
    const qsizetype before = RoundedShape::CachedBytes();
    const QImage painted = window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_LE(RoundedShape::CachedBytes() - before, qsizetype(300 + 16) * (400 + 16) * 4);
    list->ByPath = true;
    const QImage expected = window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const auto [difference, where] = TestImages::LargestDifference(expected, painted);
    EXPECT_LE(difference, Tolerance) << "at device pixel " << where.x() << ", " << where.y();
}

} // namespace
