/*
 * Checks SnippetStore, which loads the snippets file from the storage root into a cached shared
 * list and saves by replacing that cache before writing. Load returns the same cached list until
 * Save or a reset. Save bumps the Snippets panel version while the file is still unwritten, then
 * writes pretty-printed JSON through a temporary file. A file that cannot be parsed is copied
 * aside once before the first save overwrites it, and failures to create the folder or write the
 * file are absorbed.
 */
#include "TempHome.h"

#include "Services/PanelData.h"
#include "Services/SnippetStore.h"
#include "Services/StoragePaths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

class SnippetStoreTest : public TempHomeTest
{
protected:
    QString Root() const { return home.Data() + QStringLiteral("/Tavrenk"); }
    QString File() const { return Root() + QStringLiteral("/snippets.json"); }

    // An ASSERT failure here returns from this helper only, not from the calling test.
    void WriteFile(const QByteArray &bytes)
    {
        QDir().mkpath(Root());
        QFile file(File());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray ReadFile(const QString &path) const
    {
        QFile file(path);
        // "<missing>" distinguishes an absent file from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static std::shared_ptr<SnippetList> ListOf(const QString &name, const QString &text)
    {
        auto list = std::make_shared<SnippetList>();
        list->push_back(std::make_shared<Snippet>(Snippet { name, text }));
        return list;
    }
};

TEST_F(SnippetStoreTest, LoadHandsOutOneCachedList)
{
    WriteFile("[{\"Name\": \"Greeting\", \"Text\": \"Hello\"}]");
    const auto first = SnippetStore::Load();
    ASSERT_EQ(first->size(), 1u);
    EXPECT_EQ(first->at(0)->Name, QStringLiteral("Greeting"));
    // Deleting the file has no effect: Load returns the same pointer until Save or
    // ResetForTesting.
    ASSERT_TRUE(QFile::remove(File()));
    EXPECT_EQ(SnippetStore::Load(), first);
}

TEST_F(SnippetStoreTest, MissingOrNullFileGivesAnEmptyList)
{
    EXPECT_TRUE(SnippetStore::Load()->empty());
    // Dropping the cache makes the next Load read the file again.
    SnippetStore::ResetForTesting();
    WriteFile(" null ");
    EXPECT_TRUE(SnippetStore::Load()->empty());
    // A null file is no list, not an unreadable one: nothing is kept aside.
    SnippetStore::Save(ListOf(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_TRUE(QDir(Root()).entryList({ QStringLiteral("*.unreadable-*") }).isEmpty());
}

TEST_F(SnippetStoreTest, SaveSetsTheCacheAndBumpsBeforeWriting)
{
    const auto list = ListOf(QStringLiteral("Greeting"), QStringLiteral("Hello"));
    bool sawNewList = false;
    QByteArray fileDuringBump;
    // The lambda runs during Save's bump, and at that moment Load already returns the new list
    // while the file does not yet exist.
    QObject::connect(&PanelData::Shared(), &PanelData::Changed, &receiver, [&] {
        sawNewList = SnippetStore::Load() == list;
        fileDuringBump = ReadFile(File());
    });
    const int before = PanelData::VersionOf(PanelSectionKind::Snippets);
    SnippetStore::Save(list);
    EXPECT_TRUE(sawNewList);
    EXPECT_EQ(fileDuringBump, QByteArray("<missing>"));
    EXPECT_NE(PanelData::VersionOf(PanelSectionKind::Snippets), before);
    EXPECT_EQ(ReadFile(File()), QByteArray("[\n  {\n    \"Name\": \"Greeting\",\n    \"Text\": \"Hello\"\n  }\n]"));
}

TEST_F(SnippetStoreTest, SaveSwallowsAStorageFolderThatCannotBeMade)
{
    QDir().mkpath(home.Data());
    // A plain file at the root path stops the storage folder from being created.
    QFile blocker(Root());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_TRUE(SnippetStore::Load()->empty());
    const auto list = ListOf(QStringLiteral("a"), QStringLiteral("b"));
    const int before = PanelData::VersionOf(PanelSectionKind::Snippets);
    // Save absorbs the failure but still caches and bumps; only FilePath reports it as a
    // StorageError.
    EXPECT_NO_THROW(SnippetStore::Save(list));
    EXPECT_EQ(SnippetStore::Load(), list);
    EXPECT_NE(PanelData::VersionOf(PanelSectionKind::Snippets), before);
    EXPECT_THROW(SnippetStore::FilePath(), StorageError);
}

TEST_F(SnippetStoreTest, AnUnreadableFileIsKeptAsideBeforeTheNextSave)
{
    const QByteArray broken = "[{\"Name\": \"precious\",}]";
    WriteFile(broken);
    EXPECT_TRUE(SnippetStore::Load()->empty());
    SnippetStore::Save(ListOf(QStringLiteral("new"), QString()));
    const QStringList aside = QDir(Root()).entryList({ QStringLiteral("snippets.json.unreadable-*") });
    ASSERT_EQ(aside.size(), 1);
    // The kept copy holds the unparsable bytes unchanged.
    EXPECT_EQ(ReadFile(Root() + QLatin1Char('/') + aside.first()), broken);
    EXPECT_TRUE(ReadFile(File()).contains("\"new\""));
    // Only once: the file now holds our own list.
    SnippetStore::Save(ListOf(QStringLiteral("newer"), QString()));
    EXPECT_EQ(QDir(Root()).entryList({ QStringLiteral("snippets.json.unreadable-*") }).size(), 1);
}

TEST_F(SnippetStoreTest, AFailedWriteLeavesTheOldFileWhole)
{
    SnippetStore::Save(ListOf(QStringLiteral("old"), QStringLiteral("kept")));
    const QByteArray old = ReadFile(File());

    // A file-size limit makes the write fail part-way, as a full disk would.
    struct rlimit saved
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes an oversized write fail with an error instead of ending the process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    SnippetStore::Save(ListOf(QStringLiteral("new"), QString(200, QLatin1Char('x'))));
    // Limits and handler are restored before the checks so later writes are not cut short.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(ReadFile(File()), old);
    EXPECT_EQ(SnippetStore::Load()->at(0)->Name, QStringLiteral("new"));
    // Hidden files are included so no leftover temporary file escapes the check.
    EXPECT_TRUE(QDir(Root()).entryList({ QStringLiteral("*.tmp-*") }, QDir::Files | QDir::Hidden).isEmpty());
}

}
