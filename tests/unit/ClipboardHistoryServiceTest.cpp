/*
 * Drives ClipboardHistoryService against a FakePasteboard inside a temporary home. It checks which
 * pasteboard contents Capture records and how, that repeats move up instead of repeating, the cap
 * from Settings, and which cached pictures may be deleted. It also checks how the JSON history
 * file under the data folder follows the in-memory list. Saves and picture writes run as
 * background disk work, so tests wait for it (mostly through Settle) before reading files.
 * HeldPosts stands in for the service's poster, so work meant for the GUI thread waits until a
 * test calls RunAll; this lets a test order the first poll's capture against the merge of the
 * saved history.
 */
#include "FakePasteboard.h"
#include "SavedFiles.h"
#include "TempHome.h"
#include "TestImages.h"
#include "WaitUntil.h"

#include "Services/ClipboardHistoryService.h"
#include "Services/PasteService.h"
#include "Services/Settings.h"
#include "Services/TavrenkJsonContext.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

namespace {

// Six distinct colours make a pixel comparison after encoding catch swapped channels or moved
// pixels. Pixel i goes to column i % 3 and row i / 3, so i = 4 puts qRgb(200, 100, 50) at (1, 1).
QImage Sample()
{
    QImage image(3, 2, QImage::Format_ARGB32);
    const QRgb pixels[] = { qRgb(255, 0, 0),  qRgb(0, 255, 0),    qRgb(0, 0, 255),
                            qRgb(10, 20, 30), qRgb(200, 100, 50), qRgb(255, 255, 255) };
    for (int i = 0; i < 6; ++i)
        image.setPixel(i % 3, i / 3, pixels[i]);
    return image;
}

using TestImages::Encode;

using SavedFiles::Bytes;

void WriteFile(const QString &path, const QByteArray &bytes) { ASSERT_TRUE(SavedFiles::Write(path, bytes)); }

// Both sides are converted to ARGB32 because a decoded PNG or TIFF may come back in another
// format. Equal pixels must still compare equal.
bool SamePixels(const QImage &a, const QImage &b)
{
    return a.size() == b.size() && a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

class ClipboardHistoryTest : public TempHomeTest
{
protected:
    // Disposing here runs before the members and the base fixture are destroyed, so the service
    // has stopped before the pasteboard it uses goes away.
    ~ClipboardHistoryTest() override { history.Dispose(); }

    QString Root() const { return home.Data() + QStringLiteral("/Tavrenk"); }
    QString Images() const { return Root() + QStringLiteral("/images"); }
    QString HistoryFile() const { return Root() + QStringLiteral("/clipboard.json"); }

    // An ASSERT inside a helper only returns from the helper; the test goes on with the failure
    // recorded.
    void Settle() { ASSERT_TRUE(history.WaitForDiskWork(std::chrono::seconds(10))); }

    // The list as the history file holds it, and the texts, of the fixture's history or of another.
    static QByteArray Encoded(const ClipboardHistoryService &of)
    {
        // These are the exact bytes a save of that list should leave, so tests compare the history
        // file with them byte for byte.
        return TavrenkJsonContext::Default().ListClipboardEntry.Encode(of.Entries());
    }
    QByteArray Encoded() const { return Encoded(history); }

    // Capture is called directly, so the entry is recorded at once without waiting for a poll.
    void CopyText(const QString &text)
    {
        pasteboard.OfferText(text);
        history.Capture();
    }

    static QStringList Texts(const ClipboardHistoryService &of)
    {
        QStringList texts;
        for (const auto &entry : of.Entries())
            texts.append(entry->Text);
        return texts;
    }
    QStringList Texts() const { return Texts(history); }

    // QDir::System widens the listing beyond plain files, so a symbolic link or other special file
    // in the folder is counted as well.
    QStringList CachedPictures() const { return QDir(Images()).entryList(QDir::Files | QDir::System); }

    FakePasteboard pasteboard;
    // Declared after the pasteboard, so the service is built once the pasteboard exists and is
    // destroyed before it.
    ClipboardHistoryService history { pasteboard };
};

TEST_F(ClipboardHistoryTest, CaptureRules)
{
    const QImage image = Sample();
    const QByteArray png = Encode(image, "png");
    const QByteArray tiff = Encode(image, "tiff");
    // Encode gives empty bytes when no TIFF writer is present, and the TIFF rows would then test
    // nothing.
    ASSERT_FALSE(tiff.isEmpty()) << "no TIFF writer";
    // typed holds the formats offered with their bytes, and fileUrls the URI list. kind, text and
    // paths give the entry expected from a capture.
    struct Case
    {
        const char *name;
        QMap<QString, QByteArray> typed;
        QStringList fileUrls;
        const char *kind; // nullptr: nothing recorded
        QString text;
        QStringList paths;
    };
    // The first file URL is percent-encoded, so its space arrives as %20 and must be decoded into
    // the path. The others are raw strings. The text names the first item by its last path part,
    // such as "docs" for "/docs/", and adds " (+2 more)" for the rest.
    const QString dir = home.Home();
    // clang-format off
    const Case cases[] = {
        { "text", { { Pasteboard::PlainTextType, "a" } }, {}, "text", QStringLiteral("a"), {} },
        { "three files",
          {},
          { QUrl::fromLocalFile(dir + QStringLiteral("/first file.txt")).toString(QUrl::FullyEncoded),
            QStringLiteral("file://") + dir + QStringLiteral("/b"), QStringLiteral("file://") + dir + QStringLiteral("/c/") },
          "file",
          QStringLiteral("first file.txt (+2 more)"),
          { dir + QStringLiteral("/first file.txt"), dir + QStringLiteral("/b"), dir + QStringLiteral("/c/") } },
        { "a folder", {}, { QStringLiteral("file://") + dir + QStringLiteral("/docs/") }, "file", QStringLiteral("docs"),
          { dir + QStringLiteral("/docs/") } },
        { "file and text",
          { { Pasteboard::PlainTextType, "/x" } },
          { QStringLiteral("file:///x") },
          "file",
          QStringLiteral("x"),
          { QStringLiteral("/x") } },
        { "an item that is no URL is skipped",
          {},
          { QStringLiteral("file://[bad"), QStringLiteral("file:///y") },
          "file",
          QStringLiteral("y"),
          { QStringLiteral("/y") } },
        { "only a web link in the URI list",
          { { Pasteboard::FileUrlType, "" }, { Pasteboard::PlainTextType, "https://example.org/" } },
          {},
          "text",
          QStringLiteral("https://example.org/"),
          {} },
        { "png and tiff", { { Pasteboard::PngType, png }, { Pasteboard::TiffType, tiff } }, {}, "image", QStringLiteral("Image"), {} },
        { "tiff only", { { Pasteboard::TiffType, tiff } }, {}, "image", QStringLiteral("Image"), {} },
        { "concealed by hint", { { Pasteboard::PlainTextType, "pw" }, { Pasteboard::ConcealedType, "" } }, {}, nullptr, {}, {} },
        { "transient", { { Pasteboard::PlainTextType, "pw" }, { Pasteboard::TransientType, "" } }, {}, nullptr, {}, {} },
        { "empty text", { { Pasteboard::PlainTextType, "" } }, {}, nullptr, {}, {} },
        { "no known type", { { QStringLiteral("application/x-other"), "z" } }, {}, nullptr, {}, {} },
    };
    // clang-format on
    for (const Case &c : cases) {
        // Some rows expect nothing to be recorded, and each row's name then shows in any failure.
        SCOPED_TRACE(c.name);
        // A fresh service per row keeps an earlier row's capture from turning this one into a
        // repeat. All rows share the fixture's pasteboard.
        ClipboardHistoryService fresh(pasteboard);
        pasteboard.Offer(c.typed, c.fileUrls);
        // Reset after Offer so the count covers only the reads Capture makes.
        pasteboard.DataReads = 0;
        fresh.Capture();
        if (!c.kind) {
            EXPECT_TRUE(fresh.Entries().empty());
            // Nothing is read of concealed content, and the same count is not looked at again.
            const QString name = QString::fromUtf8(c.name);
            // Concealed and transient content must be turned away from its hint format alone,
            // without one data read.
            if (name.startsWith(QLatin1String("concealed")) || name == QLatin1String("transient")) {
                EXPECT_EQ(pasteboard.DataReads, 0);
            }
            // A second Capture on the unchanged pasteboard must still record nothing.
            fresh.Capture();
            EXPECT_TRUE(fresh.Entries().empty());
            continue;
        }
        ASSERT_EQ(fresh.Entries().size(), 1u);
        const ClipboardEntry &entry = *fresh.Entries().front();
        EXPECT_EQ(entry.Kind, QString::fromUtf8(c.kind));
        EXPECT_EQ(entry.Text, c.text);
        EXPECT_NE(entry.CopiedAt, DateTimeValue());
        // One format read for the rule that applies; a URI list without files costs one more.
        EXPECT_EQ(pasteboard.DataReads, QLatin1String(c.name).startsWith(QLatin1String("only a web link")) ? 2 : 1);
        if (QLatin1String(c.kind) == QLatin1String("file"))
            EXPECT_EQ(entry.FilePaths, std::optional<QStringList>(c.paths));
        else
            EXPECT_FALSE(entry.FilePaths.has_value());
        if (QLatin1String(c.kind) == QLatin1String("image")) {
            ASSERT_TRUE(entry.ImagePath.has_value());
            const QFileInfo file(*entry.ImagePath);
            EXPECT_EQ(file.path(), Images());
            // A cached picture is named by 32 lowercase hex digits plus .png, directly inside the
            // images folder.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}\\.png$")).match(file.fileName()).hasMatch());
            // The picture is written in the background, so the test waits before reading it. It
            // must be a PNG with the sample's pixels even when only TIFF was offered.
            ASSERT_TRUE(fresh.WaitForDiskWork(std::chrono::seconds(10)));
            const QByteArray written = Bytes(*entry.ImagePath);
            EXPECT_TRUE(written.startsWith("\x89PNG"));
            EXPECT_TRUE(SamePixels(QImage::fromData(written, "png"), image));
        } else {
            EXPECT_FALSE(entry.ImagePath.has_value());
        }
    }
}

TEST_F(ClipboardHistoryTest, WithoutAPictureFolderAPictureWithTextIsRecordedAsText)
{
    // A plain file where the images folder belongs keeps the picture from being cached. Capture
    // must not throw, and records the offered caption as text instead.
    WriteFile(Root() + QStringLiteral("/images"), "a file in the way");
    pasteboard.Offer({ { Pasteboard::PngType, Encode(Sample(), "png") }, { Pasteboard::PlainTextType, "caption" } });
    EXPECT_NO_THROW(history.Capture());
    ASSERT_EQ(history.Entries().size(), 1u);
    EXPECT_EQ(history.Entries().front()->Kind, QStringLiteral("text"));
    EXPECT_EQ(history.Entries().front()->Text, QStringLiteral("caption"));
}

TEST_F(ClipboardHistoryTest, SameContentMovesUpInsteadOfRepeating)
{
    CopyText(QStringLiteral("A"));
    Settle();
    // Deleting the file after the first save shows whether the repeated copy saves again.
    ASSERT_TRUE(QFile::remove(HistoryFile()));
    CopyText(QStringLiteral("A"));
    Settle();
    EXPECT_EQ(Texts(), QStringList { QStringLiteral("A") });
    EXPECT_FALSE(QFileInfo::exists(HistoryFile())) << "a repeated copy saves nothing";

    // B then A again: the same shared entry object moves to the front and keeps its first
    // CopiedAt.
    const DateTimeValue first = history.Entries().front()->CopiedAt;
    const auto original = history.Entries().front();
    CopyText(QStringLiteral("B"));
    CopyText(QStringLiteral("A"));
    EXPECT_EQ(Texts(), (QStringList { QStringLiteral("A"), QStringLiteral("B") }));
    EXPECT_EQ(history.Entries().front(), original);
    EXPECT_EQ(history.Entries().front()->CopiedAt, first);

    // Offering the same URL list again moves its entry up. The same files in another order are new
    // content, named after the new first file, "3".
    const QStringList files { QStringLiteral("file:///f/1"), QStringLiteral("file:///f/2"),
                              QStringLiteral("file:///f/3") };
    pasteboard.Offer({}, files);
    history.Capture();
    CopyText(QStringLiteral("C"));
    pasteboard.Offer({}, files);
    history.Capture();
    EXPECT_EQ(
        Texts(),
        (QStringList { QStringLiteral("1 (+2 more)"), QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B") }));
    pasteboard.Offer({}, { files[2], files[0], files[1] });
    history.Capture();
    EXPECT_EQ(Texts(),
              (QStringList { QStringLiteral("3 (+2 more)"), QStringLiteral("1 (+2 more)"), QStringLiteral("C"),
                             QStringLiteral("A"), QStringLiteral("B") }));

    // Two captures of the same PNG make two entries with separate cached files, so pictures are
    // not matched as repeats. The count 7 is the five earlier entries plus the two pictures.
    const QByteArray png = Encode(Sample(), "png");
    for (int i = 0; i < 2; ++i) {
        pasteboard.Offer({ { Pasteboard::PngType, png } });
        history.Capture();
    }
    Settle();
    ASSERT_EQ(history.Entries().size(), 7u);
    EXPECT_NE(history.Entries()[0]->ImagePath, history.Entries()[1]->ImagePath);
    EXPECT_EQ(CachedPictures().size(), 2);
}

TEST_F(ClipboardHistoryTest, OnlyCachedPicturesInsideTheImagesFolderAreEverDeleted)
{
    // With a cap of 10, the saved ten fill the list and each new copy pushes out the oldest entry.
    Settings::SetClipboardMaxItems(10);
    const QString outside = Root() + QStringLiteral("/outside.png");
    const QString sibling = Root() + QStringLiteral("/images-old/x.png");
    const QString target = home.Home() + QStringLiteral("/precious.png");
    const QString link = Images() + QStringLiteral("/link.png");
    const QString cached = Images() + QStringLiteral("/0123456789abcdef0123456789abcdef.png");
    // Around the one cached-looking file, the test sets out a picture outside the images folder
    // and one in a sibling folder whose name starts with "images". It also places a file in the
    // home that is reached through a link inside the images folder.
    for (const QString &path : { outside, sibling, target, cached })
        WriteFile(path, "png");
    ASSERT_TRUE(QFile::link(target, link));

    // A hand-edited history: six texts, then pictures named anywhere; the cached one is the oldest.
    ClipboardEntryList saved;
    // Six texts, then the picture entries in the order link, sibling, outside, cached, so the
    // cached one is last and the first to be pushed out.
    for (int i = 1; i <= 6; ++i) {
        auto entry = std::make_shared<ClipboardEntry>();
        entry->Text = QStringLiteral("t%1").arg(i);
        saved.push_back(entry);
    }
    for (const QString &path : { link, sibling, outside, cached }) {
        auto entry = std::make_shared<ClipboardEntry>();
        entry->Kind = QStringLiteral("image");
        entry->Text = QStringLiteral("Image");
        entry->ImagePath = path;
        saved.push_back(entry);
    }
    WriteFile(HistoryFile(), TavrenkJsonContext::Default().ListClipboardEntry.Encode(saved));
    history.Start();
    // Start loads the saved history in the background, hence the wait.
    ASSERT_TRUE(WaitUntil([&] { return history.Entries().size() == 10; }));

    // The first new copy pushes out the cached entry and its file is deleted. The next three push
    // out the outside, sibling and link entries, whose files must stay.
    CopyText(QStringLiteral("new 1"));
    Settle();
    EXPECT_FALSE(QFileInfo::exists(cached)) << "the cached picture goes with its entry";
    for (int i = 2; i <= 4; ++i)
        CopyText(QStringLiteral("new %1").arg(i));
    Settle();
    EXPECT_EQ(history.Entries().size(), 10u);
    for (const QString &path : { outside, sibling, target })
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    // isSymLink checks the link itself, which must survive even though its entry is gone.
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    // Removing and clearing leave them alone too.
    history.Dispose();
    Settle();
    // Entries 6 to 8 of the saved list: link, sibling and outside.
    ClipboardEntryList named(saved.begin() + 6, saved.begin() + 9);
    WriteFile(HistoryFile(), TavrenkJsonContext::Default().ListClipboardEntry.Encode(named));
    ClipboardHistoryService second(pasteboard);
    second.Start();
    // The first poll records what the pasteboard holds in front of the three.
    ASSERT_TRUE(WaitUntil([&] { return second.Entries().size() == 4; }));
    // Entries()[1] is the link entry, then after its removal the sibling one. Clear then drops the
    // rest, and the file ends as an empty list.
    second.Remove(second.Entries()[1]);
    second.Remove(second.Entries()[1]);
    second.Clear();
    ASSERT_TRUE(second.WaitForDiskWork(std::chrono::seconds(10)));
    for (const QString &path : { outside, sibling, target })
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Bytes(HistoryFile()), QByteArray("[]"));
}

TEST_F(ClipboardHistoryTest, AProgramPictureIsNotRecordedButTheNextCopyIs)
{
    ClipboardHistoryService &shared = ClipboardHistoryService::Shared();
    // The fixture's pasteboard is what PasteService writes to here, as the checks on Contents
    // show.
    PasteService::CopyPngData(Encode(Sample(), "png"));
    ASSERT_FALSE(pasteboard.Contents.isEmpty());
    EXPECT_EQ(pasteboard.Contents[0].first, Pasteboard::PngType);
    ASSERT_EQ(pasteboard.Contents.size(), 2) << "a TIFF copy follows the PNG";
    EXPECT_EQ(pasteboard.Contents[1].first, Pasteboard::TiffType);
    EXPECT_TRUE(SamePixels(QImage::fromData(pasteboard.Contents[1].second, "tiff"), Sample()));
    // A picture the program copied itself is not recorded. The capture also uses up the ignore
    // flag, so the next outside copy is recorded.
    shared.Capture();
    EXPECT_TRUE(shared.Entries().empty());
    EXPECT_FALSE(shared.IgnoreNextChange());

    pasteboard.OfferText(QStringLiteral("outside"));
    shared.Capture();
    ASSERT_EQ(shared.Entries().size(), 1u);
    EXPECT_EQ(shared.Entries().front()->Text, QStringLiteral("outside"));

    // A text copied through PasteService is recorded and goes to the front, unlike the picture
    // above.
    PasteService::CopyText(QStringLiteral("typed"));
    shared.Capture();
    EXPECT_EQ(shared.Entries().front()->Text, QStringLiteral("typed"));
}

TEST_F(ClipboardHistoryTest, ClearingWritesAnEmptyListAndRemovesEveryPictureEvenOneStillBeingWritten)
{
    const QByteArray png = Encode(Sample(), "png");
    pasteboard.Offer({ { Pasteboard::PngType, png } });
    history.Capture();
    Settle();
    // No Settle after the second capture, so its picture may still be being written when Clear
    // runs. Clear must still leave the images folder empty.
    pasteboard.Offer({ { Pasteboard::PngType, png } });
    history.Capture();
    history.Clear();
    Settle();
    EXPECT_TRUE(history.Entries().empty());
    EXPECT_EQ(Bytes(HistoryFile()), QByteArray("[]"));
    EXPECT_TRUE(CachedPictures().isEmpty()) << CachedPictures().join(QLatin1Char(' ')).toStdString();

    // Removing one entry removes its picture, after its write.
    pasteboard.Offer({ { Pasteboard::PngType, png } });
    history.Capture();
    // Remove right after Capture: the picture's file must be deleted once its write finishes,
    // leaving nothing behind.
    history.Remove(history.Entries().front());
    Settle();
    EXPECT_TRUE(CachedPictures().isEmpty());
}

TEST_F(ClipboardHistoryTest, RapidChangesLeaveTheNewestListOnDisk)
{
    for (int i = 0; i < 50; ++i) {
        CopyText(QStringLiteral("text %1").arg(i));
        // i = 0, 3, …, 48 moves the oldest entry to the front, 17 moves among 50 copies, so saves
        // queue up while the list keeps changing. The file must end equal to the final list.
        if (i % 3 == 0)
            history.MoveToTop(history.Entries().back());
    }
    Settle();
    EXPECT_EQ(Bytes(HistoryFile()), Encoded());
    const auto read = TavrenkJsonContext::Default().ListClipboardEntry.Decode(Bytes(HistoryFile()));
    ASSERT_EQ(read.Entries.size(), history.Entries().size());
}

TEST_F(ClipboardHistoryTest, TheSavedHistoryFollowsWhatWasCapturedSinceLaunchAndIsCapped)
{
    // With a cap of 3 and three saved texts, the new copy goes in front and s3 falls off.
    Settings::SetClipboardMaxItems(3);
    ClipboardEntryList saved;
    for (const char *text : { "s1", "s2", "s3" }) {
        auto entry = std::make_shared<ClipboardEntry>();
        entry->Text = QString::fromUtf8(text);
        saved.push_back(entry);
    }
    WriteFile(HistoryFile(), TavrenkJsonContext::Default().ListClipboardEntry.Encode(saved));
    // Whether the first poll's capture or the saved history arrives first, the copy stays in front, and the
    // saved entries are never lost from the file.
    pasteboard.OfferText(QStringLiteral("new"));
    history.Start();
    ASSERT_TRUE(
        WaitUntil([&] { return Texts().contains(QStringLiteral("new")) && Texts().contains(QStringLiteral("s1")); }));
    EXPECT_EQ(Texts(), (QStringList { QStringLiteral("new"), QStringLiteral("s1"), QStringLiteral("s2") }));
    Settle();
    EXPECT_EQ(Bytes(HistoryFile()), Encoded());
}

// Work posted to the GUI thread after the event loop has ended: it is held and never runs unless the test says.
class HeldPosts
{
public:
    // The poster may be called from other threads, hence the lock around the queue.
    ClipboardHistoryService::Poster Poster()
    {
        return [this](std::function<void()> task) {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        };
    }
    // Tasks are swapped out under the lock and run outside it, so a task that posts again does not
    // deadlock. Its new work waits for the next RunAll.
    void RunAll()
    {
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard lock(m_mutex);
            tasks.swap(m_tasks);
        }
        for (const auto &task : tasks)
            task();
    }

private:
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_tasks;
};

TEST_F(ClipboardHistoryTest, ACopyMadeWhileTheHistoryLoadsSurvivesQuitting)
{
    ClipboardEntryList saved;
    for (const char *text : { "s1", "s2" }) {
        auto entry = std::make_shared<ClipboardEntry>();
        entry->Text = QString::fromUtf8(text);
        saved.push_back(entry);
    }
    WriteFile(HistoryFile(), TavrenkJsonContext::Default().ListClipboardEntry.Encode(saved));

    HeldPosts loop;
    // The held poster keeps the merge of the saved history from ever running on its own.
    ClipboardHistoryService quitting(pasteboard, {}, loop.Poster());
    quitting.Start();
    // The merge of the saved history is posted but never runs: the copy's save waits for it.
    pasteboard.OfferText(QStringLiteral("copied while loading"));
    quitting.Capture();
    quitting.Dispose();
    // FinishBeforeQuit must write the copy together with the saved entries, though the merge never
    // ran.
    ASSERT_TRUE(quitting.FinishBeforeQuit(std::chrono::seconds(10)));

    const QStringList expected { QStringLiteral("copied while loading"), QStringLiteral("s1"), QStringLiteral("s2") };
    QStringList onDisk;
    for (const auto &entry : TavrenkJsonContext::Default().ListClipboardEntry.Decode(Bytes(HistoryFile())).Entries)
        onDisk.append(entry->Text);
    EXPECT_EQ(onDisk, expected);

    // The posted merge, should it run after all, finds nothing left to merge.
    loop.RunAll();
    ASSERT_TRUE(quitting.WaitForDiskWork(std::chrono::seconds(10)));
    QStringList inMemory;
    for (const auto &entry : quitting.Entries())
        inMemory.append(entry->Text);
    EXPECT_EQ(inMemory, expected);
    EXPECT_EQ(Bytes(HistoryFile()), TavrenkJsonContext::Default().ListClipboardEntry.Encode(quitting.Entries()));
}

// At every start the first poll records what the clipboard holds; when that capture comes before the saved history,
// a saved entry of the same content is the one listed, in front with its first time, as a copy of a listed text
// would move it up. Restarts while one program still owns the clipboard change nothing.
TEST_F(ClipboardHistoryTest, TheClipboardAtLaunchIsListedOnceWhenTheSavedHistoryArrivesAfterIt)
{
    // A fixed time lets the test tell whether the front entry kept the saved time or got a new
    // one.
    const DateTimeValue savedAt = *DateTimeValue::ParseIso8601(u"2024-05-01T10:20:30");
    ClipboardEntryList saved;
    // Saved order is FD-b, FD-a, then the two-file entry.
    for (const char *text : { "FD-b", "FD-a" }) {
        auto entry = std::make_shared<ClipboardEntry>();
        entry->Text = QString::fromUtf8(text);
        entry->CopiedAt = savedAt;
        saved.push_back(entry);
    }
    const QStringList files { QStringLiteral("file:///f/1"), QStringLiteral("file:///f/2") };
    auto savedFiles = std::make_shared<ClipboardEntry>();
    savedFiles->Kind = QStringLiteral("file");
    savedFiles->Text = QStringLiteral("1 (+1 more)");
    savedFiles->FilePaths = QStringList { QStringLiteral("/f/1"), QStringLiteral("/f/2") };
    savedFiles->CopiedAt = savedAt;
    saved.push_back(savedFiles);

    struct Case
    {
        const char *name;
        QMap<QString, QByteArray> typed;
        QStringList fileUrls;
        QStringList expected;
        bool keepsSavedTime;
    };
    const QMap<QString, QByteArray> noType;
    // Content equal to a saved entry puts that saved entry in front with its saved time. "fd-b"
    // differs in case, so it is new and sits in front of all three with a new time.
    const Case cases[] = {
        { "the newest saved text",
          { { Pasteboard::PlainTextType, "FD-b" } },
          {},
          { "FD-b", "FD-a", "1 (+1 more)" },
          true },
        { "an older saved text",
          { { Pasteboard::PlainTextType, "FD-a" } },
          {},
          { "FD-a", "FD-b", "1 (+1 more)" },
          true },
        { "saved files", noType, files, { "1 (+1 more)", "FD-b", "FD-a" }, true },
        { "a text in another case",
          { { Pasteboard::PlainTextType, "fd-b" } },
          {},
          { "fd-b", "FD-b", "FD-a", "1 (+1 more)" },
          false },
    };
    // The history file is written once per row and each of the three starts reads what the
    // previous start saved. The same result each time shows that restarts change nothing.
    constexpr int Starts = 3;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(HistoryFile(), TavrenkJsonContext::Default().ListClipboardEntry.Encode(saved));
        pasteboard.Offer(c.typed, c.fileUrls);
        for (int start = 1; start <= Starts; ++start) {
            SCOPED_TRACE(start);
            HeldPosts loop;
            ClipboardHistoryService launched(pasteboard, {}, loop.Poster());
            launched.Start();
            // The first poll's capture, before the merge of the saved history that is held in the loop.
            launched.Capture();
            ASSERT_EQ(launched.Entries().size(), 1u);
            ASSERT_TRUE(launched.WaitForDiskWork(std::chrono::seconds(10)));
            loop.RunAll();
            launched.Dispose();
            // Waiting after Dispose lets the save from the merge finish before the file is
            // compared.
            ASSERT_TRUE(launched.WaitForDiskWork(std::chrono::seconds(10)));
            EXPECT_EQ(Texts(launched).join(QLatin1Char('|')).toStdString(),
                      c.expected.join(QLatin1Char('|')).toStdString());
            EXPECT_EQ(launched.Entries().front()->CopiedAt == savedAt, c.keepsSavedTime);
            EXPECT_EQ(Bytes(HistoryFile()), Encoded(launched));
        }
    }
}

TEST_F(ClipboardHistoryTest, AnUnreadableHistoryIsKeptAsideAndReplaced)
{
    // Bytes that do not parse as a list.
    WriteFile(HistoryFile(), "{ not a list");
    history.Start();
    Settle();
    EXPECT_TRUE(history.Entries().empty());
    CopyText(QStringLiteral("fresh"));
    // The save runs in the background, so the test polls until the file matches the list.
    EXPECT_TRUE(WaitUntil([&] { return Bytes(HistoryFile()) == Encoded(); }));
    // The unreadable bytes are kept unchanged in exactly one file beside the history, named
    // clipboard.json.unreadable- plus a suffix.
    const QStringList aside = QDir(Root()).entryList({ QStringLiteral("clipboard.json.unreadable-*") }, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(Bytes(Root() + QLatin1Char('/') + aside[0]), QByteArray("{ not a list"));
}

TEST_F(ClipboardHistoryTest, TheFirstPollRecordsWhatIsAlreadyOnTheClipboard)
{
    pasteboard.OfferText(QStringLiteral("before launch"));
    EXPECT_FALSE(history.IsRunning());
    history.Start();
    // A second Start while running must not start a second poller; IsRunning stays true.
    history.Start();
    EXPECT_TRUE(history.IsRunning());
    ASSERT_TRUE(WaitUntil([&] { return !history.Entries().empty(); }));
    EXPECT_EQ(Texts(), QStringList { QStringLiteral("before launch") });
    pasteboard.OfferText(QStringLiteral("later"));
    // "later" is recorded by polling alone, with no Capture call.
    ASSERT_TRUE(WaitUntil([&] { return history.Entries().size() == 2; }));
    history.Dispose();
    EXPECT_FALSE(history.IsRunning());
}

}
