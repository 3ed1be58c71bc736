#include "platform/x11/X11ScreenCapture.h"

#include "platform/DisplayLoss.h"
#include "platform/Logging.h"
#include "platform/x11/X11Session.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QThread>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

// Xlib last: its macros break Qt headers included after it.
#include <X11/Xlib.h>

namespace {

using ReplyPtr = std::unique_ptr<void, decltype(&std::free)>;

// The segment grows in whole steps, so a panel that grows a little at a time does not re-attach each time.
constexpr std::size_t SegmentStep = 1 << 20;

// Everything lives on the GUI thread, for Qt's one connection.
struct Capture
{
    enum class State { Unknown, Ready, Unavailable };
    State Mode = State::Unknown;
    xcb_connection_t *Connection = nullptr;
    xcb_window_t Root = XCB_WINDOW_NONE;
    QRect RootArea;
    xcb_shm_seg_t Segment = 0;
    uchar *Memory = nullptr;
    std::size_t Size = 0;
    bool PostRoutineAdded = false;
};

Capture &Instance()
{
    static Capture capture;
    return capture;
}

bool ConnectionUsable(xcb_connection_t *connection)
{
    return connection && xcb_connection_has_error(connection) == 0 && !DisplayLoss::Reported();
}

void ReleaseSegment(Capture &capture)
{
    // A dead display is not asked anything: the server dropped the attachment with the connection.
    if (capture.Segment != 0 && ConnectionUsable(capture.Connection)) {
        xcb_shm_detach(capture.Connection, capture.Segment);
        xcb_flush(capture.Connection);
    }
    if (capture.Memory)
        ::munmap(capture.Memory, capture.Size);
    capture.Segment = 0;
    capture.Memory = nullptr;
    capture.Size = 0;
}

// Runs while QGuiApplication is being destroyed, before its connection closes.
void ReleaseAtExit()
{
    Capture &capture = Instance();
    ReleaseSegment(capture);
    capture = Capture();
}

void GiveUp(Capture &capture, const QString &reason)
{
    ReleaseSegment(capture);
    capture.Mode = Capture::State::Unavailable;
    qCInfo(lcX11).noquote() << "Screen copies go through the X connection:" << reason;
}

bool LocalSocket(xcb_connection_t *connection)
{
    sockaddr_storage address {};
    socklen_t length = sizeof(address);
    if (::getsockname(xcb_get_file_descriptor(connection), reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return false;
    return address.ss_family == AF_UNIX;
}

const xcb_screen_t *NumberedScreen(xcb_connection_t *connection, int number)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < number && it.rem > 0; ++i)
        xcb_screen_next(&it);
    return it.rem > 0 ? it.data : nullptr;
}

// Pixels that are a QImage's RGB32 bytes as they stand: 32 bits each, 8-bit channels in place, our byte order.
QString PixelLayoutProblem(xcb_connection_t *connection, const xcb_screen_t &screen)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const int ours = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST;
    if (setup->image_byte_order != ours)
        return QStringLiteral("the server's byte order differs from ours");
    if (screen.root_depth != 24 && screen.root_depth != 32)
        return QStringLiteral("the root window's depth is %1").arg(screen.root_depth);
    bool packed = false;
    for (xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
        if (it.data->depth == screen.root_depth)
            packed = it.data->bits_per_pixel == 32 && it.data->scanline_pad <= 32;
    }
    if (!packed)
        return QStringLiteral("depth %1 is not stored as 32-bit pixels").arg(screen.root_depth);
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem > 0;
         xcb_depth_next(&depth)) {
        for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem > 0;
             xcb_visualtype_next(&visual)) {
            const xcb_visualtype_t &v = *visual.data;
            if (v.visual_id != screen.root_visual)
                continue;
            // DirectColor pixels go through a colour map, so their values need not be the colours shown.
            if (v._class == XCB_VISUAL_CLASS_TRUE_COLOR && v.red_mask == 0xff0000 && v.green_mask == 0xff00
                && v.blue_mask == 0xff)
                return {};
            return QStringLiteral("the root visual's pixels are not 8-bit RGB colours");
        }
    }
    return QStringLiteral("the root visual is not listed");
}

