#include "ClipOwner.h"
#include "LineProcess.h"
#include "LogLines.h"
#include "ProgramOnDisplay.h"
#include "TempHome.h"
#include "TestImages.h"
#include "WaitUntil.h"
#include "Xclip.h"

#include "Services/ClipboardHistoryService.h"
#include "platform/Pasteboard.h"
#include "platform/x11/X11ClipboardReader.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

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

// The bytes the heap holds for the program now. Unlike the resident size, this does not count what a sanitizer
// keeps back from freed memory.
qint64 LiveHeapBytes()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

// The real history on the real X clipboard, with owners that misbehave.
class ClipboardReaderTest : public TempHomeTest
{
protected:
    ClipboardReaderTest() { history.Start(); }
    ~ClipboardReaderTest() override { history.Dispose(); }

    std::map<std::string, std::string> Environment() const
    {
        return ProgramEnvironment(home, qEnvironmentVariable("DISPLAY"));
    }

    bool First(const QString &text) const
    {
        return !history.Entries().empty() && history.Entries().front()->Text == text;
    }

    ClipboardHistoryService history { Pasteboard::Shared() };
    ClipOwner owner { home.Root() };
};

TEST_F(ClipboardReaderTest, AHugeTextByIncrIsDrainedWithoutKeepingItAndTheNextCopyIsRecorded)
{
    const qint64 residentAtStart = ResidentBytes();
    LineProcess huge;
    ASSERT_TRUE(
        huge.Start(ClipOwner::HelperPath(QStringLiteral("hostile_clip_owner")),
                   { QStringLiteral("incr"), QString::number(100 * 1000 * 1000), QStringLiteral("--default-errors") },
                   Environment()));
    ASSERT_TRUE(huge.WaitForLine(QStringLiteral("^ready$")));

    // Past the bound the reader keeps nothing, but takes every piece, so the owner ends its transfer normally.
    const std::optional<QString> ended = huge.WaitForLine(QStringLiteral("^(stopped|finished) "), 60s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->toStdString(), "finished 100000000");
    EXPECT_TRUE(huge.IsRunning());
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
    ASSERT_TRUE(WaitUntil(
        [&] {
            QElapsedTimer capture;
            capture.start();
            history.Capture();
            longest = std::max(longest, capture.elapsed());
            return Pasteboard::Shared().ChangeCount() >= start + 3;
        },
        15s));
    EXPECT_LT(longest, 400);
    EXPECT_TRUE(history.Entries().empty());
    silent.Stop();

    ASSERT_TRUE(owner.Own({ { QStringLiteral("text/plain"), "answered" } }));
    EXPECT_TRUE(WaitUntil([&] { return First(QStringLiteral("answered")); }));
}

// Every way a read gives a transfer up, each with an owner that keeps Xlib's default error handler, so that one
// write to a window the reader destroyed would end it. Each must live on and finish as if nothing had happened.
TEST_F(ClipboardReaderTest, EveryAbandonedTransferLeavesItsOwnerAlive)
{
    struct Case
    {
        const char *name;
        QStringList arguments;
        // Once the owner prints this, another copy overtakes its transfer; empty: the reader gives it up itself.
        QString overtakeAfter;
        QString ended;
    };
    // Well past the reader's deadline for one answer or piece: the reader gives the transfer up itself.
    const QString late = QString::number((X11ClipboardReader::ConversionDeadline + 200ms).count());
    // Well inside that deadline: the transfer is still running when another copy overtakes it.
    const QString inTime = QString::number((X11ClipboardReader::ConversionDeadline - 200ms).count());
    const Case cases[] = {
        { "past the bound, announced without a size", { "incr", "20000000", "--no-size" }, {}, "finished 20000000" },
        { "a piece after its deadline",
          { "incr", "1000000", "--no-size", "--piece-delay-ms", late },
          {},
          "finished 1000000" },
        { "an INCR answer after its deadline",
          { "incr", "1000000", "--answer-delay-ms", late },
          {},
          "finished 1000000" },
        { "a whole answer after its deadline", { "plain", "1000", "--answer-delay-ms", late }, {}, "answered 1000" },
        { "overtaken in the middle of the transfer",
          { "incr", "1000000", "--no-size", "--piece-delay-ms", inTime },
          "^announced ",
          "finished 1000000" },
        { "overtaken before the owner answered",
          { "plain", "1000", "--answer-delay-ms", inTime },
          "^asked ",
          "answered 1000" },
    };
    int copies = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LineProcess hostile;
        ASSERT_TRUE(hostile.Start(ClipOwner::HelperPath(QStringLiteral("hostile_clip_owner")),
                                  c.arguments + QStringList { QStringLiteral("--default-errors") }, Environment()));
        ASSERT_TRUE(hostile.WaitForLine(QStringLiteral("^ready$")));
        if (!c.overtakeAfter.isEmpty()) {
            ASSERT_TRUE(hostile.WaitForLine(c.overtakeAfter));
            const QString next = QStringLiteral("copy %1").arg(++copies);
            ASSERT_TRUE(owner.Own({ { QStringLiteral("text/plain"), next.toUtf8() } }));
            EXPECT_TRUE(WaitUntil([&] { return First(next); }));
        }
        const std::optional<QString> ended = hostile.WaitForLine(QStringLiteral("^(stopped|finished|answered) "), 30s);
        ASSERT_TRUE(ended);
        EXPECT_EQ(ended->toStdString(), c.ended.toStdString());
        EXPECT_TRUE(hostile.IsRunning());
        // Nothing of the hostile text was recorded.
        for (const auto &entry : history.Entries())
            EXPECT_FALSE(entry->Text.startsWith(QLatin1Char('x')));
        owner.Exit();
    }
}

