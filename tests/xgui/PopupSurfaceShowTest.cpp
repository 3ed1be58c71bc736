// The backdrop a show prepares while its window maps (the blur and the whole opaque layer, made on a worker
// thread) paints exactly what painting the backdrop directly paints.
#include "WaitUntil.h"

#include "UI/Panel/PopupSurface.h"

#include <QLinearGradient>
#include <QPainter>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A busy screen under the window: a gradient with stripes and a few sharp edges, so a backdrop taken from the
// wrong place, blurred differently or scaled up another way shows.
class BusyBackdrop : public QWidget
{
public:
    BusyBackdrop()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(200, 40, 120));
        gradient.setColorAt(1, QColor(30, 160, 220));
        painter.fillRect(rect(), gradient);
        for (int x = 0; x < width(); x += 23)
            painter.fillRect(x, 0, 7, height(), QColor(250, 240, 60));
        for (int y = 0; y < height(); y += 41)
            painter.fillRect(0, y, width(), 3, QColor(20, 20, 20));
    }
};

std::string FirstDifference(const QImage &a, const QImage &b, int tolerance)
{
    if (a.size() != b.size())
        return "sizes differ";
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance)
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " + QString::number(p, 16).toStdString()
                    + " vs " + QString::number(q, 16).toStdString();
        }
    }
    return {};
}

}

TEST(PopupSurfaceShowTest, TheBackdropMadeWhileMappingPaintsWhatADirectPaintPaints)
{
    BusyBackdrop backdrop;
    backdrop.setGeometry(0, 0, 640, 480);
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
    QCoreApplication::processEvents();

    QWidget window(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    auto *surface = new PopupSurface(&window, 12);
    ASSERT_FALSE(surface->Translucent());
    window.setGeometry(61, 47, 301, 203);
    const qreal ratio = window.devicePixelRatioF();
    const QSize pixels = window.size() * ratio;
    const QColor dark = QColor::fromRgbF(36 / 255.0, 36 / 255.0, 38 / 255.0, 0.80);
    const QColor light = QColor::fromRgbF(246 / 255.0, 246 / 255.0, 246 / 255.0, 0.80);
    // As the window's backing store: opaque pixels, the window's density.
    const auto paint = [&](QPoint offset, const QColor &fill) {
        QImage image(pixels + QSize(4, 4) * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(offset);
        surface->Paint(painter, fill, fill == dark);
        painter.end();
        return image.copy(QRect(offset * ratio, pixels));
    };

    // The first show knows no fill yet and paints directly; it is remembered for the next show's layer.
    surface->PrepareToShow();
    const QImage first = paint(QPoint(0, 0), dark);
    surface->PrepareToShow();
    const QImage prepared = paint(QPoint(0, 0), dark);
    // Painted elsewhere on the device, the backdrop is drawn directly again.
    const QImage direct = paint(QPoint(2, 2), dark);
    EXPECT_EQ(FirstDifference(prepared, direct, 0), "");
    EXPECT_EQ(FirstDifference(first, direct, 0), "");

    // The theme changed between shows: the layer made for the old fill is not used.
    surface->PrepareToShow();
    const QImage changed = paint(QPoint(0, 0), light);
    EXPECT_EQ(FirstDifference(changed, paint(QPoint(2, 2), light), 0), "");
    EXPECT_NE(FirstDifference(changed, direct, 8), "");
}
