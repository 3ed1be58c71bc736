// A full disk under the program's folders, stood in for by failing every write under them with ENOSPC once the
// temporary file is made, as the kernel does: each failure is told once, nothing is lost while saving can still
// succeed, and no entry names a picture that is not on disk.
#include "FakeNotifications.h"
#include "FakePasteboard.h"
#include "LogLines.h"
#include "SavedFiles.h"
#include "TempHome.h"
#include "TestImages.h"
#include "WaitUntil.h"

#include "Services/ClipboardHistoryService.h"
#include "Services/Settings.h"
#include "Services/SnippetStore.h"
#include "Services/StorageFailures.h"
#include "Services/TavrenkJsonContext.h"
#include "platform/AtomicFile.h"
#include "platform/UserDefaults.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace {

// Holds a write on the disk worker, as a process killed in the middle of it would leave it, until the test opens
// the gate (at most 10 s).
void HoldUntil(const std::atomic<bool> &open)
{
    // How often the held write looks at the gate.
    constexpr std::chrono::milliseconds GateCheck { 1 };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!open.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(GateCheck);
}

class FullDiskTest : public TempHomeTest
{
protected:
    FullDiskTest()
    {
        AtomicFile::SetWriteFailureForTesting([this](const QString &path) {
            return full.load() && (path.startsWith(home.Data()) || path.startsWith(home.Config())) ? ENOSPC : 0;
        });
    }

    QString Root() const { return home.Data() + QStringLiteral("/Tavrenk"); }
    QString HistoryFile() const { return Root() + QStringLiteral("/clipboard.json"); }

    void Copy(const QString &text)
    {
        pasteboard.OfferText(text);
        history.Capture();
    }
    void CopyPicture()
    {
        pasteboard.Offer({ { Pasteboard::PngType, TestImages::Png(TestImages::Filled(4, 3, QColor(20, 120, 220))) } });
        history.Capture();
    }
    void Settle() { ASSERT_TRUE(history.WaitForDiskWork(std::chrono::seconds(10))); }

    // Every picture entry's file is on disk.
    ::testing::AssertionResult NoEntryNamesAMissingPicture(const ClipboardEntryList &entries)
    {
        for (const auto &entry : entries) {
            if (entry->ImagePath && !QFileInfo(*entry->ImagePath).isFile())
                return ::testing::AssertionFailure() << entry->ImagePath->toStdString() << " is not there";
        }
        return ::testing::AssertionSuccess();
    }

    int NotificationsSent() const
    {
        return int(notifications.Calls.filter(QStringLiteral("Add TavrenkStorage")).size());
    }

    std::atomic<bool> full { false };
    FakeNotifications notifications;
    FakePasteboard pasteboard;
    ClipboardHistoryService history { pasteboard };
};

TEST_F(FullDiskTest, TheHistoryIsToldOnceAndSavedWhenSpaceReturns)
{
    Copy(QStringLiteral("before"));
    Settle();
    const QByteArray before = SavedFiles::Bytes(HistoryFile());

    LogLines log("tavrenk.storage");
    full = true;
    Copy(QStringLiteral("one"));
    CopyPicture();
    Copy(QStringLiteral("two"));
    Settle();
    Copy(QStringLiteral("three"));
    Settle();
    // The file on disk stays whole; each cause is logged once, the user told once.
    EXPECT_EQ(SavedFiles::Bytes(HistoryFile()), before);
    EXPECT_EQ(log.Count(QStringLiteral("clipboard.json (cannot write: No space left on device)")), 1)
        << log.Lines().join('\n').toStdString();
    EXPECT_EQ(log.Count(QStringLiteral("/images (cannot write: No space left on device)")), 1)
        << log.Lines().join('\n').toStdString();
    EXPECT_TRUE(WaitUntil([&] { return NotificationsSent() == 1; }));
    EXPECT_EQ(notifications.Pending.at(StorageFailures::NotificationIdentifier).Body,
              QStringLiteral("Tavrenk cannot save to the folder %1 (cannot write: No space left on device). It keeps "
                             "your changes and saves them as soon as it can; quitting Tavrenk before then loses them.")
                  .arg(Root()));
    ASSERT_EQ(history.Entries().size(), 5u);

    // Space returns; the next change saves everything, the picture first.
    full = false;
    Copy(QStringLiteral("four"));
    Settle();
    EXPECT_EQ(SavedFiles::HistoryTexts(HistoryFile()),
              (QStringList { "four", "three", "two", "Image", "one", "before" }));
    EXPECT_TRUE(NoEntryNamesAMissingPicture(history.Entries()));
    EXPECT_EQ(log.Lines().filter(QRegularExpression(QStringLiteral("^Saved .* again$"))).size(), 2)
        << log.Lines().join('\n').toStdString();
    EXPECT_TRUE(StorageFailures::Unsaved().isEmpty());
    EXPECT_EQ(NotificationsSent(), 1);
}