// An owner taking the clipboard again a thousand times a second: reads are spaced out, never starved.
TEST_F(ClipboardReaderTest, AStormOfOwnerChangesIsStillReadAndACopyAfterItIsRecorded)
{
    LineProcess storm;
    ASSERT_TRUE(storm.Start(ClipOwner::HelperPath(QStringLiteral("hostile_clip_owner")),
                            { QStringLiteral("storm"), QStringLiteral("1000") }, Environment()));
    ASSERT_TRUE(storm.WaitForLine(QStringLiteral("^ready$")));
    EXPECT_TRUE(WaitUntil([&] { return First(QStringLiteral("storm")); }));
    const int64_t during = Pasteboard::Shared().ChangeCount();
    EXPECT_TRUE(WaitUntil([&] { return Pasteboard::Shared().ChangeCount() > during + 100; }));
    storm.Stop();
    ASSERT_TRUE(owner.Own({ { QStringLiteral("text/plain"), "after the storm" } }));
    EXPECT_TRUE(WaitUntil([&] { return First(QStringLiteral("after the storm")); }));
}

// GTK 3 offers text/plain;charset=utf-8 with "\r\n" line ends beside UTF8_STRING with "\n"; a direct paste gets
// the latter, and so must the history.
TEST_F(ClipboardReaderTest, AGtkCopyIsRecordedWithTheLineEndsOfADirectPaste)
{
    LineProcess gtk;
    ASSERT_TRUE(gtk.Start(ClipOwner::HelperPath(QStringLiteral("hostile_clip_owner")), { QStringLiteral("gtk-text") },
                          Environment()));
    ASSERT_TRUE(gtk.WaitForLine(QStringLiteral("^ready$")));
    EXPECT_TRUE(WaitUntil([&] { return First(QStringLiteral("first line\nsecond line")); }))
        << (history.Entries().empty() ? std::string("nothing recorded")
                                      : history.Entries().front()->Text.toStdString());
}

TEST_F(ClipboardReaderTest, AnAnswerThatCannotBeReadIsLoggedForWhatItIs)
{
    LogLines log("tavrenk.clipboard");
    LineProcess withdrawn;
    ASSERT_TRUE(withdrawn.Start(ClipOwner::HelperPath(QStringLiteral("hostile_clip_owner")),
                                { QStringLiteral("withdrawn") }, Environment()));
    ASSERT_TRUE(withdrawn.WaitForLine(QStringLiteral("^ready$")));
    ASSERT_TRUE(WaitUntil([&] { return log.Lines().join(QLatin1Char('\n')).contains(QLatin1String("UTF8_STRING")); }))
        << log.Lines().join(QLatin1Char('\n')).toStdString();
    const QString lines = log.Lines().join(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QLatin1String("could not be read"))) << lines.toStdString();
    EXPECT_FALSE(lines.contains(QLatin1String("larger than"))) << lines.toStdString();
    history.Capture();
    EXPECT_TRUE(history.Entries().empty());
}

