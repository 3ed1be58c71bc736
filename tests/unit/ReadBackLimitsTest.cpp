// What the program writes, its next start reads: the history keeps to its budget, the preferences and the list
// files are never written past their readers' caps, and a history too large for its reader is read as far as
// its newest entries.
#include "FakeNotifications.h"
#include "FakePasteboard.h"
#include "LogLines.h"
#include "SavedFiles.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/ClipboardHistoryService.h"
#include "Services/Settings.h"
#include "Services/SnippetStore.h"
#include "Services/StorageFailures.h"
#include "Services/TavrenkJsonContext.h"
#include "platform/ClipboardSnapshot.h"
#include "platform/FileReader.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Shortcut to the shared default context, whose list codecs these tests measure and decode with.
const TavrenkJsonContext &Json() { return TavrenkJsonContext::Default(); }

// A text-only entry stamped with the current time; its other fields keep their defaults.
std::shared_ptr<ClipboardEntry> TextEntry(const QString &text)
{
    auto entry = std::make_shared<ClipboardEntry>();
    entry->Text = text;
    entry->CopiedAt = DateTimeValue::Now();
    return entry;
}

// Texts longer than 64 collapse to their first character, so an assertion can name a huge entry by
// its initial letter, such as the budget test's "a", "b" and "c".
QStringList TextsOf(const ClipboardEntryList &entries)
{
    QStringList texts;
    for (const auto &entry : entries)
        texts.append(entry->Text.size() > 64 ? entry->Text.left(1) : entry->Text);
    return texts;
}

TEST(ReadBackLimits, EveryEntrySizeIsExactlyWhatTheFileGivesIt)
{
    // These entries test escaping: accented paths, markup and quote characters, control
    // characters, an emoji, a euro sign and an empty path list. The lists also hold a default
    // entry.
    ClipboardEntry files;
    files.Kind = QStringLiteral("file");
    files.Text = QStringLiteral("r\u00E9sum\u00E9.pdf (+1 more)");
    files.FilePaths = QStringList { QStringLiteral("/home/a/r\u00E9sum\u00E9.pdf"), QStringLiteral("/tmp/<b>&'`\"") };
    ClipboardEntry picture;
    picture.Kind = QStringLiteral("image");
    picture.Text = QStringLiteral("Image");
    picture.ImagePath = QStringLiteral("/data/images/0123456789abcdef0123456789abcdef.png");
    picture.CopiedAt = DateTimeValue::Now();
    ClipboardEntry controls;
    controls.Text = QString::fromUtf16(u"\x01\b\t\n\f\r\\\x7F \U0001F600 \u20AC");
    ClipboardEntry emptyPaths;
    emptyPaths.FilePaths = QStringList {};
    const ClipboardEntryList lists[] = {
        {},
        { std::make_shared<ClipboardEntry>(files) },
        { std::make_shared<ClipboardEntry>(files), std::make_shared<ClipboardEntry>(picture),
          std::make_shared<ClipboardEntry>(controls), std::make_shared<ClipboardEntry>(emptyPaths),
          std::make_shared<ClipboardEntry>() },
    };
    // The bytes an entry adds must be exact, so that budgets summed entry by entry match the bytes
    // written. The empty list checks the framing alone.
    for (const ClipboardEntryList &list : lists) {
        qint64 sum = Json().ListClipboardEntry.FramingSize;
        for (const auto &entry : list)
            sum += Json().ListClipboardEntry.EncodedSize(*entry);
        EXPECT_EQ(sum, Json().ListClipboardEntry.Encode(list).size()) << list.size();
    }
    // Snippets follow the same rule, including a default snippet.
    const SnippetList snippets { std::make_shared<Snippet>(Snippet { QStringLiteral("\u00E9"), QStringLiteral("+1") }),
                                 std::make_shared<Snippet>() };
    EXPECT_EQ(Json().ListSnippet.FramingSize + Json().ListSnippet.EncodedSize(*snippets[0])
                  + Json().ListSnippet.EncodedSize(*snippets[1]),
              Json().ListSnippet.Encode(snippets).size());
}