TEST_F(FullDiskTest, WhatWasCopiedMeanwhileIsSavedAtQuitOnceSpaceReturnsAndTheFileNeverNamesAMissingPicture)
{
    full = true;
    Copy(QStringLiteral("one"));
    CopyPicture();
    Settle();
    // Still full: a quit could not save, and says what it leaves.
    EXPECT_FALSE(history.FinishBeforeQuit(std::chrono::seconds(10)));
    EXPECT_EQ(StorageFailures::Unsaved().size(), 2) << StorageFailures::Unsaved().join('\n').toStdString();
    {
        LogLines log("tavrenk.storage");
        StorageFailures::LogUnsavedAtQuit();
        EXPECT_EQ(log.Count(QStringLiteral("Quitting with changes that could not be saved")), 2);
    }

    // A picture whose file could not be written is not named in a file that is written meanwhile.
    AtomicFile::SetWriteFailureForTesting(
        [this](const QString &path) { return path.startsWith(Root() + QStringLiteral("/images/")) ? ENOSPC : 0; });
    Copy(QStringLiteral("two"));
    Settle();
    EXPECT_EQ(SavedFiles::HistoryTexts(HistoryFile()), (QStringList { "two", "one" }));

    // Space returns before the quit: nothing is lost.
    AtomicFile::SetWriteFailureForTesting({});
    history.Dispose();
    EXPECT_TRUE(history.FinishBeforeQuit(std::chrono::seconds(10)));
    EXPECT_EQ(SavedFiles::HistoryTexts(HistoryFile()), (QStringList { "two", "Image", "one" }));

    FakePasteboard later;
    ClipboardHistoryService next(later);
    next.Start();
    next.Dispose();
    ASSERT_TRUE(next.FinishBeforeQuit(std::chrono::seconds(10)));
    ASSERT_EQ(next.Entries().size(), 3u);
    EXPECT_TRUE(NoEntryNamesAMissingPicture(next.Entries()));
}

TEST_F(FullDiskTest, ASaveQueuedBeforeAPicturesWriteNeverNamesThatPicture)
{
    Copy(QStringLiteral("before"));
    Settle();
    // The first picture's write holds the disk worker, so the saves of the copies after it wait in its queue
    // while a second picture is copied; that picture's write is held in turn, and the file is read meanwhile.
    std::atomic<bool> releaseFirst { false };
    std::atomic<bool> secondHeld { false };
    std::atomic<bool> releaseSecond { false };
    std::atomic<int> pictures { 0 };
    AtomicFile::SetWriteFailureForTesting([&](const QString &path) {
        if (!path.startsWith(Root() + QStringLiteral("/images/")))
            return 0;
        if (++pictures == 1) {
            HoldUntil(releaseFirst);
        } else {
            secondHeld = true;
            HoldUntil(releaseSecond);
        }
        return 0;
    });
    CopyPicture();
    Copy(QStringLiteral("text"));
    CopyPicture();
    releaseFirst = true;
    EXPECT_TRUE(WaitUntil([&] { return secondHeld.load(); }));
    const auto written
        = TavrenkJsonContext::Default().ListClipboardEntry.Decode(SavedFiles::Bytes(HistoryFile())).Entries;
    EXPECT_TRUE(NoEntryNamesAMissingPicture(written));
    releaseSecond = true;
    Settle();
    AtomicFile::SetWriteFailureForTesting({});
    EXPECT_EQ(SavedFiles::HistoryTexts(HistoryFile()), (QStringList { "Image", "text", "Image", "before" }));
    EXPECT_TRUE(NoEntryNamesAMissingPicture(history.Entries()));
}

