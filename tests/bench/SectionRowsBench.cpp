// Section row figures: building the Clipboard section's rows for a full history of 200 texts, as a dirty
// section's rebuild does. Prints figures; never judges them.
#include "FakePasteboard.h"

#include "Services/ClipboardHistoryService.h"
#include "Services/Settings.h"
#include "UI/Panel/PanelSections.h"
#include "platform/x11/X11Platform.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <clocale>

namespace {

void BM_Build200ClipboardRows(benchmark::State &state)
{
    // The cap equals the number of captures below, so the history ends full.
    Settings::SetClipboardMaxItems(200);
    FakePasteboard pasteboard;
    ClipboardHistoryService history(pasteboard);
    for (int i = 0; i < 200; ++i) {
        // Both %1 take i, and the text is repeated three times, so every entry is distinct and
        // fairly long.
        pasteboard.OfferText(QStringLiteral("entry %1 {\"a\": [1, 2, 3]} https://example.org/%1 ").arg(i).repeated(3));
        history.Capture();
    }
    // Only building the rows is timed; capturing happens once, before the loop.
    for (auto _ : state) {
        PanelItemList items;
        for (const auto &entry : history.Entries())
            items.append(PanelSections::ClipboardItem(entry));
        benchmark::DoNotOptimize(items);
    }
    // Reports how many entries the history actually kept, so a smaller history shows up in the
    // figures.
    state.counters["rows"] = static_cast<double>(history.Entries().size());
    // Disk work is waited on (up to 10 s) before the temporary home is removed at exit.
    history.Dispose();
    history.WaitForDiskWork(std::chrono::seconds(10));
}
BENCHMARK(BM_Build200ClipboardRows)->Unit(benchmark::kMillisecond);

}

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // Each variable gets its own subdirectory of one temporary directory, keeping the user's files
    // out of the run.
    for (const char *name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(name, home.path().toLocal8Bit() + "/" + name);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    X11Platform::Install();
    QApplication app(argc, argv);
    // Resets number formatting after QApplication, which on Unix takes the locale from the
    // environment.
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