// Whether this display can be read through shared memory; a reason when not.
QString Prepare(Capture &capture, QNativeInterface::QX11Application *x11)
{
    xcb_connection_t *connection = capture.Connection;
    // File descriptors pass over a local socket only; over TCP (a remote or forwarded display) the server could
    // not share our memory anyway.
    if (!LocalSocket(connection))
        return QStringLiteral("the display is not on this computer");
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!extension || !extension->present)
        return QStringLiteral("the X server has no MIT-SHM");
    // A memory file, unlike a SysV segment, needs no system-wide id (which another IPC namespace could read as
    // someone else's segment), and nothing of it outlives the process however it ends.
    ReplyPtr reply(xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr), &std::free);
    const auto *version = static_cast<xcb_shm_query_version_reply_t *>(reply.get());
    if (!version)
        return QStringLiteral("MIT-SHM did not answer");
    if (version->major_version < 1 || (version->major_version == 1 && version->minor_version < 2))
        return QStringLiteral("MIT-SHM %1.%2 takes no memory files (1.2 does)")
            .arg(version->major_version)
            .arg(version->minor_version);
    Display *display = x11->display();
    const xcb_screen_t *screen = NumberedScreen(connection, display ? DefaultScreen(display) : 0);
    if (!screen)
        return QStringLiteral("the X screen is not listed");
    if (const QString problem = PixelLayoutProblem(connection, *screen); !problem.isEmpty())
        return problem;
    capture.Root = screen->root;
    capture.RootArea = QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    return {};
}

