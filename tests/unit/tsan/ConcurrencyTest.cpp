/*
 * ThreadSanitizer tests for settings storage and signal connections under concurrency. TornReads
 * runs four reader threads in a loop while the calling thread writes, and counts reads that saw a
 * half-written state. Further tests check that concurrent Synchronize calls keep every thread's
 * last write on disk, and that connections made from many threads are all kept.
 */
#include "TempHome.h"

#include "Services/PanelData.h"
#include "Services/Settings.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

class ConcurrencyTest : public TempHomeTest
{
protected:
    // Four threads read until the main thread's writes are done; how many of their reads were not whole.
    static int TornReads(const std::function<bool()> &readWhole, const std::function<void()> &write)
    {
        std::atomic<bool> stop = false;
        std::atomic<int> torn = 0;
        std::vector<std::thread> readers;
        for (int r = 0; r < 4; ++r) {
            // Readers spin until stop is set, so they overlap the whole write phase; torn is
            // atomic because all four increment it.
            readers.emplace_back([&] {
                while (!stop) {
                    if (!readWhole())
                        ++torn;
                }
            });
        }
        write();
        stop = true;
        for (auto &reader : readers)
            reader.join();
        return torn;
    }
};

TEST_F(ConcurrencyTest, ReadersSeeWholeValuesWhileTheMainThreadWrites)
{
    UserDefaults &defaults = UserDefaults::Standard();
    defaults.SetString(QStringLiteral("Text"), QString(64, QLatin1Char('a')));
    // A whole Text is 64 copies of one character, so a mix of 'b' and 'c' shows a torn string.
    // Number must lie in the range the writer ever stores.
    const auto readWhole = [&] {
        const QString text = defaults.StringForKey(QStringLiteral("Text")).value_or(QString());
        const int64_t n = defaults.IntegerForKey(QStringLiteral("Number"));
        // The result is unused; the call only adds a concurrent read through Settings.
        Settings::PanelOpacity();
        return text.size() == 64 && text.count(text.front()) == 64 && n >= 0 && n <= 200;
    };
    const int torn = TornReads(readWhole, [&] {
        for (int i = 1; i <= 200; ++i) {
            defaults.SetString(QStringLiteral("Text"), QString(64, QLatin1Char(i % 2 ? 'b' : 'c')));
            defaults.SetInteger(QStringLiteral("Number"), i);
            // Saves to disk every 20 writes, ten times in all, so file writes also overlap the
            // readers.
            if (i % 20 == 0) {
                EXPECT_TRUE(defaults.Synchronize());
            }
        }
    });
    EXPECT_EQ(torn, 0);
    ASSERT_TRUE(defaults.Synchronize());
    // A second UserDefaults reading the same file proves the final value 200 reached disk, not
    // just memory.
    UserDefaults reread(defaults.FilePath());
    EXPECT_EQ(reread.IntegerForKey(QStringLiteral("Number")), 200);
}

TEST_F(ConcurrencyTest, ReadersSeeAPreviewOrTheStoredValueWhileTheGuiThreadPreviews)
{
    // 90 is the stored value and 70 the preview, so a reader must only ever see one of these two.
    Settings::SetPanelOpacity(90);
    const auto readWhole = [] {
        const int opacity = Settings::PanelOpacity();
        return opacity == 90 || opacity == 70;
    };
    const int torn = TornReads(readWhole, [] {
        for (int i = 0; i < 200; ++i) {
            Settings::SetPreview(Settings::Key::PanelOpacity, 70);
            Settings::EndPreview(Settings::Key::PanelOpacity);
        }
    });
    EXPECT_EQ(torn, 0);
}

TEST_F(ConcurrencyTest, SynchronizeFromSeveralThreadsKeepsTheLastWrite)
{
    UserDefaults &defaults = UserDefaults::Standard();
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        // Each writer owns its own key and finishes with 24, the last of 0..24, so the reread file
        // must hold 24 for every key whatever order the saves landed in.
        writers.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                defaults.SetInteger(QStringLiteral("Writer%1").arg(t), i);
                defaults.Synchronize();
            }
        });
    }
    for (auto &writer : writers)
        writer.join();
    UserDefaults reread(defaults.FilePath());
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(reread.IntegerForKey(QStringLiteral("Writer%1").arg(t)), 24);
}

TEST_F(ConcurrencyTest, ReceiversConnectedFromManyThreadsAreAllKept)
{
    constexpr int Threads = 8;
    constexpr int PerThread = 50;
    std::atomic<int> calls = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < PerThread; ++i)
                QObject::connect(&PanelData::Shared(), &PanelData::Changed, &receiver, [&] { ++calls; });
        });
    }
    for (auto &thread : threads)
        thread.join();
    // The count is checked right after Bump returns, so all 8 × 50 = 400 connections must exist
    // and have run by then.
    PanelData::Bump();
    EXPECT_EQ(calls, Threads * PerThread);
}

}
