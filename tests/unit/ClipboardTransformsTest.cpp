/*
 * Checks the clipboard text transforms: strict JSON pretty-printing, joining escaped surrogate
 * pairs, quick JSON/XML/URL recognition, and XML formatting through a separate formatter process.
 * The JSON tests fix the exact output text, which inputs are refused, and a nesting limit of 64
 * containers. Input far past that limit must also be refused without exhausting the stack. The XML
 * tests use PrettyXmlTest, which can replace the formatter with a shell script written into the
 * temporary home and clears that replacement in its destructor. Timing checks bound how long
 * broken input, or a formatter that never exits, can hold the call.
 */
#include "Services/ClipboardTransforms.h"
#include "TempHome.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Pairs an input text with its expected text. In EscapesStringsMinimally the output is only the
// string element, and the loop wraps it in the one-element array layout.
struct Case
{
    const char16_t *input;
    const char16_t *output;
};

// Wraps the UTF-16 literal in a view so a case can pass a char16_t literal directly. An empty
// optional means the input was refused.
std::optional<QString> Pretty(const char16_t *text) { return ClipboardTransforms::PrettyJson(QStringView(text)); }

TEST(PrettyJsonTest, IndentsByTwoSpacesWithEmptyContainersOnOneLine)
{
    // Each level indents two more spaces and puts members on separate lines, but an empty
    // container stays "{}" or "[]". Here the inner empty object prints at four spaces as "{}".
    EXPECT_EQ(Pretty(u"{\"a\":[1,{}],\"b\":\"x\"}"),
              QStringLiteral("{\n  \"a\": [\n    1,\n    {}\n  ],\n  \"b\": \"x\"\n}"));
    // JSON whitespace (space, tab, CR, LF) around the value is dropped, so a blank array prints as
    // "[]".
    EXPECT_EQ(Pretty(u" \t\r\n[ ] "), QStringLiteral("[]"));
    // A top-level scalar is accepted and printed unchanged.
    EXPECT_EQ(Pretty(u"\"just text\""), QStringLiteral("\"just text\""));
    EXPECT_EQ(Pretty(u"[true,false,null]"), QStringLiteral("[\n  true,\n  false,\n  null\n]"));
}

TEST(PrettyJsonTest, KeepsNumbersKeyOrderAndDuplicateKeysAsWritten)
{
    // Numbers are copied from the source text, not reformatted. So 1.0 keeps its fraction, -0
    // keeps its sign, 2.50E-3 keeps its case, and a 20-digit integer too big for 64 bits stays
    // intact.
    EXPECT_EQ(Pretty(u"[1.0,1e5,-0,12345678901234567890,2.50E-3]"),
              QStringLiteral("[\n  1.0,\n  1e5,\n  -0,\n  12345678901234567890,\n  2.50E-3\n]"));
    // The duplicate key "z" comes out twice and in its original place, so members are printed as
    // written rather than collected into a map.
    EXPECT_EQ(Pretty(u"{\"z\":1,\"a\":2,\"z\":3}"), QStringLiteral("{\n  \"z\": 1,\n  \"a\": 2,\n  \"z\": 3\n}"));
}

TEST(PrettyJsonTest, EscapesStringsMinimally)
{
    const Case cases[] = {
        { u"[\"a\\\"b\"]", u"\"a\\\"b\"" },
        { u"[\"a\\\\b\"]", u"\"a\\\\b\"" },
        { u"[\"\\b\\t\\n\\f\\r\"]", u"\"\\b\\t\\n\\f\\r\"" },
        { u"[\"\\u0001\"]", u"\"\\u0001\"" },
        { u"[\"\u007f\"]", u"\"\\u007F\"" },
        { u"[\"\u0085\"]", u"\"\\u0085\"" },
        { u"[\"\\u001f\"]", u"\"\\u001F\"" },
        { u"[\"<>&'\"]", u"\"<>&'\"" },
        { u"[\"\u00e9\\u00e9\"]", u"\"\u00e9\u00e9\"" },
        { u"[\"a\\/b\"]", u"\"a/b\"" },
        { u"[\"\U0001F600\"]", u"\"\U0001F600\"" },
        { u"[\"\\uD83D\\uDE00\"]", u"\"\U0001F600\"" },
        { u"[\"\\ud83d\\ude00\"]", u"\"\U0001F600\"" },
        // Text that merely looks like an escape stays as written.
        { u"[\"\\\\uD83D\\\\uDE00\"]", u"\"\\\\uD83D\\\\uDE00\"" },
    };
    for (const Case &c : cases) {
        const auto result = Pretty(c.input);
        // ASSERT ends the test on the first refused case, because the next line dereferences the
        // result.
        ASSERT_TRUE(result.has_value()) << QString::fromUtf16(c.input).toStdString();
        EXPECT_EQ(*result, QStringLiteral("[\n  ") + QString::fromUtf16(c.output) + QStringLiteral("\n]"))
            << QString::fromUtf16(c.input).toStdString();
    }
}

