/*
 * Times reads of two Settings values (a font size and a 20-entry favourites list) and one setter
 * that synchronizes to disk, using Google Benchmark, then prints plain timings for repeated reads.
 * main points HOME and XDG_CONFIG_HOME at a temporary directory before any benchmark runs, so all
 * benchmarks and PrintReads share one fresh store. FillFavorites supplies the 20 entries for both
 * the favourites benchmark and PrintReads.
 */
#include "Services/Settings.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void FillFavorites(int count)
{
    QList<Favorite> favorites;
    for (int i = 0; i < count; ++i)
        favorites.append(
            { QStringLiteral("Site %1").arg(i), QStringLiteral("https://s%1.test/").arg(i), FavoriteType::Url });
    Settings::SetFavorites(favorites);
}

void BM_PanelFontSize(benchmark::State &state)
{
    Settings::SetPanelFontSize(14);
    for (auto _ : state)
        benchmark::DoNotOptimize(Settings::PanelFontSize());
}
BENCHMARK(BM_PanelFontSize);

void BM_Favorites20(benchmark::State &state)
{
    FillFavorites(20);
    for (auto _ : state)
        benchmark::DoNotOptimize(Settings::Favorites());
}
BENCHMARK(BM_Favorites20);

// One setter with its synchronize, all 51 keys stored, on the real disk.
void BM_SetterWithSynchronize(benchmark::State &state)
{
    // Every key gets a string value, so each synchronize writes a full store rather than a nearly
    // empty one.
    UserDefaults &defaults = UserDefaults::Standard();
    for (const QString &key : Settings::AllKeys())
        defaults.SetString(key, QStringLiteral("value of ") + key);
    defaults.Synchronize();
    int i = 0;
    for (auto _ : state)
        Settings::SetPanelOpacity(70 + (++i % 30));
}
BENCHMARK(BM_SetterWithSynchronize);

// --reads=N (default 100,000) reads of each setting.
void PrintReads(int reads)
{
    FillFavorites(20);
    // The lambdas capture nothing, so each converts to a plain function pointer.
    for (const auto &[name, read] : std::initializer_list<std::pair<const char *, void (*)()>> {
             { "PanelFontSize", [] { benchmark::DoNotOptimize(Settings::PanelFontSize()); } },
             { "Favorites (20 entries)", [] { benchmark::DoNotOptimize(Settings::Favorites()); } } }) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < reads; ++i)
            read();
        const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("%d reads of %s: %.1f ms\n", reads, name, ms);
    }
}

}

int main(int argc, char **argv)
{
    int reads = 100000;
    for (int i = 1; i < argc; ++i) {
        // atoi yields 0 for text that is not a number, and max lifts that to 1 read.
        if (std::strncmp(argv[i], "--reads=", 8) == 0)
            reads = std::max(1, std::atoi(argv[i] + 8));
    }
    // Real disk, but never the user's preferences.
    QTemporaryDir home(QDir::currentPath() + QStringLiteral("/tavrenk-bench-XXXXXX"));
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit().constData(), 1);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Runs after the registered benchmarks, against the same store they filled.
    PrintReads(reads);
    benchmark::Shutdown();
    return 0;
}
