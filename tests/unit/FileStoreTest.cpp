/*
 * Tests FileStore's pinned file entries using fake bookmark, workspace and dialog services.
 * Opening an entry resolves its bookmark, and when the file moved or the bookmark is stale it
 * refreshes path, name and bookmark. It then opens the file or raises a "File is missing" alert. A
 * launch check marks missing entries, and CreateBookmark turns local files into stored text.
 * Results are posted back to the main thread, so tests wait for an open or an alert and then
 * Settle. The list file and the Files panel version show whether a refresh was saved.
 */
#include "FakeDesktop.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/FileStore.h"
#include "Services/PanelData.h"
#include "platform/MainThread.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class FileStoreTest : public TempHomeTest
{
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(Files())); }

    QString Files() const { return home.Home() + QStringLiteral("/files"); }
    QString At(const QString &relative) const
    {
        // An empty relative path maps to an empty QString, which the cases use for "no path".
        return relative.isEmpty() ? QString() : Files() + QLatin1Char('/') + relative;
    }
    QString ListPath() const { return home.Data() + QStringLiteral("/Tavrenk/files.json"); }

    static void Touch(const QString &path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    std::shared_ptr<FileEntry> Pin(const QString &name, const QString &lastPath, const QString &bookmark)
    {
        // The entry goes straight into the loaded list without saving, so the list file exists
        // only if the store writes it later.
        auto entry = std::make_shared<FileEntry>(FileEntry { name, lastPath, bookmark, false });
        FileStore::Load()->push_back(entry);
        return entry;
    }

    // Lets every task posted so far run (posts run in order).
    static void Settle()
    {
        bool done = false;
        // Because posts run in order, this one running means every earlier post has run too.
        MainThread::Post([&] { done = true; });
        ASSERT_TRUE(WaitUntil([&] { return done; }));
    }

    FakeBookmark bookmarks;
    FakeWorkspace workspace;
    FakeDialogs dialogs;
};

// One row per scenario for OpenEntry: what exists on disk, what the bookmark resolves to, and the
// expected open, refresh and name.
struct OpenCase
{
    const char *label;
    QStringList files; // made before opening
    QStringList folders;
    const char *lastPath; // relative to the files folder
    const char *name;
    // The entry's bookmark: none, a record, or text that is not base64.
    enum { NoBookmark, Record, NotBase64 } bookmark;
    const char *resolvesTo; // relative; empty: the record does not resolve
    bool stale;
    bool createFails;
    // Expected
    const char *opened; // relative; empty: the file is missing
    bool refreshed;
    const char *nameAfter;
};