// An owner that writes INCR pieces as fast as it can and never waits for the reader to take one, buggy or hostile:
// the reader keeps up with it at a bounded cost, records another owner's copy meanwhile, and gives the window up
// at the cap on a drained transfer.
TEST_F(ClipboardReaderTest, AnOwnerFloodingIncrPiecesIsKeptUpWithAndGivenUpAtTheCap)
{
    // Long enough for the flood to be well under way, short enough for a test.
    constexpr auto Cap = std::chrono::seconds(8);
    // The home's reset restores it.
    X11ClipboardReader::SetAbandonedLifetimeForTesting(Cap);

    const qint64 heapAtStart = LiveHeapBytes();
    qint64 heapPeak = heapAtStart;
    const auto sample = [&] { heapPeak = std::max(heapPeak, LiveHeapBytes()); };
    LineProcess flood;
    ASSERT_TRUE(flood.Start(ClipOwner::HelperPath(QStringLiteral("hostile_clip_owner")),
                            { QStringLiteral("flood"), QStringLiteral("64") }, Environment()));
    ASSERT_TRUE(flood.WaitForLine(QStringLiteral("^flooding$")));

    ASSERT_TRUE(owner.Own({ { QStringLiteral("text/plain"), "during the flood" } }));
    EXPECT_TRUE(WaitUntil([&] {
        sample();
        return First(QStringLiteral("during the flood"));
    }));
    const bool stopped = WaitUntil(
        [&] {
            sample();
            return !flood.LinesAfterCursor().filter(QRegularExpression(QStringLiteral("^stopped "))).isEmpty();
        },
        Cap + 30s);
    EXPECT_TRUE(stopped) << "the flood was never given up";
    // The old reader's queue grew by about 10 MB a second of flood.
    EXPECT_LT(heapPeak - heapAtStart, 32 * 1024 * 1024);

    ASSERT_TRUE(owner.Own({ { QStringLiteral("text/plain"), "after the flood" } }));
    EXPECT_TRUE(WaitUntil([&] { return First(QStringLiteral("after the flood")); }));
}

// Qt stamps a clipboard write with the time of the last event it handled, and the server refuses a change older
// than the current owner's: a copy made by another client that Qt has not seen yet makes the write fail. The
// failed write must stand neither for the clipboard's contents nor for the next copy made inside the program (in
// a text field), which must be recorded.
TEST_F(ClipboardReaderTest, AFailedOwnWriteLeavesTheTrueContentsAndTheNextCopyInTheProgramIsRecorded)
{
    // A copy that Qt sees: from here on it stamps its writes with a time of its own.
    ASSERT_TRUE(owner.Own({ { QStringLiteral("text/plain"), "seen" } }));
    ASSERT_TRUE(WaitUntil([&] { return First(QStringLiteral("seen")); }));
    QProcess other;
    QProcessEnvironment environment;
    for (const auto &[name, value] : Environment())
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    other.setProcessEnvironment(environment);
    other.start(ClipOwner::HelperPath(QStringLiteral("hostile_clip_owner")), { QStringLiteral("gtk-text") });
    // Waited for without handling this process's events, so that Qt does not see the new owner before the write.
    QByteArray said;
    while (!said.contains("ready\n") && other.waitForReadyRead(10000))
        said += other.readAllStandardOutput();
    ASSERT_TRUE(said.contains("ready\n"));

    Pasteboard::Shared().WriteText(QStringLiteral("ours"));
    ASSERT_EQ(Xclip::Paste(), QByteArray("first line\nsecond line")) << "the write was expected to fail";
    EXPECT_TRUE(WaitUntil([&] { return First(QStringLiteral("first line\nsecond line")); }))
        << (history.Entries().empty() ? std::string("nothing recorded")
                                      : history.Entries().front()->Text.toStdString());

    QGuiApplication::clipboard()->setText(QStringLiteral("from a text field"));
    EXPECT_TRUE(WaitUntil([&] { return First(QStringLiteral("from a text field")); }));
    other.kill();
    other.waitForFinished();
}

