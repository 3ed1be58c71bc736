/*
 * Runs the real clipboard history against the live X clipboard, with a ClipOwner taking the
 * clipboard, and checks what ends up in clipboard.json under the temporary data folder. The
 * fixture starts the history in its constructor and disposes of it in its destructor, so each test
 * gets its own running service. Saved decodes that file, and SavedFirst compares its newest entry.
 * SeeChange waits until the pasteboard's change count passes a given value, then forces a capture
 * and waits for disk work. NowhereStored scans every file under the storage folder for a byte
 * string.
 */
#include "ClipOwner.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/ClipboardHistoryService.h"
#include "Services/PasteService.h"
#include "Services/TavrenkJsonContext.h"
#include "platform/Pasteboard.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The real history on the real X clipboard, storing into the temporary home.
class ClipboardCaptureTest : public TempHomeTest
{
protected:
    ClipboardCaptureTest() { history.Start(); }
    ~ClipboardCaptureTest() override { history.Dispose(); }

    QString Root() const { return home.Data() + QStringLiteral("/Tavrenk"); }

    // The saved history, newest first.
    ClipboardEntryList Saved() const
    {
        QFile file(Root() + QStringLiteral("/clipboard.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return TavrenkJsonContext::Default().ListClipboardEntry.Decode(file.readAll()).Entries;
    }

    bool SavedFirst(const QString &kind, const QString &text) const
    {
        const ClipboardEntryList saved = Saved();
        return !saved.empty() && saved.front()->Kind == kind && saved.front()->Text == text;
    }

    // Waits until the pasteboard has moved past `count` and the history has looked at it.
    void SeeChange(int64_t count)
    {
        ASSERT_TRUE(WaitUntil([&] { return Pasteboard::Shared().ChangeCount() > count; }));
        // The capture is forced and the disk work awaited, so callers can inspect the files as
        // soon as this returns.
        history.Capture();
        ASSERT_TRUE(history.WaitForDiskWork(std::chrono::seconds(10)));
    }

    // True when no file below the storage folder holds the bytes.
    bool NowhereStored(const QByteArray &bytes) const
    {
        // Hidden files and subfolders are included, so temporary and cache files are searched too.
        QDirIterator it(Root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            // A file that cannot be opened counts as not holding the bytes.
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes))
                return false;
        }
        return true;
    }

    ClipboardHistoryService history { Pasteboard::Shared() };
    ClipOwner owner { home.Root() };
};

TEST_F(ClipboardCaptureTest, ACopiedTextIsSavedFirst)
{
    ASSERT_TRUE(owner.Own({ { QStringLiteral("text/plain"), "first copy" } }));
    ASSERT_TRUE(WaitUntil([&] { return SavedFirst(QStringLiteral("text"), QStringLiteral("first copy")); }));
    // The second copy is offered under a charset-qualified type, and the saved text is compared as
    // decoded text. The size check below shows that both copies are kept.
    ASSERT_TRUE(owner.Own({ { QStringLiteral("text/plain;charset=utf-8"), "zweite \xc3\xa4nderung" } }));
    ASSERT_TRUE(WaitUntil([&] { return SavedFirst(QStringLiteral("text"), QStringLiteral("zweite \u00e4nderung")); }));
    EXPECT_EQ(Saved().size(), 2u);
}

TEST_F(ClipboardCaptureTest, ASecretIsNeverRecordedAnywhere)
{
    const int64_t count = Pasteboard::Shared().ChangeCount();
    // The password-manager hint type marks this copy as secret. Nothing of it may reach the
    // history or any file.
    ASSERT_TRUE(owner.Own({ { QStringLiteral("text/plain"), "hunter2-secret" },
                            { QStringLiteral("x-kde-passwordManagerHint"), "secret" } }));
    SeeChange(count);
    // Capturing the same change again must still record nothing.
    history.Capture();
    history.Capture();
    EXPECT_TRUE(history.Entries().empty());
    EXPECT_TRUE(NowhereStored("hunter2-secret"));

    ASSERT_TRUE(owner.Own({ { QStringLiteral("text/plain"), "ordinary" } }));
    ASSERT_TRUE(WaitUntil([&] { return SavedFirst(QStringLiteral("text"), QStringLiteral("ordinary")); }));
    // One entry: the secret left no entry behind, only the ordinary copy.
    EXPECT_EQ(Saved().size(), 1u);
    EXPECT_TRUE(NowhereStored("hunter2-secret"));
}