TEST(ReadBackLimits, TheHeadOfAListCutShortGivesItsWholeEntries)
{
    // The texts put braces, a comma, escaped quotes and a trailing backslash inside strings. A
    // reader that counted brackets without following string escapes would find the wrong entry
    // ends.
    ClipboardEntryList three;
    for (const char *text : { "new \"quoted\" }{ ,", "mid\\", "old" })
        three.push_back(TextEntry(QString::fromUtf8(text)));
    const QByteArray whole = Json().ListClipboardEntry.Encode(three);
    // The offset just past the second entry's closing brace: indexOf finds the newline, and the 4
    // covers the newline, two spaces and the brace.
    const qsizetype secondEnds = whole.indexOf("\n  }", whole.indexOf("mid")) + 4;
    struct Case
    {
        const char *name;
        QByteArray head;
        ListReadOutcome outcome;
        QStringList texts;
    };
    // A cut in a later entry keeps the whole entries before it. A cut in the first entry, text
    // that is not a list, a list of only nulls, or a complete but malformed entry each give
    // Unreadable with no entries.
    const Case cases[] = {
        { "cut inside the first entry", whole.first(whole.indexOf("quoted")), ListReadOutcome::Unreadable, {} },
        { "cut inside a string that holds brackets and quotes",
          whole.first(whole.indexOf("}{") + 1),
          ListReadOutcome::Unreadable,
          {} },
        { "cut inside the third entry",
          whole.first(whole.indexOf("old")),
          ListReadOutcome::List,
          { QString::fromUtf8("new \"quoted\" }{ ,"), QStringLiteral("mid\\") } },
        { "cut right after the second entry",
          whole.first(secondEnds),
          ListReadOutcome::List,
          { QString::fromUtf8("new \"quoted\" }{ ,"), QStringLiteral("mid\\") } },
        { "cut after the comma that follows it",
          whole.first(secondEnds + 1),
          ListReadOutcome::List,
          { QString::fromUtf8("new \"quoted\" }{ ,"), QStringLiteral("mid\\") } },
        { "nothing cut",
          whole,
          ListReadOutcome::List,
          { QString::fromUtf8("new \"quoted\" }{ ,"), QStringLiteral("mid\\"), QStringLiteral("old") } },
        { "not a list", QByteArray("{\"Kind\": \"text\"} and more"), ListReadOutcome::Unreadable, {} },
        { "a list of nothing but nulls", QByteArray("[null, null, nu"), ListReadOutcome::Unreadable, {} },
        { "whole entries before a broken one",
          whole.first(secondEnds) + ",\n  {\"Text\": 5}, {",
          ListReadOutcome::Unreadable,
          {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = Json().ListClipboardEntry.DecodeHead(c.head);
        EXPECT_EQ(read.Outcome, c.outcome);
        EXPECT_EQ(TextsOf(read.Entries), c.texts);
    }
}

class ReadBackLimitsTest : public TempHomeTest
{
protected:
    // The data folder under the temporary home, where the history and snippet files are written.
    QString Root() const { return home.Data() + QStringLiteral("/Tavrenk"); }
    QString HistoryFile() const { return Root() + QStringLiteral("/clipboard.json"); }

    // The history the next start reads, through its own start.
    ClipboardEntryList NextStartReads()
    {
        // A new service over its own empty pasteboard loads the file as a new launch would.
        // Dispose and then FinishBeforeQuit wait out its disk work before Entries is read, and the
        // 60-second limit makes the test fail instead of hanging.
        FakePasteboard pasteboard;
        ClipboardHistoryService next(pasteboard);
        next.Start();
        next.Dispose();
        EXPECT_TRUE(next.FinishBeforeQuit(std::chrono::seconds(60)));
        ClipboardEntryList entries = next.Entries();
        // The first poll may have taken this pasteboard's empty contents: nothing.
        return entries;
    }

    // Records the notifications posted during a test; the preferences test checks them.
    FakeNotifications notifications;
};

TEST_F(ReadBackLimitsTest, AHistoryPastItsBudgetKeepsItsNewestEntriesInAFileTheNextStartReads)
{
    LogLines log("tavrenk.clipboard");
    FakePasteboard pasteboard;
    ClipboardHistoryService history(pasteboard);
    // The largest text a copy records, each character written as six bytes: three of them pass the budget.
    const qsizetype characters = ClipboardSnapshot::TextLimit / 2 - 8;
    for (const char16_t first : { u'a', u'b', u'c' }) {
        QString text(characters, QChar(0x00E9));
        // A distinct first character lets TextsOf show which entries survived.
        text[0] = QChar(first);
        pasteboard.OfferText(text);
        history.Capture();
    }
    // Capture saves in the background, so waiting for the disk work makes the file and the log
    // final before they are checked.
    ASSERT_TRUE(history.WaitForDiskWork(std::chrono::seconds(60)));
    // Newest first: c and b fit, a is dropped, and the drop is logged once.
    EXPECT_EQ(TextsOf(history.Entries()), (QStringList { QStringLiteral("c"), QStringLiteral("b") }));
    EXPECT_EQ(log.Count(QStringLiteral("oldest entries dropped")), 1) << log.Lines().join('\n').toStdString();

    // The written file must fit both the service's budget and the reader's cap, and the next start
    // must read back the same two entries.
    const qint64 written = QFileInfo(HistoryFile()).size();
    EXPECT_LE(written, ClipboardHistoryService::FileBudget);
    EXPECT_LT(written, FileReader::ClipboardHistoryCap);
    EXPECT_EQ(TextsOf(NextStartReads()), (QStringList { QStringLiteral("c"), QStringLiteral("b") }));
}

TEST_F(ReadBackLimitsTest, AHistoryLargerThanItsReaderTakesIsReadAsFarAsItsNewestEntries)
{
    // An older build's history: three entries, then one whose text runs on past the reader's cap. The rest of
    // the file is a hole, so the test costs no disk.
    ClipboardEntryList newest { TextEntry(QStringLiteral("n1")), TextEntry(QStringLiteral("n2")),
                                TextEntry(QStringLiteral("n3")) };
    // Chopping the last two bytes removes the list's closing so that a further entry can be
    // appended, left open inside its text string.
    QByteArray head = Json().ListClipboardEntry.Encode(newest);
    head.chop(2);
    head += ",\n  {\n    \"Kind\": \"text\",\n    \"Text\": \"";
    ASSERT_TRUE(SavedFiles::Write(HistoryFile(), head));
    // truncate extends the file with zero bytes to 4096 past the reader's cap, so the open string
    // runs past what the reader takes.
    ASSERT_EQ(::truncate(QFile::encodeName(HistoryFile()).constData(), FileReader::ClipboardHistoryCap + 4096), 0);

    LogLines log("tavrenk.clipboard");
    FakePasteboard pasteboard;
    ClipboardHistoryService history(pasteboard);
    history.Start();
    // Loading happens asynchronously. The three whole entries before the cut are the result, and
    // the reader logs that only the newest 3 were read.
    ASSERT_TRUE(WaitUntil([&] { return history.Entries().size() == 3; }, std::chrono::seconds(60)));
    EXPECT_EQ(TextsOf(history.Entries()),
              (QStringList { QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n3") }));
    EXPECT_EQ(log.Count(QStringLiteral("newest 3 entries are read")), 1) << log.Lines().join('\n').toStdString();

    // The next save writes what was read, and nothing of the file is kept aside as unreadable.
    pasteboard.OfferText(QStringLiteral("fresh"));
    history.Capture();
    ASSERT_TRUE(history.WaitForDiskWork(std::chrono::seconds(60)));
    history.Dispose();
    // The saved bytes must equal a fresh encoding of Entries() as they now stand.
    EXPECT_EQ(SavedFiles::Bytes(HistoryFile()), Json().ListClipboardEntry.Encode(history.Entries()));
    EXPECT_TRUE(QDir(Root()).entryList({ QStringLiteral("clipboard.json.unreadable-*") }).isEmpty());
}

// A preferences file of the size given, with the welcome seen and one long website list that fills it.
QByteArray PreferencesOfSize(qint64 size)
{
    // Builds an XML plist with the welcome flag and a list string padded with the given number of
    // 'w' characters.
    const auto make = [](qsizetype filler) {
        PlistValue::Dict values;
        values.emplace(QStringLiteral("App.WelcomeShown"), PlistValue::FromBool(true));
        values.emplace(QStringLiteral("Lists.Urls"), PlistValue::FromString(QString(filler, QLatin1Char('w'))));
        return PlistValue::FromDict(std::move(values)).ToXml();
    };
    // The size with no filler is the fixed overhead. Each 'w' adds one byte, so padding by the
    // size minus the overhead gives exactly the requested size.
    const qsizetype overhead = make(0).size();
    return make(size - overhead);
}

TEST_F(ReadBackLimitsTest, PreferencesNearTheCapAreWrittenOnlyWhenTheNextStartReadsThem)
{
    const QString path = UserDefaults::Standard().FilePath();
    struct Case
    {
        const char *name;
        qint64 size;
        bool written;
    };
    // 4096 bytes under the cap leaves room for the added key, but 40 under does not, so that write
    // must be refused.
    const Case cases[] = {
        { "with room for the change", FileReader::PreferencesCap - 4096, true },
        { "a change pushes it over the cap", FileReader::PreferencesCap - 40, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = PreferencesOfSize(c.size);
        ASSERT_EQ(before.size(), c.size);
        ASSERT_TRUE(SavedFiles::Write(path, before));
        // Reloads the standard defaults from the file just written and clears the once-only
        // failure state and earlier notifications, so each case starts from the same state.
        UserDefaults::ResetStandardForTesting();
        StorageFailures::ResetForTesting();
        notifications.Calls.clear();
        LogLines log("tavrenk.storage");

        // The new value is readable in memory at once, even when the file write is refused.
        Settings::SetIgnoredUpdateVersion(QStringLiteral("9.9.9"));
        EXPECT_EQ(Settings::IgnoredUpdateVersion(), QStringLiteral("9.9.9"));
        if (c.written) {
            EXPECT_GT(QFileInfo(path).size(), c.size);
            EXPECT_TRUE(log.Lines().isEmpty()) << log.Lines().join('\n').toStdString();
        } else {
            // A refused write leaves the file byte for byte as it was and logs the cap, stated in
            // the message as 16777216.
            EXPECT_EQ(SavedFiles::Bytes(path), before);
            EXPECT_EQ(log.Count(QStringLiteral("more than the 16777216 that Tavrenk reads back")), 1)
                << log.Lines().join('\n').toStdString();
            // Told once, however often it is tried.
            Settings::SetIgnoredUpdateVersion(QStringLiteral("9.9.8"));
            // A second refused change adds no log line. The notice is posted once and
            // asynchronously, which is why WaitUntil is used.
            EXPECT_EQ(log.Lines().size(), 1);
            EXPECT_TRUE(WaitUntil([&] { return notifications.Calls.size() == 1; }));
            EXPECT_EQ(notifications.Calls.value(0), QStringLiteral("Add TavrenkStorage 0 ms"));
        }

        // The next start reads every key back, never the defaults.
        UserDefaults::ResetStandardForTesting();
        // Reading back after the reset shows the file is whole: the welcome flag and the long list
        // survive, and the ignored version is present only if its write went through.
        EXPECT_TRUE(Settings::WelcomeShown());
        EXPECT_GT(UserDefaults::Standard().StringForKey(QStringLiteral("Lists.Urls")).value_or(QString()).size(),
                  c.size - 4096);
        EXPECT_EQ(Settings::IgnoredUpdateVersion(), c.written ? QStringLiteral("9.9.9") : QString());
    }
}

TEST_F(ReadBackLimitsTest, ASnippetListLargerThanItsReaderTakesIsNotWrittenAndTheOldFileStays)
{
    const QString path = Root() + QStringLiteral("/snippets.json");
    // Seeds the file with one small snippet, so there is an earlier good file to compare against.
    auto snippets = SnippetStore::Load();
    snippets->push_back(std::make_shared<Snippet>(Snippet { QStringLiteral("kept"), QStringLiteral("small") }));
    SnippetStore::Save(snippets);
    const QByteArray before = SavedFiles::Bytes(path);
    ASSERT_FALSE(before.isEmpty());

    LogLines log("tavrenk.storage");
    // Three of the largest texts a copy gives, saved as snippets: six bytes for each "é".
    for (int i = 0; i < 3; ++i) {
        // Each snippet's text alone comes to about three times the snapshot limit in bytes.
        snippets->push_back(std::make_shared<Snippet>(
            Snippet { QStringLiteral("big"), QString(ClipboardSnapshot::TextLimit / 2, QChar(0x00E9)) }));
    }
    SnippetStore::Save(snippets);
    // Load still gives four snippets, while the file keeps only the first one and the refusal is
    // logged once.
    EXPECT_EQ(SnippetStore::Load()->size(), 4u);
    EXPECT_EQ(SavedFiles::Bytes(path), before);
    EXPECT_EQ(log.Count(QStringLiteral("that Tavrenk reads back")), 1) << log.Lines().join('\n').toStdString();
}

}