// GTK encodes a picture only when it is asked for one: a camera's photo takes it seconds. The picture is recorded
// all the same, and a copy made by another owner while it encodes overtakes it at once.
TEST_F(ClipboardReaderTest, APictureEncodedOnlyWhenAskedIsRecordedAndACopyMeanwhileOvertakesIt)
{
    // Well past the time any other answer gets, well inside the time a picture gets.
    const QString encodeMs = QString::number((X11ClipboardReader::ReadDeadline * 3).count());
    const QString file = home.Root() + QStringLiteral("/photo.png");
    {
        QFile png(file);
        ASSERT_TRUE(png.open(QIODevice::WriteOnly));
        png.write(TestImages::Png(TestImages::Filled(64, 48, Qt::darkCyan)));
    }
    const auto startPicture = [&](LineProcess &picture) {
        ASSERT_TRUE(picture.Start(ClipOwner::HelperPath(QStringLiteral("hostile_clip_owner")),
                                  { QStringLiteral("picture"), file, encodeMs }, Environment()));
        ASSERT_TRUE(picture.WaitForLine(QStringLiteral("^ready$")));
    };

    {
        LineProcess picture;
        ASSERT_NO_FATAL_FAILURE(startPicture(picture));
        ASSERT_TRUE(picture.WaitForLine(QStringLiteral("^answered$"), 30s));
        ASSERT_TRUE(WaitUntil(
            [&] { return !history.Entries().empty() && history.Entries().front()->Kind == QStringLiteral("image"); }));
        ASSERT_TRUE(history.WaitForDiskWork(20s));
        EXPECT_EQ(QImage(history.Entries().front()->ImagePath.value_or(QString())).size(), QSize(64, 48));
    }

    LineProcess picture;
    ASSERT_NO_FATAL_FAILURE(startPicture(picture));
    ASSERT_TRUE(picture.WaitForLine(QStringLiteral("^asked$")));
    ASSERT_TRUE(owner.Own({ { QStringLiteral("text/plain"), "while it encodes" } }));
    EXPECT_TRUE(WaitUntil([&] { return First(QStringLiteral("while it encodes")); }));
    EXPECT_TRUE(picture.LinesAfterCursor().isEmpty()) << "recorded only after the picture's answer";
    ASSERT_TRUE(picture.WaitForLine(QStringLiteral("^answered$"), 30s));
    history.Capture();
    EXPECT_TRUE(First(QStringLiteral("while it encodes")));
    EXPECT_EQ(history.Entries().size(), 2u);
}

// A real GTK program copying a camera-sized photo: GTK offers the picture in a dozen forms and encodes it as PNG
// only once the reader asks, which for 4000x3000 pixels of noise takes it seconds.
TEST_F(ClipboardReaderTest, AGtkPhotoIsRecorded)
{
    LineProcess gtk;
    ASSERT_TRUE(gtk.Start(QStringLiteral("/usr/bin/python3"),
                          { QStringLiteral(TAVRENK_SOURCE_DIR "/tests/helpers/gtk_picture_owner.py"),
                            QStringLiteral("4000"), QStringLiteral("3000") },
                          Environment()));
    ASSERT_TRUE(gtk.WaitForLine(QStringLiteral("^ready$"), 30s)) << "python3-gi and GTK 3 are test packages";
    ASSERT_TRUE(WaitUntil(
        [&] { return !history.Entries().empty() && history.Entries().front()->Kind == QStringLiteral("image"); }, 60s));
    ASSERT_TRUE(history.WaitForDiskWork(60s));
    EXPECT_EQ(QImage(history.Entries().front()->ImagePath.value_or(QString())).size(), QSize(4000, 3000));
}

// xclip writes its INCR announcement with no size at all and dies on an X error: the copies of "cmd | xclip".
class XclipTest : public ClipboardReaderTest
{
protected:
    void SetUp() override { ASSERT_TRUE(Xclip::Installed()) << "xclip is one of the test packages"; }

    bool Recorded(const QString &kind, qsizetype textSize = -1) const
    {
        return !history.Entries().empty() && history.Entries().front()->Kind == kind
            && (textSize < 0 || history.Entries().front()->Text.size() == textSize);
    }
};

TEST_F(XclipTest, ATwoMegabyteTextIsRecorded)
{
    Xclip xclip;
    ASSERT_TRUE(xclip.Copy(QByteArray(2000000, 'z')));
    ASSERT_TRUE(WaitUntil([&] { return Recorded(QStringLiteral("text"), 2000000); }, 20s));
    EXPECT_EQ(history.Entries().front()->Text, QString(2000000, QLatin1Char('z')));
    ASSERT_TRUE(xclip.WaitUntilServed(1)) << xclip.Errors().toStdString();
    const std::optional<QByteArray> pasted = Xclip::Paste();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->size(), 2000000);
}

