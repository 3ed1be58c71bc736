#include "AppProcess.h"
#include "ClipOwner.h"
#include "LineProcess.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/ClipboardHistoryService.h"
#include "platform/Pasteboard.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

qint64 ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// The real history on the real X clipboard, with owners that misbehave.
class ClipboardReaderTest : public TempHomeTest
{
protected:
    ClipboardReaderTest() { history.Start(); }
    ~ClipboardReaderTest() override { history.Dispose(); }

    std::map<std::string, std::string> Environment() const
    {
        auto environment = AppProcess::BaseEnvironment();
        home.ApplyTo(environment);
        environment["DISPLAY"] = qgetenv("DISPLAY").toStdString();
        return environment;
    }

    bool First(const QString &text) const
    {
        return !history.Entries().empty() && history.Entries().front()->Text == text;
    }

    ClipboardHistoryService history { Pasteboard::Shared() };
    ClipOwner owner { home.Root() };
};

TEST_F(ClipboardReaderTest, AHugeTextByIncrIsAbandonedEarlyAndTheNextCopyIsRecorded)
{
    const qint64 residentAtStart = ResidentBytes();
    LineProcess huge;
    ASSERT_TRUE(huge.Start(ClipOwner::HelperPath(QStringLiteral("hostile_clip_owner")),
                           { QStringLiteral("incr"), QString::number(100 * 1000 * 1000) }, Environment()));
    ASSERT_TRUE(huge.WaitForLine(QStringLiteral("^ready$")));

    const std::optional<QString> stopped = huge.WaitForLine(QStringLiteral("^(stopped|finished) "), 20s);
    ASSERT_TRUE(stopped);
    ASSERT_TRUE(stopped->startsWith(QLatin1String("stopped "))) << stopped->toStdString();
    // Stopped once it passed the bound, long before the end.
    const qint64 sent = stopped->mid(8).toLongLong();
    EXPECT_GT(sent, 0);
    EXPECT_LE(sent, 16 * 1024 * 1024);
    EXPECT_LT(ResidentBytes() - residentAtStart, 100 * 1000 * 1000);

    // The change has been looked at, and nothing was recorded.
    ASSERT_TRUE(WaitUntil([&] {
        history.Capture();
        return Pasteboard::Shared().ContentsOf(Pasteboard::Shared().ChangeCount(), 0ms) != nullptr;
    }));
    history.Capture();
    EXPECT_TRUE(history.Entries().empty());

    ASSERT_TRUE(owner.Own({ { QStringLiteral("text/plain"), "after the flood" } }));
    EXPECT_TRUE(WaitUntil([&] { return First(QStringLiteral("after the flood")); }));
    EXPECT_EQ(history.Entries().size(), 1u);
    EXPECT_LT(ResidentBytes() - residentAtStart, 100 * 1000 * 1000);
}

TEST_F(ClipboardReaderTest, AnOwnerThatNeverAnswersNeverHoldsUpACapture)
{
    LineProcess silent;
    ASSERT_TRUE(silent.Start(ClipOwner::HelperPath(QStringLiteral("hostile_clip_owner")), { QStringLiteral("silent") },
                             Environment()));
    ASSERT_TRUE(silent.WaitForLine(QStringLiteral("^ready$")));
    // Over three of its retakes, no capture waits much longer than a show may (the old read took 5 s).
    const int64_t start = Pasteboard::Shared().ChangeCount();
    qint64 longest = 0;
    ASSERT_TRUE(WaitUntil([&] {
        QElapsedTimer capture;
        capture.start();
        history.Capture();
        longest = std::max(longest, capture.elapsed());
        return Pasteboard::Shared().ChangeCount() >= start + 3;
    }, 15s));
    EXPECT_LT(longest, 400);
    EXPECT_TRUE(history.Entries().empty());
    silent.Stop();

    ASSERT_TRUE(owner.Own({ { QStringLiteral("text/plain"), "answered" } }));
    EXPECT_TRUE(WaitUntil([&] { return First(QStringLiteral("answered")); }));
}

}