TEST(PrettyJsonTest, RefusesAnythingButStrictJson)
{
    // Each text breaks strict JSON. The cases cover comments, trailing commas, extra content or
    // truncation, empty or blank input, and leading zeros. They also cover numbers with missing
    // digits, a plus sign, NaN, unquoted or single-quoted strings, lone or broken escaped
    // surrogates, an unknown escape, a raw tab in a string, a partial literal, and a leading
    // no-break space.
    const char16_t *cases[] = {
        u"{\"a\":1 /* note */}",
        u"// note\n[1]",
        u"[1,2,]",
        u"{\"a\":1,}",
        u"[1] [2]",
        u"[1]x",
        u"  [1, 2",
        u"",
        u"   ",
        u"[01]",
        u"[1.]",
        u"[.5]",
        u"[+1]",
        u"[1e]",
        u"[NaN]",
        u"{a:1}",
        u"['a']",
        u"[\"\\uD83D\"]",
        u"[\"\\uDE00\"]",
        u"[\"\\uD83Dx\"]",
        u"[\"\\x41\"]",
        u"[\"tab\there\"]",
        u"[tru]",
        u"\u00a0[1]",
    };
    for (const char16_t *text : cases)
        EXPECT_FALSE(Pretty(text).has_value()) << QString::fromUtf16(text).toStdString();

    // Raw lone surrogates cannot come out as UTF-8.
    QString lone = QStringLiteral("[\"a\"]");
    // Index 2 is just after the opening quote, so the lone high surrogate lands inside the string
    // value.
    lone.insert(2, QChar(0xD800));
    EXPECT_FALSE(ClipboardTransforms::PrettyJson(lone).has_value());
    QString lowOnly = QStringLiteral("[\"a\"]");
    // The same with only a low surrogate, which is just as unpaired.
    lowOnly.insert(2, QChar(0xDC00));
    EXPECT_FALSE(ClipboardTransforms::PrettyJson(lowOnly).has_value());
}

