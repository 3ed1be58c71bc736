/*
 * ThreadSanitizer tests for the JSON list stores. One test has two threads rewrite the clipboard
 * list file through ListFile while a third keeps reading and decoding it; every read must decode
 * as a whole list, and no temporary file may remain. The other edits the pinned-file list on the
 * main thread while FileStore's background check marks entries missing.
 */
#include "FakeDesktop.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/FileStore.h"
#include "Services/ListFile.h"
#include "Services/StoragePaths.h"
#include "Services/TavrenkJsonContext.h"
#include "platform/FileReader.h"
#include "platform/MainThread.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class ListStoresTsanTest : public TempHomeTest
{
};

TEST_F(ListStoresTsanTest, ConcurrentWritesLeaveOneWholeSnapshot)
{
    const QString path = StoragePaths::Root() + QStringLiteral("/clipboard.json");
    const auto &codec = TavrenkJsonContext::Default().ListClipboardEntry;
    // Each pass writes one to seven entries (i % 7 + 1), each text starting with the writer's tag,
    // so a file mixing both tags or cut short shows an interleaved write.
    auto writer = [&](const QString &text) {
        for (int i = 0; i < 40; ++i) {
            ClipboardEntryList list;
            for (int n = 0; n <= i % 7; ++n) {
                auto entry = std::make_shared<ClipboardEntry>();
                entry->Text = text + QString(200, QLatin1Char('x'));
                list.push_back(entry);
            }
            ListFile::Write(path, codec.Encode(list));
        }
    };
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 };
    std::thread reader([&] {
        while (!stop.load()) {
            // A read that finds no file is skipped, and only a decoded result other than List
            // counts as torn.
            if (const auto bytes = ListFile::Read(path, FileReader::ListFileCap)) {
                const auto result = codec.Decode(*bytes);
                if (result.Outcome != ListReadOutcome::List)
                    torn.fetch_add(1);
            }
        }
    });
    std::thread first(writer, QStringLiteral("first"));
    std::thread second(writer, QStringLiteral("second"));
    first.join();
    second.join();
    stop.store(true);
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    const auto last = codec.Decode(*ListFile::Read(path, FileReader::ListFileCap));
    ASSERT_EQ(last.Outcome, ListReadOutcome::List);
    // Comparing the first five characters ("first" or "secon") shows the final file came whole
    // from a single writer's snapshot.
    for (const auto &entry : last.Entries)
        EXPECT_EQ(entry->Text.left(5), last.Entries.front()->Text.left(5));
    // No temporary file was left behind.
    EXPECT_EQ(QDir(StoragePaths::Root()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(ListStoresTsanTest, EditsDuringTheLaunchCheckAreSafe)
{
    FakeBookmark bookmarks;
    const QString folder = home.Home() + QStringLiteral("/pinned");
    const auto list = FileStore::Load();
    for (int i = 0; i < 200; ++i) {
        // 200 entries point at files that do not exist, so the background check has something to
        // flag on every one.
        list->push_back(std::make_shared<FileEntry>(
            FileEntry { QStringLiteral("f%1").arg(i), folder + QStringLiteral("/gone-%1.txt").arg(i),
                        QString::fromLatin1(QByteArray::number(i).toBase64()), false }));
    }
    // Copies the shared pointers, so the erased entries stay alive and can still be checked for
    // Missing.
    const auto entries = *list;
    FileStore::ValidateInBackground();
    // While the worker reads, the main thread renames, re-points and removes entries.
    for (int i = 0; i < 200; ++i) {
        // These writes race with the worker's reads of the same fields.
        entries[static_cast<size_t>(i)]->Name = QStringLiteral("renamed");
        entries[static_cast<size_t>(i)]->LastPath = folder + QStringLiteral("/elsewhere-%1").arg(i);
        entries[static_cast<size_t>(i)]->Bookmark.clear();
        if (i % 2 == 0)
            list->erase(std::find(list->begin(), list->end(), entries[static_cast<size_t>(i)]));
    }
    // Erased entries must be flagged too, so the check worked on the entries it started with
    // rather than on the list as it shrank.
    ASSERT_TRUE(WaitUntil(
        [&] { return std::all_of(entries.begin(), entries.end(), [](const auto &entry) { return entry->Missing; }); }));
    // Half the entries, the even ones, were erased above.
    EXPECT_EQ(list->size(), 100u);
}

}
