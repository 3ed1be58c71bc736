// Clipboard history figures: a copy's way into "clipboard.json", the poll's idle cost, and saving a large
// history; then the reader against demanding owners: a storm of owner changes, an owner offering fresh targets
// with every change, and large xclip copies; last the program itself under an owner that floods its reader
// with INCR pieces. Prints figures; never judges them. The idle, storm and flood windows are --idle-seconds=N
// (default 2), --storm-seconds=N (default 3) and --flood-seconds=N (default 10); --flood-only prints the flood
// figures alone. --smoke takes each figure from the fewest runs and every window at its shortest: it shows that
// every path still runs, and its figures mean nothing.
#include "AppProcess.h"
#include "BenchFigures.h"
#include "BenchSession.h"
#include "ClipOwner.h"
#include "FakePasteboard.h"
#include "LineProcess.h"
#include "SavedFiles.h"
#include "WaitUntil.h"
#include "Xclip.h"
#include "XvfbServer.h"

#include "Services/ClipboardHistoryService.h"
#include "Services/ListFile.h"
#include "Services/Settings.h"
#include "Services/TavrenkJsonContext.h"
#include "platform/ClipboardSnapshot.h"
#include "platform/Pasteboard.h"
#include "platform/x11/X11Platform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// How many runs each figure takes.
struct Runs
{
    int Copies = 7;
    int Captures = 21;
    // The fresh targets' resident size is read after this many changes, then after the second count (the owner
    // tells every tenth).
    int FreshFirst = 10;
    int FreshLast = 40;
    int FreshEveryMs = 400;
    int XclipCopies = 5;
};
Runs g_runs;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

QString HistoryFile()
{
    return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Tavrenk/clipboard.json");
}

double CpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

ClipboardEntryList MixedHistory(int count)
{
    ClipboardEntryList list;
    for (int i = 0; i < count; ++i) {
        auto entry = std::make_shared<ClipboardEntry>();
        entry->CopiedAt = DateTimeValue::Now();
        switch (i % 3) {
        case 0:
            entry->Text = QStringLiteral("Copied text number %1 with \"quotes\", a tab\tand some more words").arg(i);
            break;
        case 1:
            entry->Kind = QStringLiteral("file");
            entry->Text = QStringLiteral("report %1.pdf (+1 more)").arg(i);
            entry->FilePaths = QStringList { QStringLiteral("/home/user/Documents/report %1.pdf").arg(i),
                                             QStringLiteral("/home/user/Documents/data %1.csv").arg(i) };
            break;
        default:
            entry->Kind = QStringLiteral("image");
            entry->Text = QStringLiteral("Image");
            entry->ImagePath
                = QStringLiteral("/home/user/.local/share/Tavrenk/images/%1.png").arg(i, 32, 16, QLatin1Char('0'));
        }
        list.push_back(entry);
    }
    return list;
}

