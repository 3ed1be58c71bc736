// Clipboard history figures: a copy's way into "clipboard.json", the poll's idle cost, and saving a large
// history. Prints figures; never judges them. The idle window is --idle-seconds=N (default 2).
#include "BenchSession.h"
#include "ClipOwner.h"
#include "FakePasteboard.h"
#include "WaitUntil.h"

#include "Services/ClipboardHistoryService.h"
#include "Services/ListFile.h"
#include "Services/Settings.h"
#include "Services/TavrenkJsonContext.h"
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
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

QString HistoryFile() { return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Tavrenk/clipboard.json"); }

bool SavedFirst(const QString &text)
{
    QFile file(HistoryFile());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const auto read = TavrenkJsonContext::Default().ListClipboardEntry.Decode(file.readAll());
    return !read.Entries.empty() && read.Entries.front()->Text == text;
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
            entry->ImagePath = QStringLiteral("/home/user/.local/share/Tavrenk/images/%1.png").arg(i, 32, 16, QLatin1Char('0'));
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
                || !WaitUntil([&] { return SavedFirst(text); }, std::chrono::seconds(10)))
                break;
            runs.push_back(Ms(Clock::now() - start));
        }
        std::printf("Copy in another client to entry saved in clipboard.json: median %.1f ms over %zu runs "
                    "(a finished read is captured at once; the 500 ms poll is the fallback)\n", Median(runs), runs.size());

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
        std::printf("Capture to clipboard.json written: median %.2f ms over %zu runs\n", Median(runs), runs.size());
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
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--idle-seconds=", 15) == 0)
            idleSeconds = std::max(1, std::atoi(argv[i] + 15));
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
        benchmark::Shutdown();
    }
    return 0;
}
