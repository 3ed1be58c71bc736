#include "Services/TavrenkJsonContext.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

namespace {

// Every test reads through the one shared default context.
const TavrenkJsonContext &Json() { return TavrenkJsonContext::Default(); }

// Wraps each value in its own shared_ptr, because the list codecs encode and decode vectors of
// shared pointers.
template <typename Entry>
std::vector<std::shared_ptr<Entry>> ListOf(std::initializer_list<Entry> entries)
{
    std::vector<std::shared_ptr<Entry>> list;
    for (const Entry &entry : entries)
        list.push_back(std::make_shared<Entry>(entry));
    return list;
}

std::string Text(const QByteArray &bytes) { return bytes.toStdString(); }

TEST(TavrenkJsonContext, WritesTheExactLayout)
{
    // An empty list is written as "[]" with no line breaks.
    EXPECT_EQ(Text(Json().ListSnippet.Encode({})), "[]");
    EXPECT_EQ(Text(Json().ListClipboardEntry.Encode({})), "[]");

    EXPECT_EQ(
        Text(Json().ListSnippet.Encode(ListOf<Snippet>({ { QStringLiteral("Greeting"), QStringLiteral("Hello") } }))),
        "[\n  {\n    \"Name\": \"Greeting\",\n    \"Text\": \"Hello\"\n  }\n]");

    // Empty QStrings are written as "" and never as null.
    EXPECT_EQ(
        Text(Json().ListSnippet.Encode(ListOf<Snippet>({ { QStringLiteral("a"), {} }, { {}, QStringLiteral("b") } }))),
        "[\n  {\n    \"Name\": \"a\",\n    \"Text\": \"\"\n  },\n  {\n    \"Name\": \"\",\n    \"Text\": \"b\"\n  "
        "}\n]");

    // Only Name, LastPath and Bookmark are written; the boolean fourth value does not appear in
    // the output.
    EXPECT_EQ(Text(Json().ListFileEntry.Encode(
                  ListOf<FileEntry>({ { QStringLiteral("n"), QStringLiteral("/p"), QStringLiteral("QkE="), true } }))),
              "[\n  {\n    \"Name\": \"n\",\n    \"LastPath\": \"/p\",\n    \"Bookmark\": \"QkE=\"\n  }\n]");
}

TEST(TavrenkJsonContext, WritesClipboardMembersWithTheirNulls)
{
    // Leaving ImagePath and CopiedAt unset shows their defaults in the output: ImagePath writes
    // null and CopiedAt writes the zero date 0001-01-01T00:00:00.
    ClipboardEntry files;
    files.Kind = QStringLiteral("file");
    files.Text = QStringLiteral("a (+1 more)");
    files.FilePaths = QStringList { QStringLiteral("a"), QStringLiteral("b") };
    EXPECT_EQ(Text(Json().ListClipboardEntry.Encode(ListOf<ClipboardEntry>({ files }))),
              "[\n  {\n    \"Kind\": \"file\",\n    \"Text\": \"a (\\u002B1 more)\",\n    \"FilePaths\": [\n"
              "      \"a\",\n      \"b\"\n    ],\n    \"ImagePath\": null,\n    \"CopiedAt\": \"0001-01-01T00:00:00\"\n"
              "  }\n]");

    ClipboardEntry none;
    // An empty but present list is written as [] and is distinct from an absent one, which is
    // written as null.
    none.FilePaths = QStringList {};
    const std::string empty = Text(Json().ListClipboardEntry.Encode(ListOf<ClipboardEntry>({ none })));
    EXPECT_NE(empty.find("\"FilePaths\": [],\n"), std::string::npos) << empty;
    // A default entry has Kind "text" and null FilePaths, so a list that was never set stays null.
    EXPECT_EQ(
        Text(Json().ListClipboardEntry.Encode(ListOf<ClipboardEntry>({ ClipboardEntry {} }))),
        "[\n  {\n    \"Kind\": \"text\",\n    \"Text\": \"\",\n    \"FilePaths\": null,\n    \"ImagePath\": null,\n"
        "    \"CopiedAt\": \"0001-01-01T00:00:00\"\n  }\n]");

    ClipboardEntry image;
    image.Kind = QStringLiteral("image");
    image.ImagePath = QStringLiteral("/x/images/0f.png");
    // Round trip: a present-but-empty FilePaths comes back empty, not nullopt, and an absent one
    // comes back as nullopt.
    const auto back = Json().ListClipboardEntry.Decode(
        Json().ListClipboardEntry.Encode(ListOf<ClipboardEntry>({ files, none, image })));
    ASSERT_EQ(back.Outcome, ListReadOutcome::List);
    ASSERT_EQ(back.Entries.size(), 3u);
    EXPECT_EQ(back.Entries[0]->FilePaths, files.FilePaths);
    EXPECT_EQ(back.Entries[0]->Text, files.Text);
    EXPECT_EQ(back.Entries[1]->FilePaths, QStringList {});
    EXPECT_EQ(back.Entries[2]->ImagePath, image.ImagePath);
    EXPECT_EQ(back.Entries[2]->FilePaths, std::nullopt);
}

// One escaping row: the characters in a name and the exact text expected between its quotes.
struct EscapeCase
{
    QString chars;
    std::string written;
};

TEST(TavrenkJsonContext, EscapesAndReadsBack)
{
    const EscapeCase cases[] = {
        { QStringLiteral("\"&'+<>`"), R"(\u0022\u0026\u0027\u002B\u003C\u003E\u0060)" },
        { QStringLiteral("\\\b\t\n\f\r"), R"(\\\b\t\n\f\r)" },
        { QString(QChar(0)) + QChar(0x1F) + QChar(0x7F) + QChar(0xE9) + QString::fromUtf8("\xF0\x9F\x98\x80"),
          R"(\u0000\u001F\u007F\u00E9\uD83D\uDE00)" },
        { QStringLiteral("/~ az09"), "/~ az09" },
    };
    for (const EscapeCase &c : cases) {
        // The characters go in the Name member, so each case sits in a snippet whose Text is
        // empty.
        const QByteArray bytes = Json().ListSnippet.Encode(ListOf<Snippet>({ { c.chars, {} } }));
        EXPECT_EQ(Text(bytes), "[\n  {\n    \"Name\": \"" + c.written + "\",\n    \"Text\": \"\"\n  }\n]");
        const auto back = Json().ListSnippet.Decode(bytes);
        ASSERT_EQ(back.Outcome, ListReadOutcome::List) << c.written;
        ASSERT_EQ(back.Entries.size(), 1u);
        EXPECT_EQ(back.Entries[0]->Name, c.chars) << c.written;
    }
}

// One read row: the label shown on failure, the input bytes, the expected outcome and how many
// entries survive.
struct ReadCase
{
    const char *label;
    QByteArray text;
    ListReadOutcome outcome;
    int entries = 0;
};

TEST(TavrenkJsonContext, ReadsOnlyStrictLists)
{
    // NoList is only for a bare null, including null with surrounding whitespace. An empty or
    // null-only array is a List with no entries, and a leading UTF-8 BOM is skipped. Anything not
    // strict JSON, or an array element or member of the wrong type, makes the whole text
    // Unreadable, including empty input.
    const ReadCase cases[] = {
        { "null", "null", ListReadOutcome::NoList },
        { "spaced null", " \n null\t ", ListReadOutcome::NoList },
        { "empty", "[]", ListReadOutcome::List },
        { "BOM", "\xEF\xBB\xBF[]", ListReadOutcome::List },
        { "null element", "[null]", ListReadOutcome::List },
        { "object", "{}", ListReadOutcome::Unreadable },
        { "number element", "[1]", ListReadOutcome::Unreadable },
        { "trailing comma", "[{},]", ListReadOutcome::Unreadable },
        { "comment", "//c\n[]", ListReadOutcome::Unreadable },
        { "single quotes", "[{'Name':'x'}]", ListReadOutcome::Unreadable },
        { "garbage after", "[] x", ListReadOutcome::Unreadable },
        { "raw tab", "[{\"Name\": \"a\tb\"}]", ListReadOutcome::Unreadable },
        { "number name", "[{\"Name\": 5}]", ListReadOutcome::Unreadable },
        { "empty text", "", ListReadOutcome::Unreadable },
        { "two objects", "[{\"Name\": \"a\"}, null, {}]", ListReadOutcome::List, 2 },
    };
    for (const ReadCase &c : cases) {
        const auto result = Json().ListSnippet.Decode(c.text);
        EXPECT_EQ(result.Outcome, c.outcome) << c.label;
        EXPECT_EQ(int(result.Entries.size()), c.entries) << c.label;
    }

    // Clipboard members are type-checked too: FilePaths must be an array of strings, ImagePath a
    // string, and CopiedAt a real calendar date with at most seven fraction digits. Any of these
    // may instead be null.
    const ReadCase clipboardCases[] = {
        { "paths as text", "[{\"FilePaths\": \"x\"}]", ListReadOutcome::Unreadable },
        { "path as number", "[{\"FilePaths\": [1]}]", ListReadOutcome::Unreadable },
        { "image as list", "[{\"ImagePath\": []}]", ListReadOutcome::Unreadable },
        { "bad date", "[{\"CopiedAt\": \"yesterday\"}]", ListReadOutcome::Unreadable },
        { "date as number", "[{\"CopiedAt\": 5}]", ListReadOutcome::Unreadable },
        { "eight fraction digits", "[{\"CopiedAt\": \"2024-05-01T10:20:30.12345678\"}]", ListReadOutcome::Unreadable },
        { "no such day", "[{\"CopiedAt\": \"2023-02-29T10:20:30\"}]", ListReadOutcome::Unreadable },
        { "nulls", "[{\"Kind\": null, \"FilePaths\": null, \"ImagePath\": null, \"CopiedAt\": null}]",
          ListReadOutcome::List, 1 },
    };
    for (const ReadCase &c : clipboardCases) {
        const auto result = Json().ListClipboardEntry.Decode(c.text);
        EXPECT_EQ(result.Outcome, c.outcome) << c.label;
        EXPECT_EQ(int(result.Entries.size()), c.entries) << c.label;
    }
}

// Each short ISO form must decode to the same value as its long form and encode to identical
// bytes. Malformed variants make the whole list Unreadable.
TEST(TavrenkJsonContext, ShortIsoFormsOfCopiedAtReadAsTheirLongForms)
{
    const auto read = [](const char *copiedAt) {
        const QByteArray text = QByteArray("[{\"CopiedAt\": \"") + copiedAt + "\"}]";
        return Json().ListClipboardEntry.Decode(text);
    };
    // Seconds, the minutes of an offset and the trailing fraction digits may be left out. For
    // example, "+02" reads as "+02:00" and ".5" as ".5000000".
    const std::pair<const char *, const char *> forms[] = {
        { "2024-05-01T10:20", "2024-05-01T10:20:00" },
        { "2024-05-01", "2024-05-01T00:00:00" },
        { "2024-05-01T10:20Z", "2024-05-01T10:20:00Z" },
        { "2024-05-01T10:20+02:00", "2024-05-01T10:20:00+02:00" },
        { "2024-05-01T10:20-03:30", "2024-05-01T10:20:00-03:30" },
        { "2024-05-01T10:20:30+02", "2024-05-01T10:20:30+02:00" },
        { "2024-05-01T10:20:30.5", "2024-05-01T10:20:30.5000000" },
    };
    for (const auto &[shortForm, longForm] : forms) {
        const auto fromShort = read(shortForm);
        const auto fromLong = read(longForm);
        ASSERT_EQ(fromShort.Outcome, ListReadOutcome::List) << shortForm;
        ASSERT_EQ(fromLong.Outcome, ListReadOutcome::List) << longForm;
        EXPECT_EQ(fromShort.Entries.at(0)->CopiedAt, fromLong.Entries.at(0)->CopiedAt) << shortForm;
        // Written back in the one long form.
        EXPECT_EQ(Json().ListClipboardEntry.Encode(fromShort.Entries),
                  Json().ListClipboardEntry.Encode(fromLong.Entries))
            << shortForm;
    }
    // A lone hour, a half-written minute or offset, a fraction without seconds, a zone on a bare
    // date, hour 24, a one-digit month and a space instead of T are all rejected.
    for (const char *broken :
         { "2024-05-01T10", "2024-05-01T10:20:", "2024-05-01T10:2", "2024-05-01T10:20.5", "2024-05-01Z", "2024-05-01T",
           "2024-05-01T10:20+2", "2024-05-01T10:20+02:", "2024-05-01T24:00", "2024-5-01", "2024-05-01 10:20" })
        EXPECT_EQ(read(broken).Outcome, ListReadOutcome::Unreadable) << broken;
}

// 100,000 nested arrays, and 100,000 objects nested through Name, must give Unreadable from every
// list codec and must not exhaust the stack.
TEST(TavrenkJsonContext, DeepNestingIsUnreadableNotACrash)
{
    const QByteArray deep = QByteArray(100'000, '[') + QByteArray(100'000, ']');
    QByteArray deepObjects;
    for (int i = 0; i < 100'000; ++i)
        deepObjects += "{\"Name\":";
    // The deepest value is a string, so the only fault in this text is how deep it goes.
    deepObjects = "[" + deepObjects + "\"x\"" + QByteArray(100'000, '}') + "]";
    for (const QByteArray &text : { deep, deepObjects }) {
        EXPECT_EQ(Json().ListSnippet.Decode(text).Outcome, ListReadOutcome::Unreadable);
        EXPECT_EQ(Json().ListFileEntry.Decode(text).Outcome, ListReadOutcome::Unreadable);
        EXPECT_EQ(Json().ListClipboardEntry.Decode(text).Outcome, ListReadOutcome::Unreadable);
    }
}

// Members are matched case-sensitively ("name" is ignored) in any order. Unknown members with
// nested values are skipped, a null string reads as empty, and an invalid UTF-8 byte becomes
// U+FFFD.
TEST(TavrenkJsonContext, ReadsMembersByExactName)
{
    const auto snippets = Json().ListSnippet.Decode("[{\"name\": \"lower\", \"Text\": \"t\"}, {\"Text\": \"second\", "
                                                    "\"Name\": \"reversed\", \"Other\": {\"a\": [1]}},"
                                                    " {\"Name\": null, \"Text\": \"bad \xFF byte\"}]");
    ASSERT_EQ(snippets.Outcome, ListReadOutcome::List);
    ASSERT_EQ(snippets.Entries.size(), 3u);
    EXPECT_EQ(snippets.Entries[0]->Name, QString());
    EXPECT_EQ(snippets.Entries[0]->Text, QStringLiteral("t"));
    EXPECT_EQ(snippets.Entries[1]->Name, QStringLiteral("reversed"));
    EXPECT_EQ(snippets.Entries[1]->Text, QStringLiteral("second"));
    EXPECT_EQ(snippets.Entries[2]->Name, QString());
    EXPECT_EQ(snippets.Entries[2]->Text, QStringLiteral("bad \uFFFD byte"));

    // A "Missing" member in the input is not read, and an absent Bookmark stays empty.
    const auto files = Json().ListFileEntry.Decode("[{\"Name\": \"n\", \"Missing\": true, \"LastPath\": \"/p\"}]");
    ASSERT_EQ(files.Outcome, ListReadOutcome::List);
    ASSERT_EQ(files.Entries.size(), 1u);
    EXPECT_FALSE(files.Entries[0]->Missing);
    EXPECT_EQ(files.Entries[0]->LastPath, QStringLiteral("/p"));
    EXPECT_EQ(files.Entries[0]->Bookmark, QString());

    // Null items inside FilePaths are dropped, and a null Kind falls back to "text".
    const auto clips = Json().ListClipboardEntry.Decode("[{\"FilePaths\": [null, \"a\"]}, {\"Kind\": null}]");
    ASSERT_EQ(clips.Outcome, ListReadOutcome::List);
    ASSERT_EQ(clips.Entries.size(), 2u);
    EXPECT_EQ(clips.Entries[0]->FilePaths, QStringList { QStringLiteral("a") });
    EXPECT_EQ(clips.Entries[1]->Kind, QStringLiteral("text"));
    EXPECT_EQ(clips.Entries[1]->FilePaths, std::nullopt);
    EXPECT_EQ(clips.Entries[1]->CopiedAt, DateTimeValue {});
}

// A zone two hours ahead of UTC (POSIX writes the sign the other way round).
class TwoHoursAhead : public ::testing::Test
{
protected:
    // Saves the caller's TZ so that TearDown can put it back, or unset it if there was none.
    void SetUp() override
    {
        const char *old = std::getenv("TZ");
        m_saved = old ? std::optional<std::string>(old) : std::nullopt;
        // POSIX "UTC-2" means local time is UTC plus two hours; tzset makes the C library re-read
        // it.
        setenv("TZ", "UTC-2", 1);
        tzset();
    }
    void TearDown() override
    {
        if (m_saved)
            setenv("TZ", m_saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_saved;
};

// One CopiedAt row: the text read, the kind it must decode to, and its ISO form after decoding.
struct DateCase
{
    const char *read;
    DateTimeKind kind;
    const char *written;
};

TEST_F(TwoHoursAhead, CopiedAtKeepsItsZoneAndFraction)
{
    // An offset gives Local, Z gives Utc and no zone gives Unspecified. Trailing fraction zeros
    // are trimmed when written. A foreign offset is converted into the local +02:00: for example,
    // 10:20:30+05:00 is 05:20:30 UTC, which is written as 07:20:30+02:00.
    const DateCase cases[] = {
        { "2024-05-01T10:20:30.12+02:00", DateTimeKind::Local, "2024-05-01T10:20:30.12+02:00" },
        { "2024-05-01T10:20:30+02:00", DateTimeKind::Local, "2024-05-01T10:20:30+02:00" },
        { "2024-05-01T10:20:30.1200000+02:00", DateTimeKind::Local, "2024-05-01T10:20:30.12+02:00" },
        { "2024-05-01T10:20:30.1234567+02:00", DateTimeKind::Local, "2024-05-01T10:20:30.1234567+02:00" },
        { "2024-05-01T10:20:30.5Z", DateTimeKind::Utc, "2024-05-01T10:20:30.5Z" },
        { "2024-05-01T10:20:30", DateTimeKind::Unspecified, "2024-05-01T10:20:30" },
        { "2024-05-01T10:20:30+05:00", DateTimeKind::Local, "2024-05-01T07:20:30+02:00" },
        { "2024-05-01T00:30:00-01:00", DateTimeKind::Local, "2024-05-01T03:30:00+02:00" },
        { "0001-01-01T00:00:00", DateTimeKind::Unspecified, "0001-01-01T00:00:00" },
    };
    for (const DateCase &c : cases) {
        const QByteArray text = QByteArray("[{\"CopiedAt\": \"") + c.read + "\"}]";
        const auto result = TavrenkJsonContext::Default().ListClipboardEntry.Decode(text);
        ASSERT_EQ(result.Outcome, ListReadOutcome::List) << c.read;
        ASSERT_EQ(result.Entries.size(), 1u);
        EXPECT_EQ(result.Entries[0]->CopiedAt.Kind, c.kind) << c.read;
        EXPECT_EQ(result.Entries[0]->CopiedAt.ToIso8601().toStdString(), c.written) << c.read;
        // In the file the plus sign of the offset is escaped like any other.
        const std::string written = Text(TavrenkJsonContext::Default().ListClipboardEntry.Encode(result.Entries));
        const std::string escaped
            = QString::fromLatin1(c.written).replace(QLatin1Char('+'), QStringLiteral("\\u002B")).toStdString();
        EXPECT_NE(written.find("\"CopiedAt\": \"" + escaped + "\""), std::string::npos)
            << c.read << " gave " << written;
    }

    EXPECT_EQ(ClipboardEntry {}.CopiedAt.ToIso8601(), QStringLiteral("0001-01-01T00:00:00"));
    // Now() is Local, carries the +02:00 offset set by the fixture, and survives a round trip
    // through its own ISO text unchanged.
    const DateTimeValue now = DateTimeValue::Now();
    EXPECT_EQ(now.Kind, DateTimeKind::Local);
    EXPECT_TRUE(now.ToIso8601().endsWith(QStringLiteral("+02:00"))) << now.ToIso8601().toStdString();
    EXPECT_EQ(DateTimeValue::ParseIso8601(now.ToIso8601()), now);
}

}
