// Popup panel figures on a private X server with openbox, as a second X client sees the screen. From a trigger
// (the keyboard shortcut, the long right-click) to the panel mapped, to its first paint handed to the server and
// to its first pixels on screen; the same for the floor, a bare client that maps a window of the panel's size on
// the same shortcut and sends its pixels once through MIT-SHM, which is the least any toolkit must do; the
// panel's figures as multiples of that floor, which hold from machine to machine; a show after the last one was
// closed with Escape (which folds the open sections first) beside one after a click elsewhere; the memory a show
// takes and keeps; the phases inside a show; and the real program started afresh, again and again: start to
// ready, its first shortcut to pixels, and its later ones. Prints figures; never judges them.
//   --entries=N --favorites=M   the clipboard history and the favorites rail (200 and 8 by default)
//   --compositor                picom runs with its defaults (no configuration file, xrender back-end), so the
//                               panel is see-through
//   --full                      the counts worth quoting (30 runs of each trigger, 200 direct shows); the default
//                               keeps the normal test run short
//   --compare                   runs this program once per configuration worth comparing (200 entries with 8, 0
//                               and 30 favorites, 50, 1,000 and 5,000 entries, and picom) and prints the medians
//                               side by side
//   --against=PROGRAM           with --compare: runs PROGRAM (this benchmark built on other code, e.g. before a
//                               change) interleaved with this one, configuration by configuration, and prints both
//   --rounds=K                  with --compare: every configuration K times (interleaved), medians of the rounds
#include "AppProcess.h"
#include "BenchFigures.h"
#include "BenchSession.h"
#include "LineProcess.h"
#include "PanelParts.h"
#include "PanelWindows.h"
#include "Picom.h"
#include "QuietOpenbox.h"
#include "WaitUntil.h"
#include "XTestDriver.h"

#include "Services/ClipboardHistoryService.h"
#include "Services/Favorite.h"
#include "Services/ListFile.h"
#include "Services/PanelData.h"
#include "Services/Settings.h"
#include "Services/TavrenkJsonContext.h"
#include "Services/TriggerService.h"
#include "UI/Panel/PanelSectionView.h"
#include "UI/Panel/PopupPanel.h"
#include "UI/Panel/PopupPanelView.h"
#include "UI/Panel/PopupSurface.h"
#include "platform/ScreenCapture.h"
#include "platform/UserDefaults.h"
#include "platform/x11/X11Platform.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
// Xlib's event name would hide Qt's event type of the same name.
#undef Expose