// A picture whose entry leaves the history (trimmed, removed, cleared) is deleted only once a saved list no longer
// names it: a kill while that save is written, or a save that fails, leaves a file whose every picture is there.
TEST_F(FullDiskTest, APictureIsDeletedOnlyOnceASavedListNoLongerNamesIt)
{
    enum class HistoryWrite { Lands, Held, Fails };
    std::atomic<HistoryWrite> mode { HistoryWrite::Lands };
    std::atomic<bool> held { false };
    std::atomic<bool> release { false };
    AtomicFile::SetWriteFailureForTesting([&](const QString &path) {
        if (path != HistoryFile())
            return 0;
        if (mode == HistoryWrite::Fails)
            return ENOSPC;
        if (mode == HistoryWrite::Held) {
            held = true;
            HoldUntil(release);
        }
        return 0;
    });
    const auto onDisk = [&] {
        return TavrenkJsonContext::Default().ListClipboardEntry.Decode(SavedFiles::Bytes(HistoryFile())).Entries;
    };
    const auto cachedPictures
        = [&] { return QDir(Root() + QStringLiteral("/images")).entryList(QDir::Files | QDir::System); };
    Settings::SetClipboardMaxItems(3);
    for (int i = 0; i < 3; ++i)
        CopyPicture();
    Settle();
    ASSERT_EQ(onDisk().size(), 3u);
    const QString oldest = *history.Entries()[2]->ImagePath;

    // The copy that trims the oldest picture; its save is caught with its temporary file made.
    mode = HistoryWrite::Held;
    Copy(QStringLiteral("trims"));
    ASSERT_TRUE(WaitUntil([&] { return held.load(); }));
    EXPECT_TRUE(QFileInfo(oldest).isFile()) << "the file on disk still names it";
    EXPECT_TRUE(NoEntryNamesAMissingPicture(onDisk()));
    release = true;
    Settle();
    EXPECT_EQ(SavedFiles::HistoryTexts(HistoryFile()), (QStringList { "trims", "Image", "Image" }));
    EXPECT_FALSE(QFileInfo::exists(oldest)) << "the save that no longer names it has landed";
    EXPECT_EQ(cachedPictures().size(), 2);

    // Saves that fail: trimmed, removed and cleared pictures all stay while the file names them.
    mode = HistoryWrite::Fails;
    Copy(QStringLiteral("trims again"));
    ASSERT_EQ(history.Entries()[2]->Kind, QStringLiteral("image"));
    history.Remove(history.Entries()[2]);
    Settle();
    EXPECT_EQ(cachedPictures().size(), 2);
    EXPECT_TRUE(NoEntryNamesAMissingPicture(onDisk()));
    history.Clear();
    Settle();
    EXPECT_EQ(cachedPictures().size(), 2);
    EXPECT_TRUE(NoEntryNamesAMissingPicture(onDisk()));

    // The next save that lands names none of them: none is left behind.
    mode = HistoryWrite::Lands;
    Copy(QStringLiteral("space again"));
    Settle();
    EXPECT_EQ(SavedFiles::HistoryTexts(HistoryFile()), QStringList { "space again" });
    EXPECT_TRUE(cachedPictures().isEmpty()) << cachedPictures().join(QLatin1Char(' ')).toStdString();
}