// A move updates the path, and the name too when it matched the old file name; the custom name
// "Report" stays. A stale bookmark at the same path is still refreshed. A resolution to a folder,
// a record that does not resolve and non-base64 text all fall back to the last path and still
// refresh when it exists. A folder at the last path counts as missing.
TEST_F(FileStoreTest, OpenResolvesRefreshesOrReportsMissing)
{
    // clang-format off
    const OpenCase cases[] = {
        { "no bookmark, file exists", { "a.txt" }, {}, "a.txt", "a.txt", OpenCase::NoBookmark, "", false, false,
          "a.txt", false, "a.txt" },
        { "no bookmark, no file", {}, {}, "a.txt", "a.txt", OpenCase::NoBookmark, "", false, false, "", false, "a.txt" },
        { "resolves to its last path", { "a.txt" }, {}, "a.txt", "a.txt", OpenCase::Record, "a.txt", false, false,
          "a.txt", false, "a.txt" },
        { "resolves elsewhere, automatic name", { "b.txt" }, {}, "a.txt", "a.txt", OpenCase::Record, "b.txt", true,
          false, "b.txt", true, "b.txt" },
        { "resolves elsewhere, custom name", { "b.txt" }, {}, "a.txt", "Report", OpenCase::Record, "b.txt", true,
          false, "b.txt", true, "Report" },
        { "stale at the same path", { "a.txt" }, {}, "a.txt", "a.txt", OpenCase::Record, "a.txt", true, false, "a.txt",
          true, "a.txt" },
        { "resolves to a folder", { "a.txt" }, { "dir.app" }, "a.txt", "a.txt", OpenCase::Record, "dir.app", true,
          false, "a.txt", true, "a.txt" },
        { "unresolvable, last path exists", { "a.txt" }, {}, "a.txt", "a.txt", OpenCase::Record, "", false, false,
          "a.txt", true, "a.txt" },
        { "both missing", {}, {}, "a.txt", "a.txt", OpenCase::Record, "", false, false, "", false, "a.txt" },
        { "new bookmark refused", { "b.txt" }, {}, "a.txt", "a.txt", OpenCase::Record, "b.txt", true, true, "b.txt",
          true, "b.txt" },
        { "not base64, last path exists", { "a.txt" }, {}, "a.txt", "a.txt", OpenCase::NotBase64, "", false, false,
          "a.txt", true, "a.txt" },
        { "last path is a folder", {}, { "a.txt" }, "a.txt", "a.txt", OpenCase::NoBookmark, "", false, false, "", false,
          "a.txt" },
    };
    // clang-format on
    dialogs.Answer = DialogService::FirstButton + 1; // Keep: the list file is then written only by a refresh
    for (const OpenCase &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(QDir(Files()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(Files()));
        QFile::remove(ListPath());
        FileStore::ResetForTesting();
        workspace.Opened.clear();
        dialogs.Alerts.clear();
        bookmarks.SetCreateFails(c.createFails);
        for (const QString &file : c.files)
            Touch(At(file));
        for (const QString &folder : c.folders)
            ASSERT_TRUE(QDir().mkpath(At(folder)));

        // Each case gets its own record, and the bookmark is that record in base64, so the fake
        // resolves only this case's entry.
        const QByteArray record = QByteArray("record of ") + c.label;
        QString bookmark;
        if (c.bookmark == OpenCase::Record)
            bookmark = QString::fromLatin1(record.toBase64());
        else if (c.bookmark == OpenCase::NotBase64)
            bookmark = QStringLiteral("**not base64**");
        bookmarks.SetResolution(
            record, { *c.resolvesTo ? std::optional(At(QString::fromUtf8(c.resolvesTo))) : std::nullopt, c.stale });
        const auto entry = Pin(QString::fromUtf8(c.name), At(QString::fromUtf8(c.lastPath)), bookmark);
        const int before = PanelData::VersionOf(PanelSectionKind::Files);
        QString pathWhenOpened;
        // Records the entry's path at the moment of opening, to show the refresh happened before
        // the open.
        workspace.OnOpen = [&](const QUrl &) { pathWhenOpened = entry->LastPath; };

        FileStore::OpenEntry(entry);
        // Either outcome ends the wait; Settle then lets posted refresh and save steps finish.
        ASSERT_TRUE(WaitUntil([&] { return !workspace.Opened.isEmpty() || !dialogs.Alerts.isEmpty(); }));
        Settle();

        if (*c.opened) {
            ASSERT_EQ(workspace.Opened.size(), 1);
            EXPECT_EQ(workspace.Opened.first(), QUrl::fromLocalFile(At(QString::fromUtf8(c.opened))));
            // The refresh that resolving posted ran before the open.
            EXPECT_EQ(pathWhenOpened, At(QString::fromUtf8(c.opened)));
            EXPECT_TRUE(dialogs.Alerts.isEmpty());
            EXPECT_FALSE(entry->Missing);
        } else {
            EXPECT_TRUE(workspace.Opened.isEmpty());
            EXPECT_EQ(dialogs.Alerts.size(), 1);
            EXPECT_TRUE(entry->Missing);
        }
        EXPECT_EQ(entry->Name, QString::fromUtf8(c.nameAfter));
        EXPECT_EQ(QFile::exists(ListPath()), c.refreshed);
        if (c.refreshed) {
            EXPECT_EQ(entry->LastPath, At(QString::fromUtf8(c.opened)));
            // When creating a bookmark fails, the path is still refreshed but the old bookmark
            // text stays.
            EXPECT_EQ(entry->Bookmark, c.createFails ? bookmark : FakeBookmark::StoredTextFor(entry->LastPath));
            QFile list(ListPath());
            ASSERT_TRUE(list.open(QIODevice::ReadOnly));
            EXPECT_TRUE(list.readAll().contains(entry->LastPath.toUtf8()));
        } else {
            EXPECT_EQ(entry->LastPath, At(QString::fromUtf8(c.lastPath)));
            EXPECT_EQ(entry->Bookmark, bookmark);
        }
        // A refresh or a missing mark changes what the Files section shows.
        EXPECT_EQ(PanelData::VersionOf(PanelSectionKind::Files) != before, c.refreshed || !*c.opened);
    }
}

// The two entries share name and path, so removal must go by identity. Answering Keep leaves both
// and writes nothing; answering Remove deletes only the twin and saves a list with one entry.
TEST_F(FileStoreTest, MissingFileAlertRemovesOnlyThisEntry)
{
    const QString gone = At(QStringLiteral("gone.txt"));
    const auto first = Pin(QStringLiteral("gone.txt"), gone, {});
    const auto twin = Pin(QStringLiteral("gone.txt"), gone, {});

    dialogs.Answer = DialogService::FirstButton + 1; // Keep
    FileStore::OpenEntry(twin);
    ASSERT_TRUE(WaitUntil([&] { return dialogs.Alerts.size() == 1; }));
    const DialogService::Alert &alert = dialogs.Alerts.first();
    EXPECT_EQ(alert.Style, DialogService::AlertStyle::Default);
    EXPECT_EQ(alert.Message, QStringLiteral("File is missing"));
    EXPECT_EQ(alert.InformativeText,
              QStringLiteral("\u201Cgone.txt\u201D can\u2019t be found. It may have been deleted."));
    EXPECT_EQ(alert.Path, gone);
    EXPECT_EQ(alert.Buttons, (QStringList { QStringLiteral("Remove from Files"), QStringLiteral("Keep") }));
    EXPECT_TRUE(twin->Missing);
    EXPECT_EQ(FileStore::Load()->size(), 2u);
    EXPECT_FALSE(QFile::exists(ListPath()));

    dialogs.Answer = DialogService::FirstButton;
    FileStore::OpenEntry(twin);
    ASSERT_TRUE(WaitUntil([&] { return dialogs.Alerts.size() == 2; }));
    ASSERT_EQ(FileStore::Load()->size(), 1u);
    EXPECT_EQ(FileStore::Load()->front(), first);
    QFile list(ListPath());
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll().count("\"Name\""), 1);
}