TEST_F(ClipboardCaptureTest, TheMouseSelectionIsNeverRecorded)
{
    ClipOwner selection(home.Root());
    // This owner's copy is the mouse selection, which the history must ignore while it records the
    // other owner's clipboard copy.
    ASSERT_TRUE(selection.Own({ { QStringLiteral("text/plain"), "selected by dragging" } }, true));
    ASSERT_TRUE(owner.Own({ { QStringLiteral("text/plain"), "copied" } }));
    ASSERT_TRUE(WaitUntil([&] { return SavedFirst(QStringLiteral("text"), QStringLiteral("copied")); }));
    history.Capture();
    ASSERT_EQ(history.Entries().size(), 1u);
    EXPECT_TRUE(NowhereStored("selected by dragging"));
}

TEST_F(ClipboardCaptureTest, AnOwnerThatQuitsChangesNothing)
{
    ASSERT_TRUE(owner.Own({ { QStringLiteral("text/plain"), "kept" } }));
    ASSERT_TRUE(WaitUntil([&] { return SavedFirst(QStringLiteral("text"), QStringLiteral("kept")); }));
    const int64_t count = Pasteboard::Shared().ChangeCount();
    // The owner quitting moves the change count, but the history must keep its single "kept" entry
    // and save nothing new.
    owner.Exit();
    SeeChange(count);
    ASSERT_EQ(history.Entries().size(), 1u);
    EXPECT_EQ(history.Entries().front()->Text, QStringLiteral("kept"));
    EXPECT_EQ(Saved().size(), 1u);
}

TEST_F(ClipboardCaptureTest, FilesAndBrowserLinks)
{
    const QString a = home.Home() + QStringLiteral("/a b.txt");
    const QString b = home.Home() + QStringLiteral("/c.txt");
    // A uri-list with CRLF line ends and two files. The entry is titled with the first file's name
    // plus "(+1 more)" and keeps both paths.
    const QByteArray list = QUrl::fromLocalFile(a).toEncoded() + "\r\n" + QUrl::fromLocalFile(b).toEncoded() + "\r\n";
    ASSERT_TRUE(owner.Own({ { QStringLiteral("text/uri-list"), list } }));
    ASSERT_TRUE(WaitUntil([&] { return SavedFirst(QStringLiteral("file"), QStringLiteral("a b.txt (+1 more)")); }));
    EXPECT_EQ(Saved().front()->FilePaths, std::optional<QStringList>({ a, b }));

    const QString link = QStringLiteral("https://example.org/page\nExample page");
    // A browser-style link offered as UTF-16 bytes beside plain text; the history must record the
    // plain-text URL as a text entry.
    ASSERT_TRUE(owner.Own({ { QStringLiteral("text/x-moz-url"),
                              QByteArray(reinterpret_cast<const char *>(link.utf16()), link.size() * 2) },
                            { QStringLiteral("text/plain"), "https://example.org/page" } }));
    ASSERT_TRUE(
        WaitUntil([&] { return SavedFirst(QStringLiteral("text"), QStringLiteral("https://example.org/page")); }));
}

TEST_F(ClipboardCaptureTest, APictureIsCachedAsPng)
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(qRgb(12, 34, 56));
    // One pixel differs from the fill, so the comparison catches a shifted or flipped image.
    image.setPixel(1, 2, qRgb(250, 0, 125));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "png"));
    ASSERT_TRUE(owner.Own({ { QStringLiteral("image/png"), png } }));
    ASSERT_TRUE(WaitUntil([&] { return SavedFirst(QStringLiteral("image"), QStringLiteral("Image")); }));
    // The cached image may be written after the entry appears in the saved list, so disk work is
    // awaited before the file is opened.
    ASSERT_TRUE(history.WaitForDiskWork(std::chrono::seconds(10)));
    const QImage cached(*Saved().front()->ImagePath, "png");
    // Converted because the loaded PNG may come back in a different pixel format than the one the
    // image was created in.
    EXPECT_EQ(cached.convertToFormat(QImage::Format_ARGB32), image);
}

TEST_F(ClipboardCaptureTest, OurCopyIsServedToOtherApplications)
{
    PasteService::CopyText(QStringLiteral("served by us"));
    // Read with no wait after CopyText, so the copy must already be served to other clients when
    // CopyText returns.
    EXPECT_EQ(ClipOwner::Read(QStringLiteral("text/plain")), QByteArray("served by us"));
    ASSERT_TRUE(WaitUntil([&] { return SavedFirst(QStringLiteral("text"), QStringLiteral("served by us")); }));
}

}
