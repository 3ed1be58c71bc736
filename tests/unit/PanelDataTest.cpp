/*
 * Tests the version counter and Changed signal of the shared PanelData instance. Each bump takes
 * the next value of one counter, whether it targets one section, every listed section at once, or
 * any integer key. Receivers hear Changed in the order they were connected, and only after the new
 * version is stored. A throw from one receiver ends the emission. The tests expect every version
 * to start at zero.
 */
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/PanelData.h"

#include <QThread>

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace {

class PanelDataTest : public TempHomeTest
{
};

int Version(PanelSectionKind kind) { return PanelData::VersionOf(kind); }

template <typename Slot>
void Listen(QObject *receiver, Slot slot)
{
    // The receiver is the connection's context, so the slot is dropped when it is destroyed and
    // runs on its thread.
    QObject::connect(&PanelData::Shared(), &PanelData::Changed, receiver, std::move(slot));
}

TEST_F(PanelDataTest, VersionsComeFromOneCounter)
{
    for (PanelSectionKind kind : AllPanelSectionKinds)
        EXPECT_EQ(Version(kind), 0);
    PanelData::Bump(PanelSectionKind::Urls);
    EXPECT_EQ(Version(PanelSectionKind::Urls), 1);
    EXPECT_EQ(Version(PanelSectionKind::Clipboard), 0);
    // One counter value, 2, goes to every section at once, so all of them now agree.
    PanelData::Bump();
    for (PanelSectionKind kind : AllPanelSectionKinds)
        EXPECT_EQ(Version(kind), 2);
    PanelData::Bump(PanelSectionKind::Clipboard);
    EXPECT_EQ(Version(PanelSectionKind::Clipboard), 3);
    EXPECT_EQ(Version(PanelSectionKind::Files), 2);

    // Any key is taken as it is, and a bump of every section does not touch it.
    PanelData::Bump(128);
    // Key 128 gets the fourth counter value: 1 went to Urls, 2 to every section and 3 to
    // Clipboard.
    EXPECT_EQ(PanelData::VersionOf(128), 4);
    PanelData::Bump();
    EXPECT_EQ(PanelData::VersionOf(128), 4);
    // The all-section bump drew 5 for each listed kind, but key 128 is not one of them.
    EXPECT_EQ(Version(PanelSectionKind::Timer), 5);
}

TEST_F(PanelDataTest, ChangedIsHeardOncePerBumpInOrderWithTheNewVersionVisible)
{
    std::vector<std::pair<char, int>> calls;
    PanelData::Bump(); // no receiver: only versions move
    Listen(&receiver, [&] { calls.push_back({ 'a', Version(PanelSectionKind::Files) }); });
    Listen(&receiver, [&] { calls.push_back({ 'b', Version(PanelSectionKind::Files) }); });
    PanelData::Bump(PanelSectionKind::Files);
    PanelData::Bump();
    // Files reaches 2, then 3, and each slot already reads the new value when it runs.
    EXPECT_EQ(calls, (std::vector<std::pair<char, int>> { { 'a', 2 }, { 'b', 2 }, { 'a', 3 }, { 'b', 3 } }));
}

TEST_F(PanelDataTest, AThrowingReceiverStopsTheEmissionAndReachesTheCaller)
{
    int after = 0;
    Listen(&receiver, [] { throw std::runtime_error("receiver failed"); });
    Listen(&receiver, [&] { ++after; });
    EXPECT_THROW(PanelData::Bump(PanelSectionKind::Apps), std::runtime_error);
    EXPECT_EQ(after, 0);
    // The version is stored before the emission, so it stays at 1 even though a receiver threw.
    EXPECT_EQ(Version(PanelSectionKind::Apps), 1);
}

TEST_F(PanelDataTest, AReceiverConnectedDuringAnEmissionHearsFromTheNextOne)
{
    int late = 0;
    bool added = false;
    Listen(&receiver, [&] {
        if (!added) {
            added = true;
            Listen(&receiver, [&] { ++late; });
        }
    });
    PanelData::Bump();
    EXPECT_EQ(late, 0);
    PanelData::Bump();
    EXPECT_EQ(late, 1);
}

TEST_F(PanelDataTest, AReceiverThatIsGoneHearsNothing)
{
    int heard = 0;
    {
        QObject shortLived;
        Listen(&shortLived, [&] { ++heard; });
        PanelData::Bump();
    }
    PanelData::Bump();
    EXPECT_EQ(heard, 1);
}

TEST_F(PanelDataTest, ABumpOnAnotherThreadReachesAGuiReceiverThroughItsEventLoop)
{
    const QThread *heardOn = nullptr;
    Listen(&receiver, [&] { heardOn = QThread::currentThread(); });
    std::thread worker([] { PanelData::Bump(PanelSectionKind::Clipboard); });
    worker.join();
    // This is checked before any event loop runs: the slot is queued to the receiver's thread.
    EXPECT_EQ(heardOn, nullptr) << "not on the bumping thread";
    ASSERT_TRUE(WaitUntil([&] { return heardOn != nullptr; }));
    EXPECT_EQ(heardOn, receiver.thread());
}

TEST_F(PanelDataTest, TheCounterWrapsWithoutUndefinedBehaviour)
{
    // The bumps give max, then min, then min + 1, so the counter wraps instead of overflowing.
    PanelData::SetCounterForTesting(std::numeric_limits<int>::max() - 1);
    PanelData::Bump(PanelSectionKind::Timer);
    const int before = Version(PanelSectionKind::Timer);
    PanelData::Bump(PanelSectionKind::Timer);
    const int wrapped = Version(PanelSectionKind::Timer);
    PanelData::Bump(PanelSectionKind::Timer);
    EXPECT_EQ(before, std::numeric_limits<int>::max());
    EXPECT_EQ(wrapped, std::numeric_limits<int>::min());
    EXPECT_NE(Version(PanelSectionKind::Timer), wrapped);
}

}
