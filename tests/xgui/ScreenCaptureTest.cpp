#include "platform/ScreenCapture.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Another client that paints the root window's background with a pattern in which every pixel of the screen
// has a colour of its own, so a copy shifted, scaled or cut by one pixel shows.
class PatternedRoot
{
public:
    PatternedRoot()
    {
        int number = 0;
        m_connection = xcb_connect(nullptr, &number);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < number; ++i)
            xcb_screen_next(&it);
        const xcb_screen_t &screen = *it.data;
        HasSharedMemory = HasExtension("MIT-SHM");
        const int width = screen.width_in_pixels, height = screen.height_in_pixels;
        Area = QRect(0, 0, width, height);
        const xcb_pixmap_t pixmap = xcb_generate_id(m_connection);
        xcb_create_pixmap(m_connection, screen.root_depth, pixmap, screen.root, width, height);
        const xcb_gcontext_t gc = xcb_generate_id(m_connection);
        xcb_create_gc(m_connection, gc, pixmap, 0, nullptr);
        // Strips well under the core request size limit.
        constexpr int Rows = 32;
        std::vector<quint32> strip(std::size_t(width) * Rows);
        for (int top = 0; top < height; top += Rows) {
            const int rows = std::min(Rows, height - top);
            for (int y = 0; y < rows; ++y) {
                for (int x = 0; x < width; ++x)
                    strip[std::size_t(y) * width + x] = Pattern(x, top + y);
            }
            xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width, rows, 0, top, 0,
                          screen.root_depth, rows * width * 4, reinterpret_cast<const uint8_t *>(strip.data()));
        }
        xcb_change_window_attributes(m_connection, screen.root, XCB_CW_BACK_PIXMAP, &pixmap);
        xcb_clear_area(m_connection, 0, screen.root, 0, 0, 0, 0);
        xcb_free_gc(m_connection, gc);
        xcb_free_pixmap(m_connection, pixmap);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    ~PatternedRoot() { xcb_disconnect(m_connection); }

    static QRgb Pattern(int x, int y) { return qRgb(x & 0xff, y & 0xff, ((x >> 8) << 4) | (y >> 8)); }

    bool HasSharedMemory = false;
    // In device pixels.
    QRect Area;

private:
    bool HasExtension(const char *name)
    {
        std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> reply(
            xcb_query_extension_reply(m_connection,
                                      xcb_query_extension(m_connection, static_cast<uint16_t>(std::strlen(name)), name),
                                      nullptr),
            &std::free);
        return reply && reply->present;
    }

    xcb_connection_t *m_connection = nullptr;
};

// The lines the program logs, while one of these lives, when its screen copies cannot use shared memory.
class FallbackLines
{
public:
    FallbackLines()
    {
        s_lines.clear();
        s_previous = qInstallMessageHandler(Record);
    }
    ~FallbackLines() { qInstallMessageHandler(s_previous); }
    const QStringList &Lines() const { return s_lines; }

private:
    static void Record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.startsWith(QLatin1String("Screen copies go through the X connection")))
            s_lines.append(message);
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

// The first pixel where two images differ, as text; empty when they are the same.
std::string FirstDifference(const QImage &image, const QImage &expected)
{
    if (image.size() != expected.size())
        return "size " + std::to_string(image.width()) + "x" + std::to_string(image.height()) + " vs "
            + std::to_string(expected.width()) + "x" + std::to_string(expected.height());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != expected.pixel(x, y))
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": "
                    + QString::number(image.pixel(x, y), 16).toStdString() + " vs "
                    + QString::number(expected.pixel(x, y), 16).toStdString();
        }
    }
    return {};
}

}

