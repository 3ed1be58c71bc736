// The clipboard history at its limits: a dozen of the largest texts the history takes, each written six bytes
// per character ("é" becomes \u00E9), copied one after the other. Prints the save cost, the process's peak
// memory, the file written and what the next start reads of it. Prints figures; never judges them.
//   --copies=N   how many copies (default 12; from the third on, the history drops its oldest to keep its budget)
#include "BenchSession.h"
#include "FakePasteboard.h"

#include "Services/ClipboardHistoryService.h"
#include "platform/ClipboardSnapshot.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double PeakMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void PrintFigures(int copies)
{
    // Just under the bound on a copied text, in UTF-8: two bytes per "é".
    constexpr qsizetype Characters = ClipboardSnapshot::TextLimit / 2 - 8;
    const QString root = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Tavrenk");
    const QString file = root + QStringLiteral("/clipboard.json");

    std::printf("Peak memory before the copies: %.0f MiB\n", PeakMiB());
    {
        FakePasteboard pasteboard;
        ClipboardHistoryService history(pasteboard, root);
        const double cpuBefore = CpuSeconds();
        const auto wallBefore = Clock::now();
        for (int i = 0; i < copies; ++i) {
            QString text(Characters, QChar(0x00E9));
            text[0] = QChar(u'a' + i);
            pasteboard.OfferText(text);
            history.Capture();
            history.WaitForDiskWork(std::chrono::minutes(5));
        }
        std::printf("%d copies of %lld \"é\" (%lld UTF-8 bytes each), each saved: %.1f s CPU, %.1f s wall\n", copies,
                    static_cast<long long>(Characters), static_cast<long long>(Characters * 2),
                    CpuSeconds() - cpuBefore, std::chrono::duration<double>(Clock::now() - wallBefore).count());
        std::printf("Entries kept: %zu; clipboard.json: %lld bytes; peak memory: %.0f MiB\n", history.Entries().size(),
                    static_cast<long long>(QFileInfo(file).size()), PeakMiB());
    }
    {
        FakePasteboard pasteboard;
        ClipboardHistoryService next(pasteboard, root);
        next.Start();
        next.Dispose();
        next.FinishBeforeQuit(std::chrono::minutes(5));
        std::printf("The next start reads %zu entries; peak memory: %.0f MiB\n", next.Entries().size(), PeakMiB());
    }
}

}

int main(int argc, char **argv)
{
    int copies = 12;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--copies=", 9) == 0)
            copies = std::max(1, std::atoi(argv[i] + 9));
    }
    BenchSession session;
    if (!session.IsReady())
        return 1;
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    PrintFigures(copies);
    return 0;
}
