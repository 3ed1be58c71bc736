/*
 * For each stored file and each kind of damage at its path, checks that the store starts on its
 * defaults within a deadline. The damage is an unreadable file, a folder, a fifo, or content
 * nested 50,000 deep; the stored files are preferences, snippets, files and clipboard history. The
 * next save must write a regular, owner-only file holding the save, and what stood there must be
 * moved aside intact under a ".unreadable-" name. Each combination runs in a fresh TempHome. Loads
 * run on a separate thread, and a writer-side open of the fifo frees a blocked reader, so a hang
 * fails the test instead of stalling it.
 */
#include "FakePasteboard.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/ClipboardHistoryService.h"
#include "Services/FileStore.h"
#include "Services/SnippetStore.h"
#include "Services/StoragePaths.h"
#include "platform/FileReader.h"
#include "platform/PlistValue.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a hostile or broken desktop may leave where a stored file should be.
enum class Damage { Unreadable, Folder, Fifo, DeepNesting };

// Gives the damage kind a readable name for SCOPED_TRACE.
const char *NameOf(Damage damage)
{
    switch (damage) {
    case Damage::Unreadable: return "unreadable";
    case Damage::Folder: return "folder";
    case Damage::Fifo: return "fifo";
    case Damage::DeepNesting: return "50,000 deep";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

// Time allowed for a store to start and for the history's disk work.
constexpr std::chrono::seconds Deadline { 20 };

// A reader stuck in open() on a fifo (the fault this test guards against) is let go by a writer, so that a
// failing test still ends.
void LetBlockedReaderGo(const QString &path)
{
    // O_NONBLOCK keeps this open from waiting itself. With no reader present a nonblocking
    // write-open of a fifo fails, fd is negative and there is nothing to close.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
}

// Runs work on its own thread and returns its result if it is ready within Deadline. Otherwise it
// frees a reader blocked on the fifo, waits for the thread to finish before returning false, and
// the state of the home is settled before the next step.
bool FinishesWithin(const QString &path, const std::function<bool()> &work)
{
    auto result = std::async(std::launch::async, work);
    if (result.wait_for(Deadline) == std::future_status::ready)
        return result.get();
    LetBlockedReaderGo(path);
    result.wait();
    return false;
}

mode_t ModeOf(const QString &path)
{
    struct stat info
    {
    };
    // lstat looks at the entry itself, not at a link target. A failed call gives 0, which S_ISREG
    // and S_ISFIFO reject.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

QByteArray ReadAll(const QString &path) { return FileReader::Read(path, FileReader::ListFileCap).Bytes; }

// A plist whose Panel.X value is an array nested 50,000 levels deep.
QByteArray DeepPlist()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Panel.X</key>"
        + QByteArray("<array>").repeated(50'000) + QByteArray("</array>").repeated(50'000) + "</dict></plist>";
}

QByteArray DeepJson() { return QByteArray("[").repeated(50'000) + QByteArray("]").repeated(50'000); }

// One kept file: how to find it, what the user had in it, and how its store starts and saves.
struct StoredFile
{
    const char *name;
    std::function<QString()> path;
    // Valid content written for the Unreadable and Folder cases and expected back, intact, in the
    // aside copy.
    QByteArray content;
    // Content nested 50,000 deep, written for the DeepNesting case instead of content.
    QByteArray deep;
    // Starts the store (on any thread); true when it runs on its defaults.
    std::function<bool(const QString &path)> startsOnDefaults;
    // Saves a change holding the word "Saved" and waits until it should be on disk.
    std::function<void()> save;
};

class DamagedFilesTest : public ::testing::Test
{
protected:
    // Paths are functions because each TempHome is created inside the loop, after this list is
    // built. The history entries capture this, to reach pasteboard, history and historyPath.
    std::vector<StoredFile> Files()
    {
        const auto snippetList = [] {
            auto list = std::make_shared<SnippetList>();
            list->push_back(std::make_shared<Snippet>(Snippet { QStringLiteral("Saved"), QString() }));
            return list;
        };
        const auto fileList = [] {
            auto list = std::make_shared<FileEntryList>();
            list->push_back(
                std::make_shared<FileEntry>(FileEntry { QStringLiteral("Saved"), QStringLiteral("/x"), {} }));
            return list;
        };
        return {
            { "preferences", [] { return UserDefaults::Standard().FilePath(); },
              PlistValue::FromDict(
                  { { QStringLiteral("Panel.ThemeName"), PlistValue::FromString(QStringLiteral("Mine")) } })
                  .ToXml(),
              DeepPlist(),
              [](const QString &path) {
                  // An empty persistent domain means the preferences fell back to their defaults.
                  return FinishesWithin(path, [] { return UserDefaults::Standard().PersistentDomain().empty(); });
              },
              [] {
                  UserDefaults::Standard().SetString(QStringLiteral("Panel.ThemeName"), QStringLiteral("Saved"));
                  UserDefaults::SynchronizeFailure failure;
                  EXPECT_TRUE(UserDefaults::Standard().Synchronize(&failure)) << failure.Reason.toStdString();
              } },
            { "snippets.json", [] { return SnippetStore::FilePath(); }, "[{\"Name\": \"Mine\", \"Text\": \"t\"}]",
              DeepJson(),
              [](const QString &path) { return FinishesWithin(path, [] { return SnippetStore::Load()->empty(); }); },
              [snippetList] { SnippetStore::Save(snippetList()); } },
            { "files.json", [] { return FileStore::FilePath(); },
              "[{\"Name\": \"Mine\", \"LastPath\": \"/m\", \"Bookmark\": \"\"}]", DeepJson(),
              [](const QString &path) { return FinishesWithin(path, [] { return FileStore::Load()->empty(); }); },
              [fileList] { FileStore::Save(fileList()); } },
            { "clipboard.json", [] { return StoragePaths::Root() + QStringLiteral("/clipboard.json"); },
              "[{\"Kind\": \"text\", \"Text\": \"Mine\", \"CopiedAt\": \"2024-05-01T10:20:30Z\"}]", DeepJson(),
              [this](const QString &path) {
                  // The history loads on its own disk worker: the GUI thread must never wait for it.
                  history.emplace(pasteboard);
                  history->Start();
                  // If the disk worker does not finish in time it is probably blocked on the fifo,
                  // so the reader is freed and the start counts as failed.
                  if (!history->WaitForDiskWork(Deadline)) {
                      LetBlockedReaderGo(path);
                      return false;
                  }
                  return WaitUntil([&] { return history->Entries().empty(); });
              },
              [this] {
                  pasteboard.OfferText(QStringLiteral("Saved"));
                  history->Capture();
                  EXPECT_TRUE(history->WaitForDiskWork(Deadline));
                  // The save is checked by polling the file on disk for the saved word.
                  WaitUntil([&] { return ReadAll(historyPath).contains("Saved"); }, Deadline);
              } },
        };
    }

    // Disposes a history left over when an assertion ended the test early.
    void TearDown() override
    {
        if (history)
            history->Dispose();
    }

    FakePasteboard pasteboard;
    std::optional<ClipboardHistoryService> history;
    // Set for each combination so the history save lambda knows which file to read back.
    QString historyPath;
};

TEST_F(DamagedFilesTest, StoresStartOnDefaultsKeepTheBytesAndSaveAReadableFile)
{
    for (const Damage damage : { Damage::Unreadable, Damage::Folder, Damage::Fifo, Damage::DeepNesting }) {
        for (const StoredFile &file : Files()) {
            SCOPED_TRACE(std::string(file.name) + ", " + NameOf(damage));
            TempHome home;
            const QString path = file.path();
            historyPath = path;
            const QString folder = QFileInfo(path).absolutePath();
            ASSERT_TRUE(QDir().mkpath(folder));
            QByteArray original = file.content;
            switch (damage) {
            case Damage::Unreadable: {
                QFile out(path);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                out.write(original);
                out.close();
                // Root reads a mode-000 file all the same: the open is made to fail as it fails for its owner.
                ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
                FileReader::SetOpenFailureForTesting(
                    [path](const QString &opened) { return opened == path ? EACCES : 0; });
                break;
            }
            case Damage::Folder: {
                // A folder stands at the path, holding the user's content in a file inside it.
                ASSERT_TRUE(QDir().mkpath(path));
                QFile inside(path + QStringLiteral("/inside"));
                ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
                inside.write(original);
                break;
            }
            // A fifo with no writer makes a plain open for reading block, which FinishesWithin
            // guards against.
            case Damage::Fifo: ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); break;
            case Damage::DeepNesting: {
                // The deep content replaces the default, so the aside check compares against what
                // was actually written.
                original = file.deep;
                QFile out(path);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                out.write(original);
                break;
            }
            }

            EXPECT_TRUE(file.startsOnDefaults(path));
            // Saving reads nothing; from here the test reads what is on disk.
            FileReader::SetOpenFailureForTesting({});
            file.save();

            // A readable file, private to the user, holds the save.
            EXPECT_TRUE(S_ISREG(ModeOf(path)));
            // Only the owner read and write bits may be set: 0600 exactly.
            EXPECT_EQ(ModeOf(path) & 07777, 0600u);
            const FileReader::Result saved = FileReader::Read(path, FileReader::ListFileCap);
            ASSERT_EQ(saved.Status, FileReader::Outcome::Read);
            EXPECT_TRUE(saved.Bytes.contains("Saved"));

            // What stood there before is kept beside it, whole.
            const QStringList aside
                = QDir(folder).entryList({ QFileInfo(path).fileName() + QStringLiteral(".unreadable-*") },
                                         QDir::AllEntries | QDir::System | QDir::Hidden);
            // Exactly one aside entry: the damage was moved once and not copied or duplicated.
            ASSERT_EQ(aside.size(), 1);
            const QString kept = folder + QLatin1Char('/') + aside[0];
            switch (damage) {
            case Damage::Unreadable:
            case Damage::DeepNesting:
                ::chmod(QFile::encodeName(kept).constData(), 0600);
                EXPECT_EQ(ReadAll(kept), original);
                break;
            // The folder was moved whole, so its inner file still holds the content.
            case Damage::Folder: EXPECT_EQ(ReadAll(kept + QStringLiteral("/inside")), original); break;
            // The fifo itself is kept aside as a fifo.
            case Damage::Fifo: EXPECT_TRUE(S_ISFIFO(ModeOf(kept))); break;
            }
            // Only the clipboard entry creates a history. It is disposed and cleared so the next
            // combination's start can emplace a fresh one.
            if (history) {
                history->Dispose();
                history.reset();
            }
        }
    }
}

}