TEST_F(FullDiskTest, APictureThatCannotBeDecodedLeavesNoEntry)
{
    Copy(QStringLiteral("text"));
    pasteboard.Offer({ { Pasteboard::PngType, QByteArray("\x89PNG but nothing after") } });
    history.Capture();
    Settle();
    // The save queued with the capture ran before the entry could leave: it names no picture all the same.
    EXPECT_EQ(history.Entries().size(), 2u);
    EXPECT_EQ(SavedFiles::HistoryTexts(HistoryFile()), QStringList { "text" });
    EXPECT_TRUE(WaitUntil([&] { return history.Entries().size() == 1; }));
    Settle();
    EXPECT_EQ(SavedFiles::HistoryTexts(HistoryFile()), QStringList { "text" });
}

TEST_F(FullDiskTest, PreferencesAndListsAreToldOnceAndSavedAtQuit)
{
    LogLines log("tavrenk.storage");
    full = true;
    Settings::SetIgnoredUpdateVersion(QStringLiteral("1.0"));
    Settings::SetIgnoredUpdateVersion(QStringLiteral("2.0"));
    auto snippets = SnippetStore::Load();
    snippets->push_back(std::make_shared<Snippet>(Snippet { QStringLiteral("n"), QStringLiteral("t") }));
    SnippetStore::Save(snippets);
    SnippetStore::Save(snippets);
    const QString preferences = UserDefaults::Standard().FilePath();
    EXPECT_EQ(log.Count(QStringLiteral("com.morsquel.Tavrenk.plist (cannot write")), 1)
        << log.Lines().join('\n').toStdString();
    EXPECT_EQ(log.Count(QStringLiteral("snippets.json (cannot write")), 1) << log.Lines().join('\n').toStdString();
    // One notification for each folder: the preferences' and the lists'.
    EXPECT_TRUE(WaitUntil([&] { return NotificationsSent() == 2; }));
    EXPECT_FALSE(QFileInfo::exists(preferences));

    full = false;
    Settings::SaveIfUnsaved();
    SnippetStore::SaveIfUnsaved();
    EXPECT_TRUE(StorageFailures::Unsaved().isEmpty()) << StorageFailures::Unsaved().join('\n').toStdString();
    UserDefaults::ResetStandardForTesting();
    EXPECT_EQ(Settings::IgnoredUpdateVersion(), QStringLiteral("2.0"));
    SnippetStore::ResetForTesting();
    ASSERT_EQ(SnippetStore::Load()->size(), 1u);
    EXPECT_EQ(NotificationsSent(), 2);
}

TEST_F(FullDiskTest, PreferencesWhoseFolderCannotBeMadeSayWhyWithoutPointingBelow)
{
    // A file where the preferences folder should be.
    const QString preferences = UserDefaults::Standard().FilePath();
    const QString folder = QFileInfo(preferences).absolutePath();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    LogLines log("tavrenk.storage");
    Settings::SetIgnoredUpdateVersion(QStringLiteral("1.0"));
    EXPECT_EQ(StorageFailures::Unsaved().join('\n'), preferences + QStringLiteral(" (cannot create the folder)"));
    EXPECT_EQ(log.Count(QStringLiteral("plist (cannot create the folder)")), 1) << log.Lines().join('\n').toStdString();
    EXPECT_TRUE(WaitUntil([&] { return NotificationsSent() == 1; }));
    EXPECT_EQ(notifications.Pending.at(StorageFailures::NotificationIdentifier).Body,
              QStringLiteral("Tavrenk cannot save to the folder %1 (cannot create the folder). It keeps your changes "
                             "and saves them as soon as it can; quitting Tavrenk before then loses them.")
                  .arg(folder));
}

}
