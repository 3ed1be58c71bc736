// Clipboard history figures: a copy's way into "clipboard.json", the poll's idle cost, and saving a large
// history; then the reader against demanding owners: a storm of owner changes, an owner offering fresh targets
// with every change, and large xclip copies. Prints figures; never judges them. The idle and storm windows are
// --idle-seconds=N (default 2) and --storm-seconds=N (default 3).
#include "AppProcess.h"
#include "BenchFigures.h"
#include "BenchSession.h"
#include "ClipOwner.h"
#include "FakePasteboard.h"
#include "LineProcess.h"
#include "SavedFiles.h"
#include "WaitUntil.h"
#include "Xclip.h"

#include "Services/ClipboardHistoryService.h"
#include "Services/ListFile.h"
#include "Services/Settings.h"
#include "Services/TavrenkJsonContext.h"
#include "platform/ClipboardSnapshot.h"
#include "platform/Pasteboard.h"
#include "platform/x11/X11Platform.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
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
        if (fresh.Start(hostile, { QStringLiteral("fresh-targets"), QStringLiteral("10000"), QStringLiteral("400") },
                        HelperEnvironment())
            && fresh.WaitForLine(QStringLiteral("^ready$"))) {
            fresh.WaitForLine(QStringLiteral("^changes 10$"), std::chrono::seconds(30));
            const double before = ResidentMb();
            fresh.WaitForLine(QStringLiteral("^changes 40$"), std::chrono::seconds(60));
            std::printf("Owner offering 10,000 fresh targets every 400 ms: resident size %.0f MB after 10 changes, "
                        "%.0f MB after 40\n",
                        before, ResidentMb());
            fresh.Stop();
        }
    }

    // xclip copies, from xclip taking the clipboard to the change read (recorded, or dropped past the bound),
    // and to xclip done with the transfer (the reader drains what it drops). xclip first reads its input.
    if (Xclip::Installed()) {
        for (const qsizetype size : { qsizetype(2000000), qsizetype(20000000) }) {
            std::vector<double> read;
            std::vector<double> served;
            for (int i = 0; i < 5; ++i) {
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

void PrintFigures(int idleSeconds)
{
    const QString scratch = QString::fromLocal8Bit(qgetenv("HOME"));

    // From another client's copy to the entry saved in the file, through the real poll.
    {
        ClipboardHistoryService history(Pasteboard::Shared());
        history.Start();
        ClipOwner owner(scratch);
        std::vector<double> runs;
        for (int i = 0; i < 7; ++i) {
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
        for (int i = 0; i < 21; ++i) {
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
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--idle-seconds=", 15) == 0)
            idleSeconds = std::max(1, std::atoi(argv[i] + 15));
        else if (std::strncmp(argv[i], "--storm-seconds=", 16) == 0)
            stormSeconds = std::max(1, std::atoi(argv[i] + 16));
        else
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
        benchmark::Initialize(&count, args.data());
        benchmark::RunSpecifiedBenchmarks();
        PrintFigures(idleSeconds);
        PrintOwnerFigures(stormSeconds);
        benchmark::Shutdown();
    }
    return 0;
}
