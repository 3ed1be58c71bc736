// Popup panel figures on a private X server with openbox: from the trigger to the panel mapped, to its first paint
// handed to the server and to its first pixels on screen, the backdrop grab inside that time, rebuilding the
// clipboard section and preparing a show with every section dirty. Prints figures; never judges them.
//   --entries=N --favorites=M   the clipboard history and the favorites rail (200 and 8 by default)
//   --compositor                picom runs with its defaults (no configuration file, xrender back-end), so the
//                               panel is see-through
//   --full                      the counts worth quoting (30 trigger runs, 200 direct shows); the default keeps
//                               the normal test run short
//   --compare                   runs this program once per configuration worth comparing (0 and 30 favorites at
//                               200 entries, 50 and 1,000 entries, and picom) and prints their figures side by side
#include "BenchSession.h"
#include "LineProcess.h"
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
#include "platform/x11/X11Platform.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
// Xlib's event name would hide Qt's event type of the same name.
#undef Expose

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void PrintStats(const char *what, std::vector<double> values)
{
    if (values.empty()) {
        std::printf("%-58s no runs completed\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) { return values[std::min(values.size() - 1, size_t(q * double(values.size())))]; };
    std::printf("%-58s median %6.2f  p90 %6.2f  max %6.2f ms  (%zu runs)\n", what, at(0.5), at(0.9), values.back(),
                values.size());
}

// Runs the event loop as the program's own does, asleep until something arrives, so the panel handles its expose
// the moment it comes rather than at the next poll. Threads that change what `done` reads must call WakeGui.
bool Await(const std::function<bool()> &done, std::chrono::milliseconds deadline)
{
    const auto end = Clock::now() + deadline;
    QTimer alarm;
    alarm.setSingleShot(true);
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
    Settings::SetListUrls({ { QStringLiteral("Example"), QStringLiteral("https://example.org") },
                            { QStringLiteral("Docs"), QStringLiteral("https://example.org/docs") },
                            { QStringLiteral("News"), QStringLiteral("https://example.org/news") } });
    QList<Favorite> favorites;
    for (int i = 0; i < configuration.Favorites; ++i) {
        const QString folder = home + QStringLiteral("/Folder %1").arg(i + 1);
        QDir().mkpath(folder);
        Favorite favorite;
        favorite.Name = QStringLiteral("Folder %1").arg(i + 1);
        favorite.Target = folder;
        favorite.Type = FavoriteType::Folder;
        favorites.append(favorite);
    }
    Settings::SetFavorites(favorites);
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

struct Latency
{
    std::vector<double> Mapped;
    std::vector<double> Flushed;
    std::vector<double> Painted;
    std::vector<double> ShowCall;

    void Add(Clock::time_point t0, const ExposeClock &expose, const PaintWatch &watch)
    {
        Mapped.push_back(Ms(*expose.ExposedAt - t0));
        Flushed.push_back(Ms(*expose.FlushedAt - t0));
        if (const auto painted = watch.PaintedAt())
            Painted.push_back(Ms(*painted - t0));
    }
    void Print(const char *start) const
    {
        const auto line = [start](const char *what) { return std::string(start) + " -> " + what; };
        PrintStats(line("panel mapped (expose)").c_str(), Mapped);
        PrintStats(line("first paint handed to the server").c_str(), Flushed);
        PrintStats(line("first pixels on screen").c_str(), Painted);
    }
};

// Waits until the panel is gone from the screen again, so the next run starts from the backdrop.
bool HideAndWait(PopupPanel &panel, const ScreenPixel &screen, QPoint probe, unsigned long backdrop)
{
    panel.HideNow();
    DeleteReplacedWidgets();
    return WaitUntil([&] { return !panel.isVisible() && screen.At(probe) == backdrop; }, 5s);
}

void MeasureDirectShows(PopupPanel &panel, ExposeClock &expose, const QString &display, const ScreenPixel &screen,
                        QPoint probe, unsigned long backdrop, int runs, Latency &out)
{
    for (int i = 0; i < runs; ++i) {
        PaintWatch watch(display, probe, backdrop);
        expose.Arm();
        const auto t0 = Clock::now();
        panel.Show(false);
        out.ShowCall.push_back(Ms(Clock::now() - t0));
        if (!Await([&] { return watch.Done() && expose.FlushedAt; }, 5s))
            break;
        out.Add(t0, expose, watch);
        if (!HideAndWait(panel, screen, probe, backdrop))
            break;
    }
}

void MeasureTriggers(PopupPanel &panel, ExposeClock &expose, const QString &display, const ScreenPixel &screen,
                     QPoint probe, unsigned long backdrop, int runs, Latency &out)
{
    std::optional<Clock::time_point> t0;
    bool released = false;
    TriggerService triggers;
    triggers.OnTrigger = [&] {
        t0 = Clock::now();
        expose.Arm();
        panel.Show(false);
        out.ShowCall.push_back(Ms(Clock::now() - *t0));
    };
    triggers.OnRelease = [&] {
        released = true;
        panel.ReresolveHitTest();
    };
    triggers.ShouldRedirect = [&](QPointF point) { return panel.ShouldRedirectClickAt(point); };
    triggers.Start();
    if (!triggers.HasTap()) {
        std::printf("No event tap on this server: the trigger figures are left out\n");
        return;
    }
    XTestDriver hand(display);
    for (int i = 0; i < runs; ++i) {
        t0.reset();
        released = false;
        PaintWatch watch(display, probe, backdrop);
        hand.Button(3, true);
        const bool shown = Await([&] { return t0 && watch.Done() && expose.FlushedAt; }, 5s);
        hand.Button(3, false);
        if (!shown || !WaitUntil([&] { return released; }, 5s))
            break;
        out.Add(*t0, expose, watch);
        if (!HideAndWait(panel, screen, probe, backdrop))
            break;
    }
    triggers.Dispose();
}

bool PrintFigures(const QString &display, const Configuration &configuration)
{
    const bool full = configuration.Full;
    PopupPanel &panel = *g_panel;
    ScreenPixel screen(display);
    ShowBackdrop(screen.Connection());
    const QPoint pointer(400, 300);
    QCursor::setPos(pointer);
    WaitUntil([&] { return QCursor::pos() == pointer; }, 5s);

    // A compositor shows the backdrop only with a later frame of its own; until then the screen holds its root.
    const unsigned long backdrop = BackdropPixel;
    if (!WaitUntil([&] { return screen.At(QPoint(5, 5)) == backdrop; }, 10s)) {
        std::fprintf(stderr, "the backdrop never showed on screen\n");
        return false;
    }
    // A first show finds where the panel lands and which pixel to watch: inside, clear of the rounded corners.
    panel.Show(false);
    WaitUntil([&] { return panel.isVisible() && panel.windowHandle()->isExposed(); }, 5s);
    const QRect frame = panel.frameGeometry();
    // A long history makes the panel taller than the screen: watch a pixel of the part on screen.
    const QRect seen = frame.intersected(panel.screen()->geometry());
    const QPoint probe = seen.topLeft() + QPoint(seen.width() / 2, 20);
    // Every run starts from the backdrop at the probe and ends once the panel's pixels replaced it.
    if (!WaitUntil([&] { return screen.At(probe) != backdrop; }, 5s) || !HideAndWait(panel, screen, probe, backdrop)) {
        std::fprintf(stderr, "the panel's pixels at (%d, %d) never differed from the backdrop, or stayed\n", probe.x(),
                     probe.y());
        return false;
    }
    const QString compositor = configuration.Compositor
        ? QStringLiteral("picom (%1)").arg(PicomOptions().join(QLatin1Char(' ')))
        : QStringLiteral("no compositor");
    std::printf("\nPanel %dx%d at (%d, %d), %d clipboard rows, every section expanded, %d favorites, %s\n", frame.width(),
                frame.height(), frame.x(), frame.y(), configuration.Entries, configuration.Favorites,
                qPrintable(compositor));

    ExposeClock expose;
    panel.windowHandle()->installEventFilter(&expose);

    Latency triggered;
    MeasureTriggers(panel, expose, display, screen, probe, backdrop, full ? 30 : 6, triggered);
    triggered.Print("Trigger fired");
    PrintStats("  of which Show() itself (prepare, grab, map request)", triggered.ShowCall);

    Latency direct;
    MeasureDirectShows(panel, expose, display, screen, probe, backdrop, full ? 200 : 25, direct);
    direct.Print("Show(false)");
    PrintStats("  of which Show() itself", direct.ShowCall);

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
    return true;
}


bool CompositingManagerRuns(const QString &display)
{
    ScreenPixel screen(display);
    Display *x = screen.Connection();
    return x && XGetSelectionOwner(x, XInternAtom(x, "_NET_WM_CM_S0", False)) != None;
}

// picom owns its selection before it composites: a see-through window shows the backdrop once it does.
bool CompositorComposites()
{
    QWidget clear(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    clear.setAttribute(Qt::WA_TranslucentBackground);
    clear.setGeometry(0, 0, 40, 40);
    clear.show();
    return WaitUntil([] {
        const QColor c = QGuiApplication::primaryScreen()->grabWindow(0, 20, 20, 1, 1).toImage().pixelColor(0, 0);
        return c.red() + c.green() + c.blue() > 250;
    }, 10s);
}

// One row of the comparison: the medians this program printed for one configuration.
struct Row
{
    QString Title;
    QStringList Arguments;
    std::map<QString, QString> Medians;
};

const char *const ComparedFigures[][2] = {
    { "Trigger fired -> first pixels on screen", "trigger->painted" },
    { "Trigger fired -> panel mapped (expose)", "trigger->mapped" },
    { "Show(false) -> first pixels on screen", "show->painted" },
    { "PrepareForShow, nothing dirty", "prepare" },
    { "Backdrop grab (screen copy under the panel, shape mask)", "grab" },
    { "of which the screen copy alone", "screen copy" },
    { "Paint of the whole panel, first after a grab (with blur)", "first paint" },
};

int Compare(const char *self, bool full)
{
    std::vector<Row> rows = {
        { QStringLiteral("200 entries, 8 favorites"), { QStringLiteral("--entries=200"), QStringLiteral("--favorites=8") }, {} },
        { QStringLiteral("200 entries, 0 favorites"), { QStringLiteral("--entries=200"), QStringLiteral("--favorites=0") }, {} },
        { QStringLiteral("200 entries, 30 favorites"), { QStringLiteral("--entries=200"), QStringLiteral("--favorites=30") }, {} },
        { QStringLiteral("50 entries, 8 favorites"), { QStringLiteral("--entries=50"), QStringLiteral("--favorites=8") }, {} },
        { QStringLiteral("1000 entries, 8 favorites"), { QStringLiteral("--entries=1000"), QStringLiteral("--favorites=8") }, {} },
        { QStringLiteral("200 entries, 8 favorites, picom defaults"),
          { QStringLiteral("--entries=200"), QStringLiteral("--favorites=8"), QStringLiteral("--compositor") }, {} },
    };
    const QRegularExpression median(QStringLiteral("^(.*\\S)\\s+median\\s+([0-9.]+)"));
    for (Row &row : rows) {
        QProcess child;
        QStringList arguments = row.Arguments;
        arguments << QStringLiteral("--benchmark_filter=^$");
        if (full)
            arguments << QStringLiteral("--full");
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QString::fromLocal8Bit(self), arguments);
        if (!child.waitForFinished(15 * 60 * 1000) || child.exitCode() != 0) {
            std::printf("%s: the run failed\n", qPrintable(row.Title));
            continue;
        }
        for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = median.match(line.trimmed());
            if (match.hasMatch())
                row.Medians[match.captured(1)] = match.captured(2);
        }
        std::printf("done: %s\n", qPrintable(row.Title));
        std::fflush(stdout);
    }
    std::printf("\nMedians in ms (%s runs)\n%-34s", full ? "full" : "short", "");
    for (const auto &figure : ComparedFigures)
        std::printf("%17s", figure[1]);
    std::printf("\n");
    for (const Row &row : rows) {
        std::printf("%-34s", qPrintable(row.Title));
        for (const auto &figure : ComparedFigures) {
            const auto it = row.Medians.find(QString::fromLatin1(figure[0]));
            std::printf("%17s", it == row.Medians.end() ? "-" : qPrintable(it->second));
        }
        std::printf("\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    Configuration configuration;
    bool compare = false;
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
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    if (compare)
        return Compare(argv[0], configuration.Full);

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
            if (!compositor.Start(QStringLiteral("picom"), PicomOptions(), environment)
                || !WaitUntil([&] { return CompositingManagerRuns(session.Display()); }, 10s)
                || !CompositorComposites()) {
                std::fprintf(stderr, "picom did not start compositing\n");
                return 1;
            }
        }
        SeedSettings(QString::fromLocal8Bit(qgetenv("HOME")), configuration);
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
