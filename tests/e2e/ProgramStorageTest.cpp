// The real program and its files: what it leaves behind at the end, what it finds at the start, and saving on a
// disk that is full or refuses a file.
#include "ClipOwner.h"
#include "LineProcess.h"
#include "PanelWindows.h"
#include "ProgramOnDisplay.h"
#include "SavedFiles.h"
#include "SmallDisk.h"
#include "TestImages.h"
#include "WaitUntil.h"
#include "XTestDriver.h"

#include "Services/TavrenkJsonContext.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// What neither a sanitizer nor Qt's own warnings may say at the end of a run.
void ExpectNoComplaint(const QByteArray &output)
{
    for (const char *bad : { "runtime error", "Sanitizer", "QObject", "QBasicTimer", "terminate called" })
        EXPECT_FALSE(output.contains(bad)) << bad << "\n" << output.constData();
}

// The program on a display of its own, the welcome seen.
class ProgramStorageTest : public ProgramOnDisplayTest
{
protected:
    ProgramStorageTest()
        : ProgramOnDisplayTest({ .Screen = QSize(1280, 800), .WelcomeSeen = true })
    {
    }

    QString Root() const { return home.Data() + QStringLiteral("/Tavrenk"); }
    QString HistoryFile() const { return Root() + QStringLiteral("/clipboard.json"); }

    // Started, and one copy ("alpha", owned by `owner`) saved.
    void StartWithASavedCopy(LineProcess &owner)
    {
        ASSERT_TRUE(StartReady());
        ASSERT_TRUE(CopyText(owner, QStringLiteral("alpha")));
        ASSERT_TRUE(WaitUntil([&] { return SavedFiles::HistoryTexts(HistoryFile()) == QStringList { "alpha" }; }, 30s))
            << app.Output().constData();
    }

    // Another client owns the clipboard with `bytes` as `mime`.
    bool Copy(LineProcess &owner, const QString &mime, const QByteArray &bytes)
    {
        const QString file = home.Root() + QStringLiteral("/copy-%1").arg(++m_copies);
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return false;
        out.close();
        return owner.Start(ClipOwner::HelperPath(QStringLiteral("clip_owner")), { QStringLiteral("own"), mime, file },
                           environment)
            && owner.WaitForLine(QStringLiteral("^ready")).has_value();
    }
    bool CopyText(LineProcess &owner, const QString &text)
    {
        return Copy(owner, QStringLiteral("text/plain;charset=utf-8"), text.toUtf8());
    }

private:
    int m_copies = 0;
};

class ProgramEndingTest : public ProgramStorageTest, public ::testing::WithParamInterface<bool>
{
};

// The end by SIGTERM destroys the panel, shown or not, with every window; the sanitizer build runs this too.
TEST_P(ProgramEndingTest, ATerminationSignalEndsWithStatusZeroAndNoComplaint)
{
    ASSERT_TRUE(StartReady());
    if (GetParam()) {
        Display *display = XOpenDisplay(xvfb.Display().toLocal8Bit().constData());
        ASSERT_NE(display, nullptr);
        XTestDriver hand(xvfb.Display());
        hand.MoveTo(400, 300);
        hand.Button(3, true);
        const long pid = static_cast<long>(app.Pid());
        EXPECT_TRUE(WaitUntil(
            [&] {
                PanelWindows::GoneWindowsIgnored ignored;
                return PanelWindows::Frame(display, pid).has_value();
            },
            5s))
            << app.Output().constData();
        hand.Button(3, false);
        XCloseDisplay(display);
    }
    app.Signal(SIGTERM);
    const auto status = app.WaitForExit(10s);
    ASSERT_TRUE(status.has_value()) << app.Output().constData();
    EXPECT_TRUE(app.ExitedNormally());
    EXPECT_EQ(*status, 0) << app.Output().constData();
    ExpectNoComplaint(app.Output());
}

