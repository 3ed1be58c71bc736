// The backdrop a show prepares while its window maps (the blur and the whole opaque layer, made on a worker
// thread) paints exactly what painting the backdrop directly paints; and a show says nothing on the way.
#include "LogLines.h"
#include "WaitUntil.h"

#include "UI/Panel/PopupSurface.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A busy screen under the window, every pixel a colour of its own, so a backdrop taken from the wrong place,
// blurred differently or scaled up another way shows.
QPixmap BusyPicture(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 7) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255);
    }
    return QPixmap::fromImage(image);
}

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
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": "
                    + QString::number(p, 16).toStdString() + " vs " + QString::number(q, 16).toStdString();
        }
    }
    return {};
}

}

TEST(PopupSurfaceShowTest, TheBackdropMadeWhileMappingPaintsWhatADirectPaintPaints)
{
    QLabel backdrop(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    backdrop.setGeometry(0, 0, 640, 480);
    backdrop.setPixmap(BusyPicture(backdrop.size()));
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

TEST(PopupSurfaceShowTest, AShowLogsNoWarning)
{
    // Whatever Qt complains about goes into the log of the user's session, once per show.
    LogLines said("default");
    QWidget window(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    auto *surface = new PopupSurface(&window, 12);
    ASSERT_FALSE(surface->Translucent());
    window.setGeometry(40, 30, 300, 200);
    // The whole area is read from the screen through shared memory: nothing was kept from an earlier show.
    surface->PrepareToShow();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    EXPECT_EQ(said.Lines().join(QLatin1Char('\n')).toStdString(), "");
}