TEST_F(XclipTest, AScreenshotSizedPngIsRecorded)
{
    // Noise does not compress: about 1.5 MB of PNG, as a screenshot piped into xclip is.
    QImage picture(720, 700, QImage::Format_RGB32);
    QRandomGenerator random(28);
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    const QByteArray png = TestImages::Png(picture);
    ASSERT_GT(png.size(), 1400 * 1000);

    Xclip xclip;
    ASSERT_TRUE(xclip.Copy(png, QStringLiteral("image/png")));
    ASSERT_TRUE(WaitUntil([&] { return Recorded(QStringLiteral("image")); }, 20s));
    ASSERT_TRUE(history.WaitForDiskWork(20s));
    QImage cached(history.Entries().front()->ImagePath.value_or(QString()));
    EXPECT_EQ(cached.size(), picture.size());
    ASSERT_TRUE(xclip.WaitUntilServed(1)) << xclip.Errors().toStdString();
    EXPECT_EQ(Xclip::Paste(QStringLiteral("image/png")), png);
}

TEST_F(XclipTest, ATextPastTheBoundIsNotRecordedAndStaysWholeOnTheClipboard)
{
    const int64_t before = Pasteboard::Shared().ChangeCount();
    Xclip xclip;
    ASSERT_TRUE(xclip.Copy(QByteArray(20000000, 'y')));
    // Looked at, and nothing recorded.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const int64_t count = Pasteboard::Shared().ChangeCount();
            return count > before && Pasteboard::Shared().ContentsOf(count, 0ms) != nullptr;
        },
        20s));
    history.Capture();
    EXPECT_TRUE(history.Entries().empty());
    // The reader gave the copy up but took the rest of it, so xclip finished that transfer and serves the next.
    ASSERT_TRUE(xclip.WaitUntilServed(1)) << xclip.Errors().toStdString();
    const std::optional<QByteArray> pasted = Xclip::Paste();
    ASSERT_TRUE(pasted) << xclip.Errors().toStdString();
    EXPECT_EQ(pasted->size(), 20000000);
    EXPECT_EQ(pasted->count('y'), 20000000);
    EXPECT_TRUE(xclip.IsRunning()) << xclip.Errors().toStdString();
    EXPECT_FALSE(xclip.Errors().contains(QLatin1String("X Error")));
}

TEST_F(XclipTest, ALargeCopyOvertakenByASmallOneLeavesBothAlive)
{
    const int64_t before = Pasteboard::Shared().ChangeCount();
    Xclip large;
    ASSERT_TRUE(large.Copy(QByteArray(5 * 1000 * 1000, 'l')));
    ASSERT_TRUE(WaitUntil([&] { return Pasteboard::Shared().ChangeCount() > before; }));
    Xclip small;
    ASSERT_TRUE(small.Copy("small"));
    ASSERT_TRUE(WaitUntil([&] { return First(QStringLiteral("small")); }, 20s));
    // The large copy's xclip lost the clipboard and ends by itself, never by an X error.
    ASSERT_TRUE(large.WaitForExit(20000));
    EXPECT_TRUE(large.ExitedCleanly()) << large.Errors().toStdString();
    EXPECT_FALSE(large.Errors().contains(QLatin1String("X Error"))) << large.Errors().toStdString();
    EXPECT_TRUE(small.IsRunning()) << small.Errors().toStdString();
    EXPECT_EQ(Xclip::Paste(), QByteArray("small"));
}

// The reader is still busy with an owner offering thousands of targets when that owner goes and xclip copies: a
// request meant for the gone owner's change must not reach xclip, which would drop the read of its own change
// while it serves that request.
TEST_F(XclipTest, ACopyRightAfterALongReadIsRecorded)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        LineProcess busy;
        ASSERT_TRUE(busy.Start(ClipOwner::HelperPath(QStringLiteral("hostile_clip_owner")),
                               { QStringLiteral("fresh-targets"), QStringLiteral("10000"), QStringLiteral("100") },
                               Environment()));
        ASSERT_TRUE(busy.WaitForLine(QStringLiteral("^changes 10$")));
        busy.Stop();
        Xclip xclip;
        const QByteArray text(2000000, char('a' + round));
        ASSERT_TRUE(xclip.Copy(text));
        EXPECT_TRUE(WaitUntil(
            [&] {
                return Recorded(QStringLiteral("text"), text.size())
                    && history.Entries().front()->Text.startsWith(QLatin1Char('a' + round));
            },
            20s));
    }
}
}