INSTANTIATE_TEST_SUITE_P(Panel, ProgramEndingTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Shown" : "NeverShown"; });

// A file last changed an hour ago.
void MakeOld(const QString &path)
{
    ASSERT_TRUE(SavedFiles::Write(path, "[\n  {"));
    const timespec anHourAgo { ::time(nullptr) - 3600, 0 };
    const timespec times[2] = { anHourAgo, anHourAgo };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// A save cut short by a kill leaves its temporary file; the next start removes those of its own files, and only
// those.
TEST_F(ProgramStorageTest, TemporaryFilesLeftByAnEarlierRunGoAtTheStartAndOnlyOurs)
{
    const QString config = home.Config() + QStringLiteral("/Tavrenk");
    const QString autostart = home.Config() + QStringLiteral("/autostart");
    const QStringList ours { Root() + QStringLiteral("/clipboard.json.tmp-Ab12Cd"),
                             Root() + QStringLiteral("/snippets.json.tmp-000000"),
                             Root() + QStringLiteral("/images/0123456789abcdef0123456789abcdef.png.tmp-zZ9yY8"),
                             Root() + QStringLiteral("/favicons/example.com@3.png.tmp-Qq1Ww2"),
                             config + QStringLiteral("/com.morsquel.Tavrenk.plist.tmp-xxYY11"),
                             autostart + QStringLiteral("/tavrenk.desktop.tmp-a1b2c3") };
    // Other programs save the same way, into the same folders (the data folder may be a synced one).
    const QStringList others { Root() + QStringLiteral("/clipboard.json.tmp-short"),
                               Root() + QStringLiteral("/notes.txt"),
                               Root() + QStringLiteral("/mynotes.txt.tmp-abc123"),
                               Root() + QStringLiteral("/images/holiday.jpg.tmp-zz99ZZ"),
                               Root() + QStringLiteral("/favicons/example.com.png.tmp-Qq1Ww2"),
                               config + QStringLiteral("/other.plist.tmp-AAAAAA"),
                               autostart + QStringLiteral("/editor.desktop.tmp-a1b2c3"),
                               home.Home() + QStringLiteral("/clipboard.json.tmp-Ab12Cd") };
    for (const QString &path : ours + others)
        MakeOld(path);

    ASSERT_TRUE(StartReady());
    for (const QString &path : ours)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString &path : others)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    app.Signal(SIGTERM);
    EXPECT_EQ(app.WaitForExit(10s), 0) << app.Output().constData();
}

// At every start the program records what the clipboard holds; restarts while another program keeps owning the
// newest copy list it once, whether that record or the saved history reaches the list first.
TEST_F(ProgramStorageTest, RestartsWhileAProgramOwnsTheClipboardListItsCopyOnce)
{
    std::vector<std::unique_ptr<LineProcess>> owners;
    owners.push_back(std::make_unique<LineProcess>());
    StartWithASavedCopy(*owners.back());
    if (HasFatalFailure())
        return;
    QStringList expected { "alpha" };
    AppProcess *running = &app;
    std::optional<AppProcess> restarted;
    constexpr int Restarts = 3;
    for (int start = 1; start <= Restarts; ++start) {
        SCOPED_TRACE(start);
        running->Signal(SIGTERM);
        ASSERT_EQ(running->WaitForExit(10s), 0) << running->Output().constData();
        running = &restarted.emplace();
        ASSERT_TRUE(StartReady(*running));
        // A copy after the start shows the list once the start's own record is in.
        const QString marker = QStringLiteral("copied after start %1").arg(start);
        owners.push_back(std::make_unique<LineProcess>());
        ASSERT_TRUE(CopyText(*owners.back(), marker));
        expected.prepend(marker);
        EXPECT_TRUE(WaitUntil([&] { return SavedFiles::HistoryTexts(HistoryFile()).startsWith(marker); }, 30s))
            << running->Output().constData();
        EXPECT_EQ(SavedFiles::HistoryTexts(HistoryFile()).join(QLatin1Char('|')).toStdString(),
                  expected.join(QLatin1Char('|')).toStdString());
    }
    running->Signal(SIGTERM);
    EXPECT_EQ(running->WaitForExit(10s), 0) << running->Output().constData();
}

// The save the program makes as its display goes fails too; its own warnings still reach the log while Qt's
// complaints about the lost connection do not.
TEST_F(ProgramStorageTest, ASaveThatFailsAsTheDisplayGoesIsStillReported)
{
    LineProcess alpha;
    StartWithASavedCopy(alpha);
    if (HasFatalFailure())
        return;
    // A folder where the history file was: the file can no longer be replaced.
    ASSERT_TRUE(QFile::remove(HistoryFile()));
    ASSERT_TRUE(QDir().mkpath(HistoryFile() + QStringLiteral("/in-the-way")));
    LineProcess beta;
    ASSERT_TRUE(CopyText(beta, QStringLiteral("beta")));
    ASSERT_TRUE(WaitUntil([&] { return app.Output().contains("clipboard.json (cannot replace the file"); }, 30s))
        << app.Output().constData();

    xvfb.Stop();
    app.ExpectDisplayLossEnding();
    const QByteArray output = app.Output();
    EXPECT_EQ(output.count("Cannot save " + QFile::encodeName(HistoryFile())), 1) << output.constData();
    // When the loss is met inside one of Qt's own messages, Qt prints the lines logged meanwhile without their
    // category.
    EXPECT_EQ(output.count("Quitting with changes that could not be saved: " + QFile::encodeName(HistoryFile())), 1)
        << output.constData();
}

// The data folder on a small file system of its own that fills up while the program runs. Runs where the test
// may mount one in a mount namespace of its own (root), so the file system goes with the test however it ends.
class FullDiskProgramTest : public ProgramStorageTest
{
protected:
    void SetUp() override
    {
        if (!SmallDisk::Possible())
            GTEST_SKIP() << SmallDisk::WhyNot;
        ASSERT_TRUE(disk.MountOver(home.Data(), 2048));
        ProgramStorageTest::SetUp();
    }

    SmallDisk disk;
};

TEST_F(FullDiskProgramTest, CopiesMadeWhileTheDiskIsFullAreToldOnceAndSavedAtQuitOnceThereIsRoom)
{
    LineProcess alpha;
    StartWithASavedCopy(alpha);
    if (HasFatalFailure())
        return;

    disk.FillAllBut(0);
    // Each copy is taken in before the next replaces it: the failure it meets is in the log.
    const QByteArray historyFailed
        = "Cannot save " + QFile::encodeName(HistoryFile()) + " (cannot write: No space left on device)";
    const QByteArray picturesFailed
        = "Cannot save " + QFile::encodeName(Root()) + "/images (cannot write: No space left on device)";
    LineProcess beta, picture;
    ASSERT_TRUE(CopyText(beta, QStringLiteral("beta")));
    ASSERT_TRUE(WaitUntil([&] { return app.Output().contains(historyFailed); }, 30s)) << app.Output().constData();
    ASSERT_TRUE(
        Copy(picture, QStringLiteral("image/png"), TestImages::Png(TestImages::Filled(40, 30, QColor(200, 40, 90)))));
    ASSERT_TRUE(WaitUntil([&] { return app.Output().contains(picturesFailed); }, 30s)) << app.Output().constData();
    EXPECT_EQ(SavedFiles::HistoryTexts(HistoryFile()), QStringList { "alpha" });

    // Room again; the quit saves everything, the picture first.
    ASSERT_TRUE(disk.Empty());
    app.Signal(SIGTERM);
    EXPECT_EQ(app.WaitForExit(10s), 0) << app.Output().constData();
    const QByteArray output = app.Output();
    EXPECT_EQ(output.count(historyFailed), 1) << output.constData();
    EXPECT_EQ(output.count(picturesFailed), 1) << output.constData();
    EXPECT_FALSE(output.contains("Quitting with changes that could not be saved")) << output.constData();
    EXPECT_EQ(SavedFiles::HistoryTexts(HistoryFile()), (QStringList { "Image", "beta", "alpha" }))
        << output.constData();
    const QStringList pictures = QDir(Root() + QStringLiteral("/images")).entryList(QDir::Files);
    ASSERT_EQ(pictures.size(), 1) << pictures.join(' ').toStdString();
    EXPECT_TRUE(pictures[0].endsWith(QStringLiteral(".png")));
}

}