void BM_Save1000MixedEntries(benchmark::State &state)
{
    const ClipboardEntryList list = MixedHistory(1000);
    const QString path = HistoryFile();
    QByteArray bytes;
    for (auto _ : state) {
        bytes = TavrenkJsonContext::Default().ListClipboardEntry.Encode(list);
        ListFile::Write(path, bytes);
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_Save1000MixedEntries)->Unit(benchmark::kMillisecond);

void Idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

std::map<std::string, std::string> HelperEnvironment()
{
    auto environment = AppProcess::BaseEnvironment();
    for (const char *name : { "DISPLAY", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" }) {
        if (const char *value = std::getenv(name))
            environment[name] = value;
    }
    return environment;
}

// The reader against owners that ask much of it, with the history running as in the program.
void PrintOwnerFigures(int stormSeconds)
{
    ClipboardHistoryService history(Pasteboard::Shared());
    history.Start();
    const QString hostile = ClipOwner::HelperPath(QStringLiteral("hostile_clip_owner"));

    // A storm: one owner taking the clipboard again a thousand times a second, each change answered at once.
    {
        LineProcess storm;
        if (storm.Start(hostile, { QStringLiteral("storm"), QStringLiteral("1000") }, HelperEnvironment())
            && storm.WaitForLine(QStringLiteral("^ready$"))) {
            Idle(500);
            const int64_t countBefore = Pasteboard::Shared().ChangeCount();
            const double cpuBefore = CpuMs();
            const auto wallBefore = Clock::now();
            Idle(stormSeconds * 1000);
            const double cpu = CpuMs() - cpuBefore;
            const double wall = Ms(Clock::now() - wallBefore);
            std::printf("Storm of owner changes (1,000 a second) over %d s: %.0f changes counted a second, %.1f %% "
                        "of a core\n",
                        stormSeconds, double(Pasteboard::Shared().ChangeCount() - countBefore) * 1000 / wall,
                        100.0 * cpu / wall);
            storm.Stop();
        }
    }

    // Fresh targets: 10,000 atoms never seen before with every change, every 400 ms.
    {
        LineProcess fresh;
        if (fresh.Start(
                hostile,
                { QStringLiteral("fresh-targets"), QStringLiteral("10000"), QString::number(g_runs.FreshEveryMs) },
                HelperEnvironment())
            && fresh.WaitForLine(QStringLiteral("^ready$"))) {
            fresh.WaitForLine(QStringLiteral("^changes %1$").arg(g_runs.FreshFirst), std::chrono::seconds(30));
            const double before = ResidentMb();
            fresh.WaitForLine(QStringLiteral("^changes %1$").arg(g_runs.FreshLast), std::chrono::seconds(60));
            std::printf("Owner offering 10,000 fresh targets every %d ms: resident size %.0f MB after %d changes, "
                        "%.0f MB after %d\n",
                        g_runs.FreshEveryMs, before, g_runs.FreshFirst, ResidentMb(), g_runs.FreshLast);
            fresh.Stop();
        }
    }

    // xclip copies, from xclip taking the clipboard to the change read (recorded, or dropped past the bound),
    // and to xclip done with the transfer (the reader drains what it drops). xclip first reads its input.
    if (Xclip::Installed()) {
        for (const qsizetype size : { qsizetype(2000000), qsizetype(20000000) }) {
            std::vector<double> read;
            std::vector<double> served;
            for (int i = 0; i < g_runs.XclipCopies; ++i) {
                const QByteArray text(size, char('a' + i));
                const int64_t before = Pasteboard::Shared().ChangeCount();
                // Watched from a thread of its own, so the figures do not wait for this thread's event loop.
                std::atomic<bool> stop { false };
                // The times are the watcher's alone until it is joined; only `settled` is shared while it runs.
                std::atomic<bool> settled { false };
                Clock::time_point owned;
                Clock::time_point settledAt;
                std::thread watch([&] {
                    while (!stop.load()) {
                        const int64_t count = Pasteboard::Shared().ChangeCount();
                        if (count > before && owned == Clock::time_point())
                            owned = Clock::now();
                        if (count > before && Pasteboard::Shared().ContentsOf(count, std::chrono::milliseconds(0))) {
                            settledAt = Clock::now();
                            settled.store(true);
                            return;
                        }
                        std::this_thread::sleep_for(std::chrono::microseconds(100));
                    }
                });
                Xclip xclip;
                const bool copied = xclip.Copy(text);
                const bool done = copied && WaitUntil([&] { return settled.load(); }, std::chrono::seconds(30))
                    && xclip.WaitUntilServed(1);
                const auto end = Clock::now();
                stop.store(true);
                watch.join();
                history.Capture();
                const bool recorded = !history.Entries().empty() && history.Entries().front()->Text.size() == size;
                if (!done || recorded != (size <= ClipboardSnapshot::TextLimit))
                    break;
                read.push_back(Ms(settledAt - owned));
                served.push_back(Ms(end - owned));
            }
            std::printf("xclip copy of %lld bytes %s: median %.1f ms from xclip owning the clipboard to the change "
                        "read, xclip done with the transfer after %.0f ms (%zu runs)\n",
                        static_cast<long long>(size), size <= ClipboardSnapshot::TextLimit ? "recorded" : "dropped",
                        Median(read).value_or(0), Median(served).value_or(0), read.size());
        }
    }
    history.Dispose();
}

// The program against an owner that answers with INCR and then writes 64-byte pieces as fast as it can, never
// waiting for the reader to take one: the program's resident size over the flood, how long a copy by another
// owner takes to reach clipboard.json meanwhile, and how long the program takes to end on SIGTERM during the
// flood. On a server of its own, so that this process's own reader never meets the flood.
void PrintFloodFigures(int floodSeconds)
{
    // The quit path may flush list writes for 2 s; past this the program is taken for hung and killed.
    constexpr auto QuitPatience = std::chrono::seconds(30);
    // How often the program's resident size is looked at during the flood.
    constexpr int SampleMs = 200;
    XvfbServer xvfb(640, 480);
    QTemporaryDir home;
    if (!xvfb.IsRunning() || !home.isValid()) {
        std::printf("Flood: no private X server (%s)\n", qPrintable(xvfb.Error()));
        return;
    }
    auto environment = AppProcess::BaseEnvironment();
    environment["DISPLAY"] = xvfb.Display().toStdString();
    for (const auto &[name, folder] :
         { std::pair { "HOME", "/home" }, std::pair { "XDG_CONFIG_HOME", "/config" },
           std::pair { "XDG_DATA_HOME", "/data" }, std::pair { "XDG_CACHE_HOME", "/cache" } }) {
        QDir().mkpath(home.path() + QLatin1String(folder));
        environment[name] = (home.path() + QLatin1String(folder)).toStdString();
    }
    const QString ready = home.path() + QStringLiteral("/ready");
    auto programEnvironment = environment;
    programEnvironment["TAVRENK_READY_FILE"] = ready.toStdString();
    AppProcess app;
    if (!app.Start(programEnvironment)
        || !WaitUntil([&] { return QFileInfo::exists(ready); }, std::chrono::seconds(30))) {
        std::printf("Flood: the program did not start\n");
        return;
    }
    const QString hostile = ClipOwner::HelperPath(QStringLiteral("hostile_clip_owner"));
    LineProcess flood;
    if (!flood.Start(hostile, { QStringLiteral("flood"), QStringLiteral("64") }, environment)
        || !flood.WaitForLine(QStringLiteral("^flooding$"), std::chrono::seconds(30))) {
        std::printf("Flood: the flooding owner was never asked for its text\n");
        return;
    }
    const double atStart = ResidentMb(app.Pid());
    double peak = atStart;
    const auto sample = [&] { peak = std::max(peak, ResidentMb(app.Pid())); };
    const auto sampleUntil = [&](Clock::time_point end) {
        while (Clock::now() < end) {
            Idle(SampleMs);
            sample();
        }
    };
    const auto floodStart = Clock::now();
    const auto floodEnd = floodStart + std::chrono::seconds(floodSeconds);
    sampleUntil(floodStart + std::chrono::seconds(floodSeconds) / 2);

    // Another owner's copy in the middle of the flood, recorded by the program's history (polled every 500 ms).
    const QString history = home.path() + QStringLiteral("/data/Tavrenk/clipboard.json");
    LineProcess copy;
    double recordedMs = -1;
    if (copy.Start(hostile, { QStringLiteral("gtk-text") }, environment)
        && copy.WaitForLine(QStringLiteral("^ready$"))) {
        const auto copied = Clock::now();
        if (WaitUntil(
                [&] {
                    sample();
                    return SavedFiles::HistoryTexts(history).value(0) == QStringLiteral("first line\nsecond line");
                },
                std::chrono::duration_cast<std::chrono::milliseconds>(floodEnd - Clock::now())))
            recordedMs = Ms(Clock::now() - copied);
    }
    sampleUntil(floodEnd);
    const double atEnd = ResidentMb(app.Pid());
    const bool stillFlooding = flood.LinesAfterCursor().filter(QStringLiteral("stopped")).isEmpty();

    const double floodMs = Ms(Clock::now() - floodStart);
    QElapsedTimer quitting;
    quitting.start();
    app.Signal(SIGTERM);
    const bool ended = app.WaitForExit(QuitPatience).has_value();
    std::printf("Flooding owner (64-byte INCR pieces, never waiting) over %.0f s: program resident size %.0f MB at the "
                "start, %.0f MB at the end, %.0f MB at most; a copy by another owner meanwhile %s; flood %s\n",
                floodMs / 1000, atStart, atEnd, peak,
                recordedMs < 0 ? "not recorded during the flood"
                               : qPrintable(QStringLiteral("recorded after %1 ms").arg(recordedMs, 0, 'f', 0)),
                stillFlooding ? "still running" : "given up by the reader");
    if (ended)
        std::printf("SIGTERM during the flood: the program ended after %lld ms\n", quitting.elapsed());
    else
        std::printf("SIGTERM during the flood: the program was still running after %lld s; killed\n",
                    static_cast<long long>(QuitPatience.count()));
}

void PrintFigures(int idleSeconds)
{
    const QString scratch = QString::fromLocal8Bit(qgetenv("HOME"));

    // From another client's copy to the entry saved in the file, through the real poll.
    {
        ClipboardHistoryService history(Pasteboard::Shared());
        history.Start();
        ClipOwner owner(scratch);
        std::vector<double> runs;
        for (int i = 0; i < g_runs.Copies; ++i) {
            const QString text = QStringLiteral("bench copy %1").arg(i);
            const auto start = Clock::now();
            if (!owner.Own({ { QStringLiteral("text/plain"), text.toUtf8() } })
                || !WaitUntil([&] { return SavedFiles::HistoryTexts(HistoryFile()).value(0) == text; },
                              std::chrono::seconds(10)))
                break;
            runs.push_back(Ms(Clock::now() - start));
        }
        std::printf("Copy in another client to entry saved in clipboard.json: median %.1f ms over %zu runs "
                    "(a finished read is captured at once; the 500 ms poll is the fallback)\n",
                    Median(runs).value_or(0), runs.size());

        // The poll's idle cost: nothing is copied meanwhile.
        const double cpuBefore = CpuMs();
        const auto wallBefore = Clock::now();
        QEventLoop loop;
        QTimer::singleShot(idleSeconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu = CpuMs() - cpuBefore;
        const double wall = Ms(Clock::now() - wallBefore);
        std::printf("Idle poll over %d s: %.1f ms CPU (%.3f %%)\n", idleSeconds, cpu, 100.0 * cpu / wall);
    }

    // Capture to file written, without the poll and the X server.
    {
        FakePasteboard pasteboard;
        ClipboardHistoryService history(pasteboard);
        std::vector<double> runs;
        for (int i = 0; i < g_runs.Captures; ++i) {
            pasteboard.OfferText(QStringLiteral("direct capture %1").arg(i));
            const auto start = Clock::now();
            history.Capture();
            history.WaitForDiskWork(std::chrono::seconds(10));
            runs.push_back(Ms(Clock::now() - start));
        }
        std::printf("Capture to clipboard.json written: median %.2f ms over %zu runs\n", Median(runs).value_or(0),
                    runs.size());
    }

    const QByteArray bytes = TavrenkJsonContext::Default().ListClipboardEntry.Encode(MixedHistory(1000));
    const auto start = Clock::now();
    ListFile::Write(HistoryFile(), TavrenkJsonContext::Default().ListClipboardEntry.Encode(MixedHistory(1000)));
    std::printf("Saving 1,000 mixed entries (encode and atomic write): %.1f ms, %lld bytes\n", Ms(Clock::now() - start),
                static_cast<long long>(bytes.size()));
}

}

int main(int argc, char **argv)
{
    int idleSeconds = 2;
    int stormSeconds = 3;
    int floodSeconds = 10;
    bool floodOnly = false;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--idle-seconds=", 15) == 0)
            idleSeconds = std::max(1, std::atoi(argv[i] + 15));
        else if (std::strncmp(argv[i], "--storm-seconds=", 16) == 0)
            stormSeconds = std::max(1, std::atoi(argv[i] + 16));
        else if (std::strncmp(argv[i], "--flood-seconds=", 16) == 0)
            floodSeconds = std::max(2, std::atoi(argv[i] + 16));
        else if (std::strcmp(argv[i], "--flood-only") == 0)
            floodOnly = true;
        else if (std::strcmp(argv[i], "--smoke") == 0) {
            g_runs = { 1, 1, 10, 20, 100, 1 };
            idleSeconds = 1;
            stormSeconds = 1;
            floodSeconds = 2;
        } else
            args.push_back(argv[i]);
    }
    int count = int(args.size());

    X11Platform::Install();
    BenchSession session;
    if (!session.IsReady())
        return 1;
    {
        QGuiApplication app(count, args.data());
        std::setlocale(LC_NUMERIC, "C");
        if (!floodOnly) {
            benchmark::Initialize(&count, args.data());
            benchmark::RunSpecifiedBenchmarks();
            PrintFigures(idleSeconds);
            PrintOwnerFigures(stormSeconds);
            benchmark::Shutdown();
        }
        PrintFloodFigures(floodSeconds);
    }
    return 0;
}