#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One figure over its runs; with a floor, the median also as a multiple of the floor's median.
void PrintStats(const char *what, std::vector<double> values, std::optional<double> floor = std::nullopt,
                const char *unit = "ms")
{
    if (values.empty()) {
        std::printf("%-58s no runs completed\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) { return values[std::min(values.size() - 1, size_t(q * double(values.size())))]; };
    std::printf("%-58s median %6.2f  p90 %6.2f  max %6.2f %s  (%zu runs)", what, at(0.5), at(0.9), values.back(), unit,
                values.size());
    if (floor && *floor > 0)
        std::printf("  = %.1fx the floor", at(0.5) / *floor);
    std::printf("\n");
}

// A figure measured once.
void PrintValue(const char *what, double value, const char *unit)
{
    std::printf("%-58s value  %6.1f %s\n", what, value, unit);
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Runs the event loop as the program's own does, asleep until something arrives, so the panel handles its expose
// the moment it comes rather than at the next poll. Threads that change what `done` reads must call WakeGui.
bool Await(const std::function<bool()> &done, std::chrono::milliseconds deadline)
{
    const auto end = Clock::now() + deadline;
    QTimer alarm;
    alarm.setSingleShot(true);
    // A coarse timer may fire before the deadline, and nothing would wake the loop again.
    alarm.setTimerType(Qt::PreciseTimer);
    alarm.start(deadline);
    while (!done()) {
        if (Clock::now() >= end)
            return done();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void WakeGui()
{
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(qApp->thread()))
        dispatcher->wakeUp();
}

// One pixel of the screen as a second client sees it: with no compositor, what the server shows there.
class ScreenPixel
{
public:
    explicit ScreenPixel(const QString &display)
        : m_display(XOpenDisplay(display.toLocal8Bit().constData()))
    {
    }
    ~ScreenPixel()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    ScreenPixel(const ScreenPixel &) = delete;
    ScreenPixel &operator=(const ScreenPixel &) = delete;

    Display *Connection() const { return m_display; }
    unsigned long At(QPoint p) const
    {
        XImage *image = XGetImage(m_display, DefaultRootWindow(m_display), p.x(), p.y(), 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return 0;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return pixel;
    }

private:
    Display *m_display;
};

// Watches one pixel on its own thread and its own connection until it differs from `backdrop`.
class PaintWatch
{
public:
    PaintWatch(const QString &display, QPoint point, unsigned long backdrop)
        : m_thread([this, display, point, backdrop] {
            ScreenPixel screen(display);
            const auto deadline = Clock::now() + 5s;
            while (!m_stop && Clock::now() < deadline && screen.Connection()) {
                if (screen.At(point) != backdrop) {
                    m_paintedAt = Clock::now();
                    break;
                }
                // A short breath, so the server keeps serving the panel's own drawing.
                std::this_thread::sleep_for(200us);
            }
            m_done = true;
            WakeGui();
        })
    {
    }
    ~PaintWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    bool Done() const { return m_done; }
    std::optional<Clock::time_point> PaintedAt() const { return m_done ? m_paintedAt : std::nullopt; }

private:
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_done { false };
    std::optional<Clock::time_point> m_paintedAt;
    std::thread m_thread;
};

// The first expose of the panel's window after each arming, and when Qt was done with it: the window's first
// paint, made and handed to the server while the expose is handled. The expose that tells of the window going
// (it may come late, after the next show began) is no expose.
class ExposeClock : public QObject
{
public:
    std::optional<Clock::time_point> ExposedAt;
    std::optional<Clock::time_point> FlushedAt;

    void Arm()
    {
        ExposedAt.reset();
        FlushedAt.reset();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<QWindow *>(watched);
        if (event->type() != QEvent::Expose || ExposedAt || !window)
            return QObject::eventFilter(watched, event);
        const auto start = Clock::now();
        watched->event(event);
        if (window->isExposed()) {
            ExposedAt = start;
            FlushedAt = Clock::now();
        }
        return true;
    }
};

// What the program's own event loop does between two shows: widgets replaced by a rebuild go.
void DeleteReplacedWidgets() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

PopupPanel *g_panel = nullptr;

PanelSectionView *ClipboardSection()
{
    for (PanelSectionView *section : g_panel->View->Sections)
        if (section->Def->Kind == PanelSectionKind::Clipboard)
            return section;
    return nullptr;
}

void BM_ReloadItems200ClipboardRows(benchmark::State &state)
{
    PanelSectionView *section = ClipboardSection();
    for (auto _ : state) {
        section->ReloadItems();
        state.PauseTiming();
        DeleteReplacedWidgets();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(section->Rows.size());
}
BENCHMARK(BM_ReloadItems200ClipboardRows)->Unit(benchmark::kMillisecond);

void BM_PrepareForShowEverySectionDirty(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        DeleteReplacedWidgets();
        PanelData::Bump();
        state.ResumeTiming();
        g_panel->View->PrepareForShow();
    }
}
BENCHMARK(BM_PrepareForShowEverySectionDirty)->Unit(benchmark::kMillisecond);

void BM_PrepareForShowNothingDirty(benchmark::State &state)
{
    g_panel->View->PrepareForShow();
    for (auto _ : state) {
        g_panel->View->PrepareForShow();
        state.PauseTiming();
        DeleteReplacedWidgets();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PrepareForShowNothingDirty)->Unit(benchmark::kMillisecond);

void SeedHistory(int count)
{
    ClipboardEntryList entries;
    for (int i = 0; i < count; ++i) {
        auto entry = std::make_shared<ClipboardEntry>();
        entry->Text = QStringLiteral("Copied line %1: {\"id\": %1, \"url\": \"https://example.org/%1\"}").arg(i);
        entry->CopiedAt = DateTimeValue::Now();
        entries.push_back(entry);
    }
    const QString path = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Tavrenk/clipboard.json");
    QDir().mkpath(QFileInfo(path).path());
    ListFile::Write(path, TavrenkJsonContext::Default().ListClipboardEntry.Encode(entries));
}

// How the bench runs picom: its defaults (no configuration file), drawing with the xrender back-end.
QStringList PicomOptions()
{
    return { QStringLiteral("--backend"), QStringLiteral("xrender"), QStringLiteral("--config"),
             QStringLiteral("/dev/null") };
}

struct Configuration
{
    int Entries = 200;
    int Favorites = 8;
    bool Compositor = false;
    bool Full = false;
};

void SeedSettings(const QString &home, const Configuration &configuration)
{
    Settings::SetClipboardMaxItems(std::max(1, configuration.Entries));
    Settings::SetDefaultExpandedSections(127);
    Settings::SetTriggerHotkey({ 49, 2048 }); // Alt+Space
    Settings::SetHotkeyShowsAtCursor(true);
    // The fresh programs show nothing of their own at start.
    Settings::SetWelcomeShown(true);
    Settings::SetListUrls({ { QStringLiteral("Example"), QStringLiteral("https://example.org") },
                            { QStringLiteral("Docs"), QStringLiteral("https://example.org/docs") },
                            { QStringLiteral("News"), QStringLiteral("https://example.org/news") } });
    SeedFolderFavorites(home, configuration.Favorites);
}

// The backdrop's colour as the screen's 24-bit pixels hold it.
constexpr unsigned long BackdropPixel = 0xc83c8c;

// A full-screen window in one plain colour, which the server repaints itself when the panel goes.
Window ShowBackdrop(Display *display)
{
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    attributes.background_pixel = BackdropPixel;
    const int screen = DefaultScreen(display);
    const Window window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, DisplayWidth(display, screen),
                                        DisplayHeight(display, screen), 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel, &attributes);
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

// The floor: what any X client must do to bring a picture of the panel's size on screen. Its window (override-
// redirect, no background of the server's own) and its pixels in shared memory are made ahead; a show maps the
// window, waits for the server's expose and sends the pixels once through MIT-SHM. Its own connection, driven
// on the GUI thread from the same shortcut as the panel.
class FloorClient
{
public:
    explicit FloorClient(const QString &display)
        : m_connection(xcb_connect(display.toLocal8Bit().constData(), nullptr))
    {
    }
    ~FloorClient()
    {
        if (m_memory)
            shmdt(m_memory);
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    FloorClient(const FloorClient &) = delete;
    FloorClient &operator=(const FloorClient &) = delete;

    std::optional<Clock::time_point> ExposedAt;
    std::optional<Clock::time_point> SentAt;

    bool Prepare(const QRect &frame)
    {
        if (!m_connection || xcb_connection_has_error(m_connection))
            return false;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_depth = screen->root_depth;
        m_size = frame.size();
        m_window = xcb_generate_id(m_connection);
        const uint32_t values[] = { XCB_BACK_PIXMAP_NONE, 1, XCB_EVENT_MASK_EXPOSURE };
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, int16_t(frame.x()),
                          int16_t(frame.y()), uint16_t(frame.width()), uint16_t(frame.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        m_gc = xcb_generate_id(m_connection);
        xcb_create_gc(m_connection, m_gc, m_window, 0, nullptr);
        const size_t bytes = size_t(frame.width()) * size_t(frame.height()) * 4;
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return false;
        m_memory = shmat(id, nullptr, 0);
        if (m_memory == reinterpret_cast<void *>(-1)) {
            m_memory = nullptr;
            shmctl(id, IPC_RMID, nullptr);
            return false;
        }
        auto *pixels = static_cast<uint32_t *>(m_memory);
        for (size_t i = 0; i < bytes / 4; ++i)
            pixels[i] = 0x2a2a2e;
        m_segment = xcb_generate_id(m_connection);
        xcb_void_cookie_t attached = xcb_shm_attach_checked(m_connection, m_segment, uint32_t(id), 0);
        xcb_generic_error_t *error = xcb_request_check(m_connection, attached);
        shmctl(id, IPC_RMID, nullptr);
        if (error) {
            std::free(error);
            return false;
        }
        return true;
    }

    // Maps the window and sends its pixels once it is exposed; false when no expose came.
    bool Show()
    {
        ExposedAt.reset();
        SentAt.reset();
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
        const auto deadline = Clock::now() + 5s;
        for (;;) {
            // A blocking wait would never see the deadline, so a lost expose would hang the run.
            xcb_generic_event_t *event = xcb_poll_for_event(m_connection);
            if (!event) {
                if (xcb_connection_has_error(m_connection))
                    return false;
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
                if (left <= 0ms)
                    return false;
                pollfd readable { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
                if (poll(&readable, 1, int(left.count())) < 0 && errno != EINTR)
                    return false;
                continue;
            }
            const bool exposed = (event->response_type & 0x7f) == XCB_EXPOSE
                && reinterpret_cast<xcb_expose_event_t *>(event)->window == m_window;
            std::free(event);
            if (!exposed)
                continue;
            ExposedAt = Clock::now();
            xcb_shm_put_image(m_connection, m_window, m_gc, uint16_t(m_size.width()), uint16_t(m_size.height()), 0, 0,
                              uint16_t(m_size.width()), uint16_t(m_size.height()), 0, 0, m_depth,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, 0, m_segment, 0);
            xcb_flush(m_connection);
            SentAt = Clock::now();
            return true;
        }
    }

    void Hide()
    {
        xcb_unmap_window(m_connection, m_window);
        xcb_flush(m_connection);
        // The expose of this showing's end, and any other event, must not answer the next showing.
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            std::free(event);
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_window = 0;
    xcb_gcontext_t m_gc = 0;
    xcb_shm_seg_t m_segment = 0;
    void *m_memory = nullptr;
    QSize m_size;
    uint8_t m_depth = 24;
};

struct Latency
{
    std::vector<double> Pressed; // input sent (before the server carried it out) -> first pixels
    std::vector<double> Mapped;
    std::vector<double> Flushed;
    std::vector<double> Painted;
    std::vector<double> ShowCall;

    void Add(Clock::time_point t0, Clock::time_point exposed, Clock::time_point flushed, const PaintWatch &watch)
    {
        Mapped.push_back(Ms(exposed - t0));
        Flushed.push_back(Ms(flushed - t0));
        if (const auto painted = watch.PaintedAt())
            Painted.push_back(Ms(*painted - t0));
    }
    void Print(const char *start, std::optional<double> floor) const
    {
        const auto line = [start](const char *what) { return std::string(start) + " -> " + what; };
        PrintStats(line("mapped (expose)").c_str(), Mapped);
        PrintStats(line("first paint handed to the server").c_str(), Flushed);
        PrintStats(line("first pixels on screen").c_str(), Painted, floor);
    }
};

// Where a show lands and the pixel watched there: inside, clear of the rounded corners, on screen.
struct Placement
{
    QRect Frame;
    QPoint Probe;
};

// Waits until the probe shows the backdrop again, so the next run starts from it.
bool BackdropAgain(const ScreenPixel &screen, QPoint probe)
{
    return WaitUntil([&] { return screen.At(probe) == BackdropPixel; }, 5s);
}

bool HideAndWait(PopupPanel &panel, const ScreenPixel &screen, QPoint probe)
{
    panel.HideNow();
    DeleteReplacedWidgets();
    return WaitUntil([&] { return !panel.isVisible(); }, 5s) && BackdropAgain(screen, probe);
}

// A first show finds where the panel lands and which pixel to watch.
std::optional<Placement> Calibrate(PopupPanel &panel, const ScreenPixel &screen, bool centered)
{
    panel.Show(centered);
    WaitUntil([&] { return panel.isVisible() && panel.windowHandle()->isExposed(); }, 5s);
    Placement placement;
    placement.Frame = panel.frameGeometry();
    // A long history may make the panel taller than the screen: watch a pixel of the part on screen.
    const QRect seen = placement.Frame.intersected(panel.screen()->geometry());
    placement.Probe = seen.topLeft() + QPoint(seen.width() / 2, 20);
    if (!WaitUntil([&] { return screen.At(placement.Probe) != BackdropPixel; }, 5s)
        || !HideAndWait(panel, screen, placement.Probe)) {
        std::fprintf(stderr, "the panel's pixels at (%d, %d) never differed from the backdrop, or stayed\n",
                     placement.Probe.x(), placement.Probe.y());
        return std::nullopt;
    }
    return placement;
}

// What the shortcut brings up while it is measured.
enum class ShortcutShows { Floor, PanelAtPointer, PanelCentred };

// How a measured show of the panel is closed: directly, or as a person closes it (Escape folds the open sections,
// a second Escape fades the panel out; a click elsewhere fades it out as it is). The next show may pay for it.
enum class Closing { Hide, Escape, ClickElsewhere };

struct Rig
{
    QString Display;
    PopupPanel *Panel = nullptr;
    ExposeClock *Expose = nullptr;
    FloorClient *Floor = nullptr;
    const ScreenPixel *Screen = nullptr;
    XTestDriver *Hand = nullptr;
    // Where the pointer is for every show, and where the hand goes to close the panel with a click.
    QPoint Pointer;
    QPoint Away;
    // Set by the trigger callbacks.
    std::optional<Clock::time_point> Fired;
    ShortcutShows Shows = ShortcutShows::PanelAtPointer;
    bool Released = false;
    Latency *Out = nullptr;
};

void OnShortcut(Rig &rig)
{
    rig.Fired = Clock::now();
    if (rig.Shows == ShortcutShows::Floor) {
        rig.Floor->Show();
    } else {
        rig.Expose->Arm();
        rig.Panel->Show(rig.Shows == ShortcutShows::PanelCentred);
    }
    if (rig.Out)
        rig.Out->ShowCall.push_back(Ms(Clock::now() - *rig.Fired));
}

bool AllFolded(const PopupPanel &panel)
{
    const QList<PanelSectionView *> &shown = panel.View->ShownSections;
    return std::none_of(shown.begin(), shown.end(), [](const PanelSectionView *s) { return s->IsExpanded; });
}

// Closes the shown panel and waits until the screen shows the backdrop again. Closed by hand, the hand leaves the
// panel either way and comes back to the pointer's place for the next show.
bool Close(Rig &rig, Closing closing, QPoint probe)
{
    PopupPanel &panel = *rig.Panel;
    if (closing == Closing::Hide)
        return HideAndWait(panel, *rig.Screen, probe);
    if (closing == Closing::Escape) {
        // Keys reach the panel once it holds the keyboard.
        if (!WaitUntil([&] { return rig.Hand->FocusedWindow() == panel.winId(); }, 5s))
            return false;
        rig.Hand->Tap("Escape");
        if (!WaitUntil([&] { return AllFolded(panel); }, 5s))
            return false;
        rig.Hand->Tap("Escape");
        rig.Hand->MoveTo(rig.Away.x(), rig.Away.y());
    } else {
        rig.Hand->MoveTo(rig.Away.x(), rig.Away.y());
        rig.Hand->Button(1, true);
        rig.Hand->Button(1, false);
    }
    const bool gone = WaitUntil([&] { return !panel.isVisible(); }, 5s);
    DeleteReplacedWidgets();
    rig.Hand->MoveTo(rig.Pointer.x(), rig.Pointer.y());
    return gone && BackdropAgain(*rig.Screen, probe);
}

// Alt+Space pressed by the hand, run by run, until what it brings up is on screen; after `quiet` with nothing
// to do, as the long right-click's hold leaves the program, when given. Each show of the panel is closed as
// `closing` says.
void MeasureShortcut(Rig &rig, ShortcutShows shows, QPoint probe, int runs, Latency &out,
                     std::chrono::milliseconds quiet = 0ms, Closing closing = Closing::Hide)
{
    rig.Shows = shows;
    rig.Out = &out;
    const bool floor = shows == ShortcutShows::Floor;
    for (int i = 0; i < runs; ++i) {
        rig.Fired.reset();
        PaintWatch watch(rig.Display, probe, BackdropPixel);
        if (quiet > 0ms)
            Await([] { return false; }, quiet);
        const auto pressed = Clock::now();
        rig.Hand->Key("Alt_L", true);
        rig.Hand->Key("space", true);
        const bool shown = Await(
            [&] {
                return rig.Fired && watch.Done() && (floor ? bool(rig.Floor->SentAt) : bool(rig.Expose->FlushedAt));
            },
            5s);
        rig.Hand->Key("space", false);
        rig.Hand->Key("Alt_L", false);
        if (!shown)
            break;
        if (floor)
            out.Add(*rig.Fired, *rig.Floor->ExposedAt, *rig.Floor->SentAt, watch);
        else
            out.Add(*rig.Fired, *rig.Expose->ExposedAt, *rig.Expose->FlushedAt, watch);
        if (const auto painted = watch.PaintedAt())
            out.Pressed.push_back(Ms(*painted - pressed));
        if (floor) {
            rig.Floor->Hide();
            if (!BackdropAgain(*rig.Screen, probe))
                break;
        } else if (!Close(rig, closing, probe)) {
            break;
        }
    }
    rig.Out = nullptr;
}

// The right button held past the hold time, run by run.
void MeasureLongRightClick(Rig &rig, QPoint probe, int runs, Latency &out)
{
    rig.Out = &out;
    for (int i = 0; i < runs; ++i) {
        rig.Fired.reset();
        rig.Released = false;
        PaintWatch watch(rig.Display, probe, BackdropPixel);
        rig.Hand->Button(3, true);
        const bool shown = Await([&] { return rig.Fired && watch.Done() && rig.Expose->FlushedAt; }, 5s);
        rig.Hand->Button(3, false);
        if (!shown || !WaitUntil([&] { return rig.Released; }, 5s))
            break;
        out.Add(*rig.Fired, *rig.Expose->ExposedAt, *rig.Expose->FlushedAt, watch);
        if (!HideAndWait(*rig.Panel, *rig.Screen, probe))
            break;
    }
    rig.Out = nullptr;
}

// Shows called directly, without input, with the memory each show takes: how far the peak rose over what the
// process held before it, and what the process holds after the first show and after 50.
struct Memory
{
    std::vector<double> PeakRise;
    std::optional<double> AfterFirst;
    std::optional<double> AfterFifty;
};

void MeasureDirectShows(Rig &rig, QPoint probe, int runs, Latency &out, Memory &memory)
{
    PopupPanel &panel = *rig.Panel;
    for (int i = 0; i < runs; ++i) {
        PaintWatch watch(rig.Display, probe, BackdropPixel);
        rig.Expose->Arm();
        ResetPeakResident();
        const double before = ResidentMb();
        const auto t0 = Clock::now();
        panel.Show(false);
        out.ShowCall.push_back(Ms(Clock::now() - t0));
        if (!Await([&] { return watch.Done() && rig.Expose->FlushedAt; }, 5s))
            break;
        out.Add(t0, *rig.Expose->ExposedAt, *rig.Expose->FlushedAt, watch);
        memory.PeakRise.push_back(PeakResidentMb() - before);
        if (!HideAndWait(panel, *rig.Screen, probe))
            break;
        if (i == 0)
            memory.AfterFirst = ResidentMb();
        if (i == 49)
            memory.AfterFifty = ResidentMb();
    }
}

// A person's first trigger comes a while after the program started at login, not the instant it is ready; the
// program may use that idle moment for the first show.
constexpr auto FirstUseAfter = 2s;
// Shows after the first in each fresh program: a later show of the same process, for comparison.
constexpr int LaterShows = 3;
// Clicks beside a fresh program's panel, each given a second to close it, before the run counts as failed.
constexpr int ClicksToClose = 3;

struct FreshRuns
{
    std::vector<double> Ready; // process started -> ready (its triggers set up)
    std::vector<double> First; // its first shortcut pressed -> first pixels on screen
    std::vector<double> Later;
    std::vector<double> HeldBeforeFirst; // MB the process holds when its first shortcut comes
    std::vector<double> HeldAfterFirst; // and once that show has gone again
    std::optional<QRect> Frame; // where its panel showed first, when that differs from this process's panel
    int PainterWarnings = 0;
    int RepeatedClicks = 0;
};

// The real program started afresh for each run, on this desktop with this home, shown by the shortcut from
// another client as a person would: its first show, then a few more, each closed by a click elsewhere.
bool MeasureFreshPrograms(const Rig &rig, QPoint probe, const QRect &frame, int runs, FreshRuns &out)
{
    const QString program = QStringLiteral(TAVRENK_BINARY);
    if (!QFileInfo::exists(program)) {
        std::fprintf(stderr, "%s is not built\n", qPrintable(program));
        return false;
    }
    std::map<std::string, std::string> environment = AppProcess::BaseEnvironment();
    for (const char *name :
         { "DISPLAY", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" }) {
        if (const char *value = std::getenv(name))
            environment[name] = value;
    }
    const QString ready = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")) + QStringLiteral("/bench-ready");
    environment["TAVRENK_READY_FILE"] = ready.toStdString();
    XTestDriver &hand = *rig.Hand;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(ready);
        hand.MoveTo(rig.Pointer.x(), rig.Pointer.y());
        AppProcess app(program);
        const auto started = Clock::now();
        if (!app.Start(environment) || !WaitUntil([&] { return QFile::exists(ready); }, 30s)) {
            std::fprintf(stderr, "the program did not get ready:\n%s\n", app.Output().constData());
            return false;
        }
        out.Ready.push_back(Ms(Clock::now() - started));
        Await([] { return false; }, std::chrono::duration_cast<std::chrono::milliseconds>(FirstUseAfter));
        out.HeldBeforeFirst.push_back(ResidentMb(long(app.Pid())));
        for (int show = 0; show <= LaterShows; ++show) {
            PaintWatch watch(rig.Display, probe, BackdropPixel);
            const auto pressed = Clock::now();
            hand.Key("Alt_L", true);
            hand.Key("space", true);
            Await([&] { return watch.Done(); }, 5s);
            hand.Key("space", false);
            hand.Key("Alt_L", false);
            const std::optional<Clock::time_point> painted = watch.PaintedAt();
            if (!painted) {
                std::fprintf(stderr, "the program's panel did not show at (%d, %d):\n%s\n", probe.x(), probe.y(),
                             app.Output().constData());
                return false;
            }
            (show == 0 ? out.First : out.Later).push_back(Ms(*painted - pressed));
            const auto shown = [&] {
                PanelWindows::GoneWindowsIgnored ignored;
                return PanelWindows::Frame(rig.Screen->Connection(), long(app.Pid()));
            };
            WaitUntil([&] { return shown().has_value(); }, 5s);
            if (const std::optional<QRect> at = shown(); at && *at != frame && !out.Frame)
                out.Frame = *at;
            hand.MoveTo(rig.Away.x(), rig.Away.y());
            bool gone = false;
            // A click the program missed is repeated, as a person would; the figures say how often.
            for (int click = 0; click < ClicksToClose && !gone; ++click) {
                out.RepeatedClicks += click > 0;
                hand.Button(1, true);
                hand.Button(1, false);
                gone = WaitUntil([&] { return !shown().has_value(); }, 1s);
            }
            hand.MoveTo(rig.Pointer.x(), rig.Pointer.y());
            if (show == 0)
                out.HeldAfterFirst.push_back(ResidentMb(long(app.Pid())));
            if (!gone || !BackdropAgain(*rig.Screen, probe)) {
                const QRect at = shown().value_or(QRect());
                std::fprintf(stderr, "the program's panel (%dx%d at (%d, %d)) did not go on a click beside it:\n%s\n",
                             at.width(), at.height(), at.x(), at.y(), app.Output().constData());
                return false;
            }
        }
        app.Signal(SIGTERM);
        app.WaitForExit();
        out.PainterWarnings += int(app.Output().count("QPainter::end: Painter not active"));
    }
    return true;
}

bool PrintFigures(const QString &display, const Configuration &configuration)
{
    const bool full = configuration.Full;
    const int triggerRuns = full ? 30 : 6;
    PopupPanel &panel = *g_panel;
    ScreenPixel screen(display);
    ShowBackdrop(screen.Connection());
    const QPoint pointer(400, 300);
    QCursor::setPos(pointer);
    WaitUntil([&] { return QCursor::pos() == pointer; }, 5s);

    // A compositor shows the backdrop only with a later frame of its own; until then the screen holds its root.
    if (!WaitUntil([&] { return screen.At(QPoint(5, 5)) == BackdropPixel; }, 10s)) {
        std::fprintf(stderr, "the backdrop never showed on screen\n");
        return false;
    }
    const std::optional<Placement> atPointer = Calibrate(panel, screen, false);
    const std::optional<Placement> centred = atPointer ? Calibrate(panel, screen, true) : std::nullopt;
    if (!centred)
        return false;
    const QRect frame = atPointer->Frame;
    const QString compositor = configuration.Compositor
        ? QStringLiteral("picom (%1)").arg(PicomOptions().join(QLatin1Char(' ')))
        : QStringLiteral("no compositor");
    std::printf("\nPanel %dx%d at (%d, %d) (centred: at (%d, %d)), %d clipboard rows, every section expanded, "
                "%d favorites, %s\nLoad average before: %s\n",
                frame.width(), frame.height(), frame.x(), frame.y(), centred->Frame.x(), centred->Frame.y(),
                configuration.Entries, configuration.Favorites, qPrintable(compositor), LoadAverage().c_str());

    ExposeClock expose;
    panel.windowHandle()->installEventFilter(&expose);
    FloorClient floor(display);
    if (!floor.Prepare(frame)) {
        std::fprintf(stderr, "the floor's window or shared memory could not be made\n");
        return false;
    }
    XTestDriver hand(display);
    Rig rig;
    rig.Display = display;
    rig.Panel = &panel;
    rig.Expose = &expose;
    rig.Floor = &floor;
    rig.Screen = &screen;
    rig.Hand = &hand;
    rig.Pointer = pointer;
    const QRect screenArea = panel.screen()->geometry().adjusted(5, 5, -5, -5);
    for (const QPoint corner :
         { screenArea.topLeft(), screenArea.topRight(), screenArea.bottomLeft(), screenArea.bottomRight() }) {
        if (!atPointer->Frame.contains(corner) && !centred->Frame.contains(corner)) {
            rig.Away = corner;
            break;
        }
    }
    if (rig.Away.isNull()) {
        std::fprintf(stderr, "the panel covers every corner of the screen: nowhere to click beside it\n");
        return false;
    }

    TriggerService triggers;
    triggers.OnTrigger = [&] {
        rig.Fired = Clock::now();
        expose.Arm();
        panel.Show(false);
        if (rig.Out)
            rig.Out->ShowCall.push_back(Ms(Clock::now() - *rig.Fired));
    };
    triggers.OnRelease = [&] {
        rig.Released = true;
        panel.ReresolveHitTest();
    };
    triggers.OnHotkey = [&] { OnShortcut(rig); };
    triggers.ShouldRedirect = [&](QPointF point) { return panel.ShouldRedirectClickAt(point); };
    triggers.Start();
    if (!triggers.HasTap()) {
        std::fprintf(stderr, "no event tap on this server\n");
        return false;
    }

    // The floor and the panel take turns, so a change of load touches both alike.
    Latency floorRuns, keyRuns, centredRuns, rightRuns, quietKeyRuns, afterEscapeRuns, afterClickRuns;
    const auto hold = std::chrono::milliseconds(Settings::TriggerLongRightClickHoldMs());
    for (int round = 0; round < triggerRuns; ++round) {
        MeasureShortcut(rig, ShortcutShows::Floor, atPointer->Probe, 1, floorRuns);
        MeasureShortcut(rig, ShortcutShows::PanelAtPointer, atPointer->Probe, 1, keyRuns);
        MeasureShortcut(rig, ShortcutShows::PanelCentred, centred->Probe, 1, centredRuns);
        MeasureLongRightClick(rig, atPointer->Probe, 1, rightRuns);
        // The two ways a person closes the panel, each followed by a measured show; which comes first turns
        // every round.
        const bool escapeFirst = round % 2 == 0;
        const Closing first = escapeFirst ? Closing::Escape : Closing::ClickElsewhere;
        const Closing second = escapeFirst ? Closing::ClickElsewhere : Closing::Escape;
        MeasureShortcut(rig, ShortcutShows::PanelAtPointer, atPointer->Probe, 1, quietKeyRuns, hold, first);
        MeasureShortcut(rig, ShortcutShows::PanelAtPointer, atPointer->Probe, 1,
                        escapeFirst ? afterEscapeRuns : afterClickRuns, 0ms, second);
        MeasureShortcut(rig, ShortcutShows::PanelAtPointer, atPointer->Probe, 1,
                        escapeFirst ? afterClickRuns : afterEscapeRuns);
    }
    triggers.Dispose();
    const std::optional<double> floorMedian = Median(floorRuns.Painted);
    floorRuns.Print("Floor: shortcut", std::nullopt);
    PrintStats("Floor: shortcut pressed -> first pixels on screen", floorRuns.Pressed);
    keyRuns.Print("Shortcut, at the pointer", floorMedian);
    PrintStats("Shortcut pressed, at the pointer -> first pixels on screen", keyRuns.Pressed);
    PrintStats("  of which Show() itself (prepare, grab, map request)", keyRuns.ShowCall);
    rightRuns.Print("Long right-click", floorMedian);
    PrintStats("  of which Show() itself", rightRuns.ShowCall);
    centredRuns.Print("Shortcut, centred", floorMedian);
    // The hold leaves the program idle for its length before the trigger fires; so does this shortcut.
    quietKeyRuns.Print("Shortcut, at the pointer, after the hold's quiet", floorMedian);
    afterEscapeRuns.Print("Shortcut, at the pointer, after an Escape-dismissal", floorMedian);
    afterClickRuns.Print("Shortcut, at the pointer, after a click-dismissal", floorMedian);

    Latency direct;
    Memory memory;
    MeasureDirectShows(rig, atPointer->Probe, full ? 200 : 50, direct, memory);
    direct.Print("Show(false)", floorMedian);
    PrintStats("  of which Show() itself", direct.ShowCall);
    PrintStats("Memory: the most a show adds to what was held before it", memory.PeakRise, std::nullopt, "MB");
    if (memory.AfterFirst)
        PrintValue("Memory: held after the first show", *memory.AfterFirst, "MB");
    if (memory.AfterFifty)
        PrintValue("Memory: held after 50 shows", *memory.AfterFifty, "MB");

    // The phases inside Show() and the first paint, each alone.
    PopupSurface *surface = PopupSurface::Of(&panel);
    std::vector<double> grab, copy, qtCopy, prepare, paintFresh, paintCached;
    // The part of the frame on its screen, as the backdrop grab asks for it.
    QScreen *panelScreen = panel.screen();
    const QRect copied = frame.intersected(panelScreen->geometry()).translated(-panelScreen->geometry().topLeft());
    for (int i = 0; i < (full ? 100 : 20); ++i) {
        DeleteReplacedWidgets();
        auto start = Clock::now();
        panel.View->PrepareForShow();
        prepare.push_back(Ms(Clock::now() - start));
        start = Clock::now();
        surface->PrepareToShow();
        grab.push_back(Ms(Clock::now() - start));
        // The first paint after a grab also blurs it; a repaint reuses the blur.
        start = Clock::now();
        (void)panel.grab();
        paintFresh.push_back(Ms(Clock::now() - start));
        start = Clock::now();
        (void)panel.grab();
        paintCached.push_back(Ms(Clock::now() - start));
        start = Clock::now();
        (void)ScreenCapture::Grab(panelScreen, copied);
        copy.push_back(Ms(Clock::now() - start));
        start = Clock::now();
        (void)panelScreen->grabWindow(0, copied.x(), copied.y(), copied.width(), copied.height()).toImage();
        qtCopy.push_back(Ms(Clock::now() - start));
    }
    PrintStats("PrepareForShow, nothing dirty", prepare);
    PrintStats("Backdrop grab (screen copy under the panel, shape mask)", grab);
    PrintStats("  of which the screen copy alone", copy);
    PrintStats("  the same copy through QScreen::grabWindow, for comparison", qtCopy);
    PrintStats("Paint of the whole panel, first after a grab (with blur)", paintFresh);
    PrintStats("Paint of the whole panel, blur reused", paintCached);
    PrintValue("Memory: the most held during the run", PeakResidentMb(), "MB");

    FreshRuns fresh;
    if (!MeasureFreshPrograms(rig, atPointer->Probe, frame, full ? 10 : 3, fresh))
        return false;
    PrintStats("Fresh program: start -> ready", fresh.Ready);
    PrintStats("Fresh program: first shortcut pressed -> first pixels on screen", fresh.First);
    PrintStats("Fresh program: later shortcut pressed -> first pixels on screen", fresh.Later);
    PrintStats("Fresh program: memory held when its first shortcut comes", fresh.HeldBeforeFirst, std::nullopt, "MB");
    PrintStats("Fresh program: memory held after its first show", fresh.HeldAfterFirst, std::nullopt, "MB");
    if (fresh.Frame)
        std::printf("  (its panel showed at %dx%d at (%d, %d), not where this process's panel shows)\n",
                    fresh.Frame->width(), fresh.Frame->height(), fresh.Frame->x(), fresh.Frame->y());
    std::printf("Fresh program: \"QPainter::end: Painter not active\" said %d times; %d clicks beside its panel "
                "repeated\n",
                fresh.PainterWarnings, fresh.RepeatedClicks);
    std::printf("Load average after: %s\n", LoadAverage().c_str());
    return true;
}

// picom owns its selection before it composites: a see-through window shows the backdrop once it does.
bool CompositorComposites()
{
    QWidget clear(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    clear.setAttribute(Qt::WA_TranslucentBackground);
    clear.setGeometry(0, 0, 40, 40);
    clear.show();
    return WaitUntil(
        [] {
            const QColor c = QGuiApplication::primaryScreen()->grabWindow(0, 20, 20, 1, 1).toImage().pixelColor(0, 0);
            return c.red() + c.green() + c.blue() > 250;
        },
        10s);
}

// The figures of the comparison: the line each run prints, and its column's heading.
const char *const ComparedFigures[][2] = {
    { "Floor: shortcut -> first pixels on screen", "floor" },
    { "Shortcut, at the pointer -> first pixels on screen", "key->px" },
    { "Long right-click -> first pixels on screen", "right->px" },
    { "Shortcut, centred -> first pixels on screen", "centred->px" },
    { "Shortcut, at the pointer, after the hold's quiet -> first pixels on screen", "quiet->px" },
    { "Shortcut, at the pointer, after an Escape-dismissal -> first pixels on screen", "esc->px" },
    { "Shortcut, at the pointer, after a click-dismissal -> first pixels on screen", "click->px" },
    { "Fresh program: first shortcut pressed -> first pixels on screen", "1st->px" },
    { "Fresh program: later shortcut pressed -> first pixels on screen", "later->px" },
    { "Fresh program: start -> ready", "ready" },
    { "Show(false) -> first pixels on screen", "show->px" },
    { "Shortcut, at the pointer -> mapped (expose)", "key->map" },
    { "PrepareForShow, nothing dirty", "prepare" },
    { "Backdrop grab (screen copy under the panel, shape mask)", "grab" },
    { "Paint of the whole panel, first after a grab (with blur)", "1st paint" },
    { "Memory: the most a show adds to what was held before it", "MB/show" },
    { "Memory: held after the first show", "MB 1st" },
    { "Memory: held after 50 shows", "MB 50th" },
};

// A figure's value in a run's output, by the line's title.
using Figures = std::map<QString, double>;

Figures ReadFigures(const QString &output)
{
    static const QRegularExpression figure(QStringLiteral("^(.*\\S)\\s+(?:median|value)\\s+([0-9.]+)"));
    Figures figures;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = figure.match(line.trimmed());
        if (match.hasMatch())
            figures[match.captured(1)] = match.captured(2).toDouble();
    }
    return figures;
}

std::optional<Figures> RunOnce(const QString &program, const QStringList &arguments, bool full, std::string &loads)
{
    QProcess child;
    QStringList all = arguments;
    all << QStringLiteral("--benchmark_filter=^$");
    if (full)
        all << QStringLiteral("--full");
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, all);
    if (!child.waitForFinished(15 * 60 * 1000) || child.exitCode() != 0)
        return std::nullopt;
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    static const QRegularExpression load(QStringLiteral("Load average before: ([0-9. ]+)"));
    if (const QRegularExpressionMatch match = load.match(output); match.hasMatch())
        loads += match.captured(1).split(QLatin1Char(' ')).value(0).toStdString() + " ";
    return ReadFigures(output);
}

int Compare(const char *self, bool full, const QString &against, int rounds)
{
    struct Row
    {
        QString Title;
        QStringList Arguments;
    };
    const auto row = [](int entries, int favorites, bool compositor) {
        Row made { QStringLiteral("%1 entries, %2 favorites%3")
                       .arg(entries)
                       .arg(favorites)
                       .arg(compositor ? QStringLiteral(", picom") : QString()),
                   { QStringLiteral("--entries=%1").arg(entries), QStringLiteral("--favorites=%1").arg(favorites) } };
        if (compositor)
            made.Arguments << QStringLiteral("--compositor");
        return made;
    };
    const std::vector<Row> rows = { row(200, 8, false),  row(200, 0, false),  row(200, 30, false), row(50, 8, false),
                                    row(1000, 8, false), row(5000, 8, false), row(200, 8, true) };
    struct Program
    {
        QString Name;
        QString Path;
    };
    std::vector<Program> programs = { { QStringLiteral("this"), QString::fromLocal8Bit(self) } };
    if (!against.isEmpty())
        programs.push_back({ QStringLiteral("other"), against });
    // Per row and program: each round's figures.
    std::map<std::pair<size_t, size_t>, std::vector<Figures>> results;
    std::printf("Load average at the start: %s\n", LoadAverage().c_str());
    for (size_t r = 0; r < rows.size(); ++r) {
        for (int round = 0; round < rounds; ++round) {
            std::string loads;
            // Interleaved, the order turning every round, so a change of load touches both alike.
            for (size_t i = 0; i < programs.size(); ++i) {
                const size_t p = (size_t(round) + i) % programs.size();
                if (const std::optional<Figures> figures = RunOnce(programs[p].Path, rows[r].Arguments, full, loads))
                    results[{ r, p }].push_back(*figures);
                else
                    std::printf("%s (%s): the run failed\n", qPrintable(rows[r].Title), qPrintable(programs[p].Name));
            }
            std::printf("done: %s, round %d (load %s)\n", qPrintable(rows[r].Title), round + 1, loads.c_str());
            std::fflush(stdout);
        }
    }
    std::printf("\nLoad average at the end: %s\n", LoadAverage().c_str());
    std::printf("Medians in ms (%s runs; of %d rounds each, the median round)%s. \"x floor\": key->px over the floor "
                "of all runs of the configuration.\n%-40s",
                full ? "full" : "short", rounds, against.isEmpty() ? "" : "; other = the program given by --against",
                "");
    for (const auto &figure : ComparedFigures)
        std::printf("%12s", figure[1]);
    std::printf("%9s\n", "x floor");
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t p = 0; p < programs.size(); ++p) {
            const QString title
                = programs.size() > 1 ? rows[r].Title + QStringLiteral(" (") + programs[p].Name + ')' : rows[r].Title;
            std::printf("%-40s", qPrintable(title));
            const std::vector<Figures> &runs = results[{ r, p }];
            const auto median = [&](const QString &name) {
                std::vector<double> values;
                for (const Figures &figures : runs) {
                    if (const auto it = figures.find(name); it != figures.end())
                        values.push_back(it->second);
                }
                return Median(values);
            };
            for (const auto &figure : ComparedFigures) {
                const std::optional<double> value = median(QString::fromLatin1(figure[0]));
                if (value)
                    std::printf("%12.2f", *value);
                else
                    std::printf("%12s", "-");
            }
            // The floor is the same client in every program's runs: all of this configuration's runs give it.
            std::vector<double> floors;
            for (size_t q = 0; q < programs.size(); ++q) {
                for (const Figures &figures : results[{ r, q }]) {
                    if (const auto it = figures.find(QString::fromLatin1(ComparedFigures[0][0])); it != figures.end())
                        floors.push_back(it->second);
                }
            }
            const std::optional<double> floor = Median(floors);
            const std::optional<double> key = median(QString::fromLatin1(ComparedFigures[1][0]));
            if (floor && key && *floor > 0)
                std::printf("%9.1f\n", *key / *floor);
            else
                std::printf("%9s\n", "-");
        }
    }
    // Each round's own figure, to show how far the rounds agree.
    std::printf("\nkey->px of each round (ms)\n");
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t p = 0; p < programs.size(); ++p) {
            std::printf("%-40s",
                        qPrintable(programs.size() > 1 ? rows[r].Title + QStringLiteral(" (") + programs[p].Name + ')'
                                                       : rows[r].Title));
            for (const Figures &figures : results[{ r, p }]) {
                if (const auto it = figures.find(QString::fromLatin1(ComparedFigures[1][0])); it != figures.end())
                    std::printf("%9.2f", it->second);
            }
            std::printf("\n");
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Configuration configuration;
    bool compare = false;
    QString against;
    int rounds = 1;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--full")
            configuration.Full = true;
        else if (arg == "--compare")
            compare = true;
        else if (arg == "--compositor")
            configuration.Compositor = true;
        else if (arg.rfind("--entries=", 0) == 0)
            configuration.Entries = std::max(0, std::atoi(arg.c_str() + 10));
        else if (arg.rfind("--favorites=", 0) == 0)
            configuration.Favorites = std::max(0, std::atoi(arg.c_str() + 12));
        else if (arg.rfind("--against=", 0) == 0)
            against = QString::fromLocal8Bit(arg.c_str() + 10);
        else if (arg.rfind("--rounds=", 0) == 0)
            rounds = std::max(1, std::atoi(arg.c_str() + 9));
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    if (compare)
        return Compare(argv[0], configuration.Full, against, rounds);

    XInitThreads();
    X11Platform::Install();
    BenchSession session(1440, 900);
    if (!session.IsReady())
        return 1;
    {
        QApplication app(count, args.data());
        std::setlocale(LC_NUMERIC, "C");
        QuietOpenbox openbox;
        if (!openbox.Start(session.Display())) {
            std::fprintf(stderr, "openbox did not start\n");
            return 1;
        }
        LineProcess compositor;
        if (configuration.Compositor) {
            std::map<std::string, std::string> environment { { "DISPLAY", session.Display().toStdString() } };
            for (const char *name : { "PATH", "HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR" }) {
                if (const char *value = std::getenv(name))
                    environment[name] = value;
            }
            const ScreenPixel screen(session.Display());
            if (!screen.Connection() || !compositor.Start(QStringLiteral("picom"), PicomOptions(), environment)
                || !WaitUntil([&] { return Picom::Runs(screen.Connection()); }, 10s) || !CompositorComposites()) {
                std::fprintf(stderr, "picom did not start compositing\n");
                return 1;
            }
        }
        SeedSettings(QString::fromLocal8Bit(qgetenv("HOME")), configuration);
        // The fresh programs read the same settings.
        UserDefaults::Standard().Synchronize();
        SeedHistory(configuration.Entries);
        ClipboardHistoryService &history = ClipboardHistoryService::Shared();
        history.Start();
        if (!WaitUntil([&] { return history.Entries().size() == size_t(configuration.Entries); }, 30s)) {
            std::fprintf(stderr, "the history did not load\n");
            return 1;
        }
        bool figures = false;
        {
            PopupPanel panel;
            g_panel = &panel;
            panel.View->PrepareForShow();
            benchmark::Initialize(&count, args.data());
            benchmark::RunSpecifiedBenchmarks();
            figures = PrintFigures(session.Display(), configuration);
            benchmark::Shutdown();
            panel.HideNow();
            g_panel = nullptr;
        }
        history.Dispose();
        history.WaitForDiskWork(10s);
        if (!figures)
            return 1;
    }
    return 0;
}
