/*
 * Times the command palette's ranking over 10,000 synthetic titles. It runs one Google Benchmark
 * of RankFoldedIndices on a fixed query, then prints the median and maximum per keystroke for two
 * cases: ranking alone, and a full palette refilter. Titles are folded once up front, so the
 * ranking runs only count ranking. The queries grow one character at a time as if typed, followed
 * by one query that matches nothing.
 */
#include "UI/Palette/CommandPalette.h"
#include "UI/Palette/PaletteRanking.h"
#include "platform/x11/X11Platform.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const QStringList Sections { "Clipboard", "Snippets", "Websites", "Folders", "Apps", "Files", "Timer" };
const QStringList Words { "clip",  "board", "quick",   "note",   "folder", "report",   "alpha", "meeting",
                          "query", "docs",  "invoice", "summer", "linux",  "terminal", "lookup" };

// 10,000 section-style titles of 10 to 120 characters, one in a hundred 300 long.
QStringList SyntheticTitles()
{
    // The fixed seed 12 makes every run build the same titles, so figures from separate runs
    // compare.
    QRandomGenerator random(12);
    QStringList titles;
    for (int i = 0; i < 10000; ++i) {
        // bounded(111) yields 0 to 110, so lengths run 10 to 120; the 100 titles whose index
        // divides by 100 are 300 long.
        const int length = i % 100 == 0 ? 300 : 10 + static_cast<int>(random.bounded(111));
        QString title = Sections[i % Sections.size()] + QStringLiteral(": ");
        // Words are appended until the title reaches its length, then left() cuts the overshoot:
        // "Apps: " plus "invoice " is 14 characters, cut to 10 as "Apps: invo".
        while (title.size() < length)
            title += Words[static_cast<int>(random.bounded(Words.size()))] + QLatin1Char(' ');
        titles << title.left(length);
    }
    return titles;
}

QStringList Queries()
{
    QStringList queries;
    const QString typed = QStringLiteral("clip quick note");
    // The typed text has 15 characters, giving 15 prefixes from "c" to the whole string; with the
    // miss that makes 16 queries.
    for (int i = 1; i <= typed.size(); ++i)
        queries << typed.left(i);
    queries << QStringLiteral("zzzzzz"); // matches nothing: every title walks the whole subsequence tier
    return queries;
}

template <typename Step>
void PrintPerKeystroke(const char *name, Step step)
{
    std::vector<double> times;
    // Five rounds of 16 queries give 80 times; after sorting, the median is the one at index 40.
    for (int round = 0; round < 5; ++round) {
        for (const QString &query : Queries()) {
            const auto start = std::chrono::steady_clock::now();
            step(query);
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("%s per keystroke over 10,000 commands: median %.3f ms, max %.3f ms\n", name, times[times.size() / 2],
                times.back());
}

void BM_RankIndices(benchmark::State &state)
{
    const QStringList titles = SyntheticTitles();
    QStringList folded;
    for (const QString &title : titles)
        folded << PaletteRanking::Fold(title);
    for (auto _ : state)
        benchmark::DoNotOptimize(PaletteRanking::RankFoldedIndices(folded, QStringLiteral("clip q")));
}
BENCHMARK(BM_RankIndices);

}

int main(int argc, char **argv)
{
    // The palette runs against an empty home under the current directory, removed when home is
    // destroyed as main returns.
    QTemporaryDir home(QDir::currentPath() + QStringLiteral("/tavrenk-bench-XXXXXX"));
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    X11Platform::Install();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    const QStringList titles = SyntheticTitles();
    QStringList folded;
    for (const QString &title : titles)
        folded << PaletteRanking::Fold(title);
    PrintPerKeystroke("RankIndices", [&](const QString &query) {
        benchmark::DoNotOptimize(PaletteRanking::RankFoldedIndices(folded, query));
    });

    QList<CommandPalette::Command> commands;
    for (const QString &title : titles)
        commands.append({ title, {}, {}, false });
    CommandPalette palette(commands);
    PrintPerKeystroke("Refilter with the model reset", [&](const QString &query) {
        // Blocking the field's signals stops setText from starting a refilter of its own, so each
        // keystroke is filtered once, by the Refilter call.
        const QSignalBlocker noAutomaticRefilter(palette.SearchField());
        palette.SearchField()->setText(query);
        palette.Refilter();
    });
    benchmark::Shutdown();
    return 0;
}