TEST(PrettyJsonTest, AcceptsSixtyFourNestedContainersAndNoMore)
{
    // Builds depth opening brackets followed by as many closing ones; nested(64) is exactly at the
    // limit.
    const auto nested = [](int depth) { return QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']')); };
    EXPECT_TRUE(ClipboardTransforms::PrettyJson(nested(64)).has_value());
    EXPECT_FALSE(ClipboardTransforms::PrettyJson(nested(65)).has_value());
    // 63 objects, each holding key "k", plus the innermost [] make 64 containers. Wrapping the
    // whole in one more array makes 65, which is refused.
    QString objects;
    for (int i = 0; i < 63; ++i)
        objects += QStringLiteral("{\"k\":");
    objects += QStringLiteral("[]") + QString(63, QLatin1Char('}'));
    EXPECT_TRUE(ClipboardTransforms::PrettyJson(objects).has_value());
    EXPECT_FALSE(ClipboardTransforms::PrettyJson(QStringLiteral("[") + objects + QStringLiteral("]")).has_value());
    // Far deeper input is refused as well, without exhausting the stack.
    EXPECT_FALSE(ClipboardTransforms::PrettyJson(nested(100'000)).has_value());
    // The deep object form ends in a scalar, so the limit is checked on objects without an
    // innermost container.
    QString deepObjects;
    for (int i = 0; i < 100'000; ++i)
        deepObjects += QStringLiteral("{\"k\":");
    deepObjects += QStringLiteral("1") + QString(100'000, QLatin1Char('}'));
    EXPECT_FALSE(ClipboardTransforms::PrettyJson(deepObjects).has_value());
}

TEST(UnescapeSurrogatePairsTest, JoinsOnlyCompletePairs)
{
    const Case cases[] = {
        { u"\\\\u0041", u"\\\\u0041" },
        { u"\\uD83D", u"\\uD83D" },
        { u"\\uD83Dx\\uDE00", u"\\uD83Dx\\uDE00" },
        { u"a\\ud83d\\ude00b", u"a\U0001F600b" },
        { u"\\uD83D\\uDE00", u"\U0001F600" },
        { u"\\uD83D\\uDE0", u"\\uD83D\\uDE0" },
        { u"\\uDE00\\uD83D", u"\\uDE00\\uD83D" },
        { u"end\\", u"end\\" },
        { u"\\n\\t", u"\\n\\t" },
        { u"\\\\\\uD83D\\uDE00", u"\\\\\U0001F600" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClipboardTransforms::UnescapeSurrogatePairs(QStringView(c.input)), QString::fromUtf16(c.output))
            << QString::fromUtf16(c.input).toStdString();
}

TEST(RecognitionTest, JsonXmlAndUrls)
{
    // Only the first non-whitespace character matters here. An em space is skipped too, although
    // the strict parser refuses a leading U+00A0.
    EXPECT_TRUE(ClipboardTransforms::LooksLikeJson(u"  \n[1"));
    EXPECT_TRUE(ClipboardTransforms::LooksLikeJson(u"\u2003{"));
    EXPECT_FALSE(ClipboardTransforms::LooksLikeJson(u"x{"));
    EXPECT_FALSE(ClipboardTransforms::LooksLikeJson(u"   "));
    // As the cases show, the text trimmed of whitespace must start with < and end with >; "<a> x"
    // ends in x.
    EXPECT_TRUE(ClipboardTransforms::LooksLikeXml(u"<a/>\n  "));
    EXPECT_TRUE(ClipboardTransforms::LooksLikeXml(u"\t<a>x</a>"));
    EXPECT_FALSE(ClipboardTransforms::LooksLikeXml(u"<a> x"));
    EXPECT_FALSE(ClipboardTransforms::LooksLikeXml(u""));

    // Whitespace around the text is trimmed and the scheme ignores case. The cases show that only
    // http and https with a non-empty host and no inner space are accepted.
    for (const char *url : { " https://x.org ", "HTTPS://X.ORG", "http://example.com/a?b#c", "\nhttp://x\t" })
        EXPECT_TRUE(ClipboardTransforms::IsUrl(QString::fromUtf8(url))) << url;
    for (const char *text :
         { "ftp://x", "mailto:a@b", "example.com", "http://", "https:///path", "http://a b", "", "file:///etc" })
        EXPECT_FALSE(ClipboardTransforms::IsUrl(QString::fromUtf8(text))) << text;
}

class PrettyXmlTest : public TempHomeTest
{
protected:
    // An empty path restores the default formatter, so a script set by one test cannot reach the
    // next.
    ~PrettyXmlTest() override { ClipboardTransforms::SetXmlFormatterForTesting({}); }

    // Writes a /bin/sh script into the temporary home and returns its path for
    // SetXmlFormatterForTesting. Each call overwrites the same file.
    QString Script(const QByteArray &body)
    {
        const QString path = home.Root() + QStringLiteral("/formatter");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body);
        file.close();
        // Without the owner execute bit the script could not be started as a program.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
};

TEST_F(PrettyXmlTest, FormatsWellFormedXmlAndRefusesTheRest)
{
    // The default formatter adds an XML declaration when none is given and indents children by two
    // spaces. It keeps a declaration that is present, encoding included, and leaves no trailing
    // line feed.
    EXPECT_EQ(ClipboardTransforms::PrettyXml(QStringLiteral("<a><b>x</b><c/></a>")),
              QStringLiteral("<?xml version=\"1.0\"?>\n<a>\n  <b>x</b>\n  <c/>\n</a>"));
    EXPECT_EQ(ClipboardTransforms::PrettyXml(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\u00e9</a>")),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\u00e9</a>"));
    // A mismatched end tag and empty text are both refused.
    EXPECT_FALSE(ClipboardTransforms::PrettyXml(QStringLiteral("<a><b></a>")).has_value());
    EXPECT_FALSE(ClipboardTransforms::PrettyXml(QString()).has_value());
}

TEST_F(PrettyXmlTest, AMegabyteOfBrokenXmlEndsWithoutHanging)
{
    // Builds more than 1,048,576 UTF-16 units of broken elements: a duplicate attribute, an
    // undefined entity and a mismatched end tag, repeated.
    QString text = QStringLiteral("<root>");
    while (text.size() < 1024 * 1024)
        text += QStringLiteral("<a x='1' x='2'>&bogus;</b>\n");
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(ClipboardTransforms::PrettyXml(text).has_value());
    // The call must fail in under 5,000 ms in total, not run on through the whole error-laden
    // text.
    EXPECT_LT(timer.elapsed(), 3000 + 2000);
}

TEST_F(PrettyXmlTest, AFormatterThatDoesNotExitIsKilledAtTheDeadline)
{
    // The script reads all input, prints a valid result, closes its standard output and then
    // sleeps 30 s. The output is complete and at end of file, yet the process never exits, so
    // PrettyXml must return nothing at XmlDeadlineMs rather than use the output.
    ClipboardTransforms::SetXmlFormatterForTesting(
        Script("cat >/dev/null\nprintf '<a/>\\n'\nexec >&-\nexec sleep 30\n"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(ClipboardTransforms::PrettyXml(QStringLiteral("<a/>")).has_value());
    // The lower bound shows the call waited for the deadline instead of returning at end of file.
    // The upper bound rules out waiting for the 30 s sleep.
    EXPECT_GE(timer.elapsed(), ClipboardTransforms::XmlDeadlineMs - 100);
    EXPECT_LT(timer.elapsed(), ClipboardTransforms::XmlDeadlineMs + 3000);

    // A formatter path that does not exist cannot start, and the result is empty.
    ClipboardTransforms::SetXmlFormatterForTesting(home.Root() + QStringLiteral("/missing"));
    EXPECT_FALSE(ClipboardTransforms::PrettyXml(QStringLiteral("<a/>")).has_value());

    // Exit code 0 and output: the output without its final line feeds.
    ClipboardTransforms::SetXmlFormatterForTesting(Script("cat\nprintf '\\n\\n'\n"));
    // cat echoes "<a/>" and the script adds two line feeds, which are both stripped.
    EXPECT_EQ(ClipboardTransforms::PrettyXml(QStringLiteral("<a/>")), QStringLiteral("<a/>"));
}

}
