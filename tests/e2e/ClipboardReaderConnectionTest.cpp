#include "ClipOwner.h"
#include "LineProcess.h"
#include "ProgramOnDisplay.h"
#include "TempHome.h"
#include "WaitUntil.h"
#include "XvfbServer.h"

#include "platform/x11/X11ClipboardReader.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The reader on a private server of its own, in the middle of a read that an owner never answers.
class ClipboardReaderConnectionTest : public TempHomeTest
{
protected:
    ClipboardReaderConnectionTest()
        : m_display(qgetenv("DISPLAY"))
    {
    }
    ~ClipboardReaderConnectionTest() override { qputenv("DISPLAY", m_display); }

    // Starts the server, the reader on it, and a silent owner whose change the reader is then reading.
    void StartReadingASilentOwner()
    {
        server = std::make_unique<XvfbServer>(640, 480);
        ASSERT_TRUE(server->IsRunning()) << server->Error().toStdString();
        qputenv("DISPLAY", server->Display().toLocal8Bit());
        reader = std::make_unique<X11ClipboardReader>(X11ClipboardReader::Connection::Display);
        ASSERT_TRUE(reader->IsReading());
        reader->SetConnectionLostHandler([this] { lost.fetch_add(1); });
        const auto environment = ProgramEnvironment(home, server->Display());
        ASSERT_TRUE(silent.Start(ClipOwner::HelperPath(QStringLiteral("hostile_clip_owner")),
                                 { QStringLiteral("silent") }, environment));
        ASSERT_TRUE(silent.WaitForLine(QStringLiteral("^ready$")));
        ASSERT_TRUE(WaitUntil([&] { return reader->ChangeCount() >= 1; }));
    }

    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<X11ClipboardReader> reader;
    LineProcess silent;
    std::atomic<int> lost { 0 };

private:
    QByteArray m_display;
};

TEST_F(ClipboardReaderConnectionTest, TheDisplayGoingAwayEndsTheReaderQuietlyAndTellsOnce)
{
    StartReadingASilentOwner();
    silent.Stop();
    server.reset();
    ASSERT_TRUE(WaitUntil([&] { return lost.load() == 1; }, 5s));
    EXPECT_FALSE(reader->IsReading());
    // Nothing will read the current change any more: it reads as empty, at once.
    QElapsedTimer asked;
    asked.start();
    const auto snapshot = reader->Snapshot(reader->ChangeCount(), 5s);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_TRUE(snapshot->Types.isEmpty());
    EXPECT_LT(asked.elapsed(), 1000);
    reader.reset();
    EXPECT_EQ(lost.load(), 1);
}

TEST_F(ClipboardReaderConnectionTest, StoppingDuringAReadJoinsTheThreadWithoutWaitingForTheOwner)
{
    StartReadingASilentOwner();
    QElapsedTimer stopping;
    stopping.start();
    reader.reset();
    EXPECT_LT(stopping.elapsed(), int64_t(X11ClipboardReader::ConversionDeadline.count()));
    EXPECT_EQ(lost.load(), 0);
}

// The program whose reader is draining a flood of INCR pieces from an owner that never waits for them to be taken
// still ends in order on SIGTERM.
class ClipboardFloodProgramTest : public ProgramOnDisplayTest
{
protected:
    ClipboardFloodProgramTest()
        : ProgramOnDisplayTest(Desktop { QSize(640, 480) })
    {
    }
};

TEST_F(ClipboardFloodProgramTest, EndsInOrderOnATerminationSignalDuringTheFlood)
{
    ASSERT_TRUE(StartReady());

    LineProcess flood;
    ASSERT_TRUE(flood.Start(ClipOwner::HelperPath(QStringLiteral("hostile_clip_owner")),
                            { QStringLiteral("flood"), QStringLiteral("64") }, environment));
    ASSERT_TRUE(flood.WaitForLine(QStringLiteral("^flooding$"), 30s));
    app.Signal(SIGTERM);
    const auto status = app.WaitForExit();
    ASSERT_TRUE(status.has_value()) << "still running during the flood";
    EXPECT_TRUE(app.ExitedNormally());
    EXPECT_EQ(*status, 0) << app.Output().constData();
}

}