QString AttachSegment(Capture &capture, std::size_t bytes)
{
    ReleaseSegment(capture);
    const std::size_t size = (bytes + SegmentStep - 1) / SegmentStep * SegmentStep;
    const int fd = ::memfd_create("tavrenk-screen-copy", MFD_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("no memory file: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    void *memory = MAP_FAILED;
    if (::ftruncate(fd, static_cast<off_t>(size)) == 0)
        memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        const int error = errno;
        ::close(fd);
        return QStringLiteral("no shared memory of %1 bytes: %2")
            .arg(size)
            .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
    const xcb_shm_seg_t segment = xcb_generate_id(capture.Connection);
    // xcb sends the descriptor and closes it; the mapping stays ours.
    const xcb_void_cookie_t cookie = xcb_shm_attach_fd_checked(capture.Connection, segment, fd, 0);
    if (xcb_generic_error_t *error = xcb_request_check(capture.Connection, cookie)) {
        const int code = error->error_code;
        std::free(error);
        ::munmap(memory, size);
        return QStringLiteral("the X server refused the shared memory (error %1)").arg(code);
    }
    if (xcb_connection_has_error(capture.Connection)) {
        ::munmap(memory, size);
        return QStringLiteral("the X connection broke");
    }
    capture.Segment = segment;
    capture.Memory = static_cast<uchar *>(memory);
    capture.Size = size;
    if (!capture.PostRoutineAdded) {
        qAddPostRoutine(ReleaseAtExit);
        capture.PostRoutineAdded = true;
    }
    return {};
}

// An area outside the root window is refused as a mismatch: the root changed size since it was read (a monitor
// went or came). That grab goes Qt's way; the next ones see the new size.
void RereadRootArea(Capture &capture)
{
    ReplyPtr reply(
        xcb_get_geometry_reply(capture.Connection, xcb_get_geometry(capture.Connection, capture.Root), nullptr),
        &std::free);
    if (const auto *geometry = static_cast<xcb_get_geometry_reply_t *>(reply.get()))
        capture.RootArea = QRect(0, 0, geometry->width, geometry->height);
}

// The device pixels of a logical area of a screen: Qt keeps a screen's native top-left at its logical one and
// scales offsets inside it, as QScreen::grabWindow does.
QRect NativeArea(QScreen *screen, const QRect &area)
{
    const qreal ratio = screen->devicePixelRatio();
    return QRect(screen->geometry().topLeft() + area.topLeft() * ratio, area.size() * ratio);
}

// The fourth byte of a pixel is padding (depth 24) or the root's own alpha: the copy is an opaque picture. Four
// pixels at a time, as fast as a plain copy (an optimized build does not vectorize the simple loop by itself).
void OpaqueCopy(quint32 *to, const uchar *from, int count)
{
    using Lanes = quint32 __attribute__((vector_size(16)));
    constexpr int Step = sizeof(Lanes) / sizeof(quint32);
    int i = 0;
    for (; i + Step <= count; i += Step) {
        Lanes lanes;
        std::memcpy(&lanes, from + std::size_t(i) * 4, sizeof(lanes));
        lanes |= 0xff000000u;
        std::memcpy(to + i, &lanes, sizeof(lanes));
    }
    for (; i < count; ++i) {
        quint32 pixel;
        std::memcpy(&pixel, from + std::size_t(i) * 4, sizeof(pixel));
        to[i] = pixel | 0xff000000u;
    }
}

// Puts a copy of `native` at `at` in a 32-bit `target` that holds it whole; `read` is the part of `native` inside
// the root window, its rows one after the other in `pixels`. At a fractional scale a screen's logical size rounds
// up past its device pixels; Qt's copy shows black there, and so does this one.
void CopyInto(const uchar *pixels, const QRect &read, const QRect &native, QImage &target, const QPoint &at)
{
    if (read != native) {
        for (int y = 0; y < native.height(); ++y)
            std::fill_n(reinterpret_cast<quint32 *>(target.scanLine(at.y() + y)) + at.x(), native.width(), 0xff000000u);
    }
    const int width = read.width();
    const QPoint offset = at + (read.topLeft() - native.topLeft());
    for (int y = 0; y < read.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(target.scanLine(offset.y() + y)) + offset.x();
        OpaqueCopy(line, pixels + std::size_t(y) * width * 4, width);
    }
}

QImage Copied(const uchar *pixels, const QRect &read, const QRect &native, qreal ratio)
{
    QImage image(native.size(), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    CopyInto(pixels, read, native, image, QPoint(0, 0));
    image.setDevicePixelRatio(ratio);
    return image;
}

// Where the server put a copy of a screen's area: its pixels in the shared memory, the part of `Native` inside
// the root window (`Read`, whose rows lie one after the other).
struct SharedCopy
{
    const uchar *Pixels = nullptr;
    QRect Read;
    QRect Native;
};

enum class ReadResult { Copied, Unavailable, Broken };

// Asks the server for a copy of the area in the shared memory.
ReadResult ReadShared(QScreen *screen, const QRect &area, SharedCopy &copy)
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    auto *x11 = X11Session::QtApplication();
    if (!x11 || !screen)
        return ReadResult::Unavailable;
    Capture &capture = Instance();
    if (capture.Connection != x11->connection()) {
        // A connection of an earlier application object: its server side went with it.
        if (capture.Memory)
            ::munmap(capture.Memory, capture.Size);
        const bool postRoutineAdded = capture.PostRoutineAdded;
        capture = Capture();
        capture.Connection = x11->connection();
        capture.PostRoutineAdded = postRoutineAdded;
    }
    if (!ConnectionUsable(capture.Connection))
        return ReadResult::Broken;
    if (capture.Mode == Capture::State::Unknown) {
        if (const QString reason = Prepare(capture, x11); !reason.isEmpty())
            GiveUp(capture, reason);
        else
            capture.Mode = Capture::State::Ready;
    }
    if (capture.Mode != Capture::State::Ready)
        return ReadResult::Unavailable;
    const QRect native = NativeArea(screen, area);
    const QRect read = native.intersected(capture.RootArea);
    if (read.isEmpty())
        return ReadResult::Unavailable;
    const std::size_t bytes = std::size_t(read.width()) * std::size_t(read.height()) * 4;
    if (bytes > capture.Size) {
        if (const QString reason = AttachSegment(capture, bytes); !reason.isEmpty()) {
            GiveUp(capture, reason);
            return ConnectionUsable(capture.Connection) ? ReadResult::Unavailable : ReadResult::Broken;
        }
    }
    xcb_generic_error_t *error = nullptr;
    ReplyPtr reply(
        xcb_shm_get_image_reply(capture.Connection,
                                xcb_shm_get_image(capture.Connection, capture.Root, static_cast<int16_t>(read.x()),
                                                  static_cast<int16_t>(read.y()), static_cast<uint16_t>(read.width()),
                                                  static_cast<uint16_t>(read.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                  capture.Segment, 0),
                                &error),
        &std::free);
    if (!reply) {
        if (!error)
            return ReadResult::Broken;
        const int code = error->error_code;
        std::free(error);
        if (code == XCB_MATCH)
            RereadRootArea(capture);
        else
            GiveUp(capture, QStringLiteral("the screen could not be read (error %1)").arg(code));
        return ReadResult::Unavailable;
    }
    if (static_cast<xcb_shm_get_image_reply_t *>(reply.get())->size < bytes) {
        GiveUp(capture, QStringLiteral("the server sent fewer pixels than asked"));
        return ReadResult::Unavailable;
    }
    copy = { capture.Memory, read, native };
    return ReadResult::Copied;
}

}

namespace X11ScreenCapture {

std::optional<QImage> Grab(QScreen *screen, const QRect &area)
{
    SharedCopy copy;
    switch (ReadShared(screen, area, copy)) {
    case ReadResult::Copied: return Copied(copy.Pixels, copy.Read, copy.Native, screen->devicePixelRatio());
    case ReadResult::Broken: return QImage();
    case ReadResult::Unavailable: break;
    }
    return std::nullopt;
}

std::optional<bool> GrabInto(QScreen *screen, const QRect &area, QImage &target, const QPoint &at)
{
    const QRect native = NativeArea(screen, area);
    if (!QRect(QPoint(0, 0), target.size()).contains(QRect(at, native.size())))
        return false;
    SharedCopy copy;
    switch (ReadShared(screen, area, copy)) {
    case ReadResult::Copied: break;
    case ReadResult::Broken: return false;
    case ReadResult::Unavailable: return std::nullopt;
    }
    CopyInto(copy.Pixels, copy.Read, copy.Native, target, at);
    return true;
}

}