// Clearing the missing mark after a successful open leaves the Files panel version unchanged.
TEST_F(FileStoreTest, OpeningAFoundFileClearsTheMissingMark)
{
    Touch(At(QStringLiteral("a.txt")));
    const auto entry = Pin(QStringLiteral("a.txt"), At(QStringLiteral("a.txt")), {});
    entry->Missing = true;
    const int before = PanelData::VersionOf(PanelSectionKind::Files);
    FileStore::OpenEntry(entry);
    ASSERT_TRUE(WaitUntil([&] { return !workspace.Opened.isEmpty(); }));
    EXPECT_FALSE(entry->Missing);
    EXPECT_EQ(PanelData::VersionOf(PanelSectionKind::Files), before);
}

TEST_F(FileStoreTest, LaunchCheckMarksMissingEntriesInOrder)
{
    // The first bookmark is not base64: the check treats it as unresolvable and goes on.
    const auto broken = Pin(QStringLiteral("x"), At(QStringLiteral("x.txt")), QStringLiteral("%%%"));
    Touch(At(QStringLiteral("present.txt")));
    const auto present = Pin(QStringLiteral("present.txt"), At(QStringLiteral("present.txt")),
                             QString::fromLatin1(QByteArray("present").toBase64()));
    Touch(At(QStringLiteral("moved.txt")));
    bookmarks.SetResolution("moved", { At(QStringLiteral("moved.txt")), true });
    const auto moved = Pin(QStringLiteral("old.txt"), At(QStringLiteral("old.txt")),
                           QString::fromLatin1(QByteArray("moved").toBase64()));
    const auto lost = Pin(QStringLiteral("lost"), At(QStringLiteral("lost.txt")),
                          QString::fromLatin1(QByteArray("lost").toBase64()));

    std::vector<FileEntry *> marked;
    // Each entry is recorded the first time a panel change finds it missing, so the vector shows
    // the order of marking.
    QObject::connect(&PanelData::Shared(), &PanelData::Changed, &receiver, [&] {
        for (const auto &entry : { broken, present, moved, lost }) {
            if (entry->Missing && std::find(marked.begin(), marked.end(), entry.get()) == marked.end())
                marked.push_back(entry.get());
        }
    });
    FileStore::ValidateInBackground();
    ASSERT_TRUE(WaitUntil([&] { return marked.size() == 2; }));
    Settle();
    EXPECT_EQ(marked, (std::vector<FileEntry *> { broken.get(), lost.get() }));
    EXPECT_FALSE(present->Missing);
    // Only the entries whose last path is gone were resolved; the moved one followed its file.
    EXPECT_EQ(bookmarks.ResolveCount(), 2);
    EXPECT_EQ(moved->LastPath, At(QStringLiteral("moved.txt")));
    EXPECT_EQ(moved->Name, QStringLiteral("moved.txt"));
    EXPECT_FALSE(moved->Missing);
}

// An empty list resolves nothing, changes no panel and writes no list file.
TEST_F(FileStoreTest, LaunchCheckOfAnEmptyListStartsNoWork)
{
    const int before = PanelData::VersionOf(PanelSectionKind::Files);
    FileStore::ValidateInBackground();
    Settle();
    EXPECT_EQ(bookmarks.ResolveCount(), 0);
    EXPECT_EQ(PanelData::VersionOf(PanelSectionKind::Files), before);
    EXPECT_FALSE(QFile::exists(ListPath()));
}

// A local file gives the fake's stored text for that path; a non-file URL or a failed create gives
// nullopt.
TEST_F(FileStoreTest, CreateBookmarkIsBase64OfTheRecord)
{
    const QString path = At(QStringLiteral("a.txt"));
    EXPECT_EQ(FileStore::CreateBookmark(QUrl::fromLocalFile(path)), FakeBookmark::StoredTextFor(path));
    EXPECT_EQ(FileStore::CreateBookmark(QUrl(QStringLiteral("https://example.com/a.txt"))), std::nullopt);
    bookmarks.SetCreateFails(true);
    EXPECT_EQ(FileStore::CreateBookmark(QUrl::fromLocalFile(path)), std::nullopt);
}

}