// Runs on a plain server, at device pixel ratios of 2 and 1.5 and on a server without MIT-SHM (ctest entries of
// their own): each time the copy holds the same pixels as Qt's own and as the root shows.
TEST(ScreenCaptureTest, CopiesWhatTheScreenShows)
{
    PatternedRoot root;
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const qreal ratio = screen->devicePixelRatio();
    if (const QByteArray scale = qgetenv("QT_SCALE_FACTOR"); !scale.isEmpty()) {
        ASSERT_EQ(ratio, scale.toDouble());
    }
    const FallbackLines fallback;

    const int width = screen->geometry().width(), height = screen->geometry().height();
    // In this order: each of the last three larger than all before it, then a small one again.
    const QRect areas[] = {
        QRect(0, 0, 1, 1),
        QRect(17, 3, 1, 40),
        QRect(5, 9, 40, 1),
        QRect(0, 0, 100, 80),
        QRect(width - 123, height - 77, 123, 77),
        QRect(width / 4, height / 8, width / 2 + 1, height * 3 / 4 + 1),
        QRect(0, 0, width, height),
        QRect(3, 5, 7, 9),
    };
    for (const QRect &area : areas) {
        SCOPED_TRACE(QStringLiteral("%1,%2 %3x%4")
                         .arg(area.x())
                         .arg(area.y())
                         .arg(area.width())
                         .arg(area.height())
                         .toStdString());
        const QImage image = ScreenCapture::Grab(screen, area);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.devicePixelRatio(), ratio);
        EXPECT_EQ(image.size(), area.size() * ratio);
        EXPECT_FALSE(image.hasAlphaChannel());

        const QImage qt = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
        EXPECT_EQ(qt.devicePixelRatio(), image.devicePixelRatio());
        EXPECT_EQ(FirstDifference(image, qt), "");

        // At a fractional scale the screen's logical size rounds up past the root: only the root's pixels count.
        QImage shown = image.copy();
        const QPoint origin = area.topLeft() * ratio;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (root.Area.contains(origin + QPoint(x, y)))
                    shown.setPixel(x, y, PatternedRoot::Pattern(origin.x() + x, origin.y() + y));
            }
        }
        EXPECT_EQ(FirstDifference(image, shown), "");
    }

    if (root.HasSharedMemory) {
        EXPECT_TRUE(fallback.Lines().isEmpty()) << fallback.Lines().join(QLatin1Char('\n')).toStdString();
    } else {
        // Decided once: one line, whatever number of copies followed.
        ASSERT_EQ(fallback.Lines().size(), 1);
        const QString &line = fallback.Lines().first();
        EXPECT_TRUE(line.contains(QLatin1String("MIT-SHM"))) << line.toStdString();
    }
}

// Nothing to copy: an empty area or no screen.
TEST(ScreenCaptureTest, EmptyAreaGivesNothing)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    EXPECT_TRUE(ScreenCapture::Grab(screen, QRect(10, 10, 0, 5)).isNull());
    EXPECT_TRUE(ScreenCapture::Grab(nullptr, QRect(0, 0, 5, 5)).isNull());
}

// The copy written into a kept picture: the same pixels as a copy of its own, where it was asked to go, and
// nothing else of the picture touched; a picture too small for it is left as it was.
TEST(ScreenCaptureTest, CopiesIntoAKeptPicture)
{
    PatternedRoot root;
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area(31, 17, 120, 70);
    const QImage expected = ScreenCapture::Grab(screen, area);
    ASSERT_FALSE(expected.isNull());
    const QPoint at(4, 3);
    for (const QImage::Format format : { QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied }) {
        SCOPED_TRACE(format == QImage::Format_RGB32 ? "RGB32" : "ARGB32_Premultiplied");
        QImage target(expected.size() + QSize(10, 6), format);
        target.fill(QColor(10, 200, 30));
        const QImage before = target.copy();
        ASSERT_TRUE(ScreenCapture::GrabInto(screen, area, target, at));
        const QRect written(at, expected.size());
        EXPECT_EQ(FirstDifference(target.copy(written).convertToFormat(QImage::Format_RGB32),
                                  expected.convertToFormat(QImage::Format_RGB32)),
                  "");
        QImage outside = target.copy();
        QImage beforeOutside = before.copy();
        for (int y = written.top(); y <= written.bottom(); ++y) {
            for (int x = written.left(); x <= written.right(); ++x) {
                outside.setPixel(x, y, 0);
                beforeOutside.setPixel(x, y, 0);
            }
        }
        EXPECT_EQ(FirstDifference(outside, beforeOutside), "");

        QImage small(expected.size() - QSize(1, 0), format);
        small.fill(QColor(10, 200, 30));
        const QImage untouched = small.copy();
        EXPECT_FALSE(ScreenCapture::GrabInto(screen, area, small, QPoint(0, 0)));
        EXPECT_EQ(FirstDifference(small, untouched), "");
    }
    QImage indexed(200, 200, QImage::Format_Indexed8);
    EXPECT_FALSE(ScreenCapture::GrabInto(screen, area, indexed, QPoint(0, 0)));
}
