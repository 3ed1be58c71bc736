/*
 * Recognises and reformats clipboard text: a JSON or XML guess from the outer characters, a strict
 * JSON re-indenter, an XML formatter run as a child process, and an http or https URL check.
 * PrettyJson runs JsonReformatter, which parses and writes in the same pass and emits characters
 * beyond the Basic Multilingual Plane as escaped surrogate pairs. UnescapeSurrogatePairs then
 * turns those pairs back into raw characters. PrettyXml pipes the text through the program in
 * g_xmlFormatter, or the system's xmllint while that is empty. That path is the only state kept
 * between calls.
 */
#include "Services/ClipboardTransforms.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QUrl>

namespace {

// Nested objects and arrays accepted by PrettyJson; one more is refused.
constexpr int MaxJsonDepth = 64;
// Used whenever g_xmlFormatter is empty, which it is until SetXmlFormatterForTesting sets it.
const QString SystemXmlFormatter = QStringLiteral("/usr/bin/xmllint");
QString g_xmlFormatter;

// Only the four white-space characters the JSON grammar allows; any other, such as a non-breaking
// space, makes the parse fail.
bool IsJsonSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// The value of one hexadecimal digit in either case, or -1 for any other character.
int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Four hexadecimal digits at `at`, or -1.
int Hex4(QStringView text, qsizetype at)
{
    // Fewer than four characters left is refused rather than read past the end.
    if (at + 4 > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + 4; ++i) {
        const int digit = HexValue(text[i]);
        if (digit < 0)
            return -1;
        // Example: "00e9" builds 0, 0, 14 and then 233.
        value = value * 16 + digit;
    }
    return value;
}

void AppendUnicodeEscape(QString &out, unsigned unit)
{
    static const char Digits[] = "0123456789ABCDEF";
    out += QStringLiteral("\\u");
    for (int shift = 12; shift >= 0; shift -= 4)
        out += QLatin1Char(Digits[(unit >> shift) & 0xF]);
}

// Parses strict JSON and writes it indented in one pass, copying numbers as they stand.
class JsonReformatter
{
public:
    explicit JsonReformatter(QStringView text)
        : m_text(text)
    {
    }

    // Only JSON white space may follow the one top-level value, so "[1] [2]" is refused; m_out is
    // returned only when the whole text parsed.
    std::optional<QString> Run()
    {
        SkipSpace();
        if (!Value(0))
            return std::nullopt;
        SkipSpace();
        if (m_at != m_text.size())
            return std::nullopt;
        return m_out;
    }

private:
    bool AtEnd() const { return m_at >= m_text.size(); }
    QChar Peek() const { return AtEnd() ? QChar() : m_text[m_at]; }

    void SkipSpace()
    {
        while (!AtEnd() && IsJsonSpace(m_text[m_at]))
            ++m_at;
    }

    void NewLine(int level)
    {
        m_out += QLatin1Char('\n');
        m_out += QString(level * 2, QLatin1Char(' '));
    }

    // Picks the grammar rule by the first character. An opening bracket raises the depth by one,
    // so the outermost container has depth 1. Literals must match exactly in lower case: "True" is
    // refused.
    bool Value(int depth)
    {
        if (AtEnd())
            return false;
        const QChar c = m_text[m_at];
        if (c == u'{' || c == u'[')
            return Container(depth + 1, c == u'{');
        if (c == u'"')
            return String();
        if (c == u'-' || (c >= u'0' && c <= u'9'))
            return Number();
        for (const QStringView literal : { u"true", u"false", u"null" }) {
            if (m_text.mid(m_at).startsWith(literal)) {
                m_out += literal;
                m_at += literal.size();
                return true;
            }
        }
        return false;
    }

    bool Container(int depth, bool isObject)
    {
        // Depth 65 fails the whole parse instead of recursing further, which keeps the stack
        // bounded.
        if (depth > MaxJsonDepth)
            return false;
        const QChar close = isObject ? u'}' : u']';
        ++m_at;
        SkipSpace();
        if (Peek() == close) {
            ++m_at;
            m_out += isObject ? QStringLiteral("{}") : QStringLiteral("[]");
            return true;
        }
        // Example: "[1,2]" at depth 1 writes "[", a new line with two spaces and 1, then ",", the
        // same for 2, and finally a new line at level 0 and "]".
        m_out += isObject ? QLatin1Char('{') : QLatin1Char('[');
        // Levels of indentation equal the depth of the container being written.
        for (bool first = true;; first = false) {
            if (!first) {
                SkipSpace();
                if (Peek() == close) {
                    ++m_at;
                    NewLine(depth - 1);
                    m_out += close;
                    return true;
                }
                // Between members only a comma may follow, so "[1 2]" fails here. A comma followed
                // by the closing bracket also fails, because the loop then expects a value.
                if (Peek() != u',')
                    return false;
                ++m_at;
                m_out += QLatin1Char(',');
                SkipSpace();
            }
            NewLine(depth);
            if (isObject) {
                // Keys must be strings, and they pass through String, so escapes in keys are
                // rewritten the same way as in values.
                if (Peek() != u'"' || !String())
                    return false;
                SkipSpace();
                if (Peek() != u':')
                    return false;
                ++m_at;
                m_out += QStringLiteral(": ");
                SkipSpace();
            }
            if (!Value(depth))
                return false;
        }
    }

    bool Digits()
    {
        const qsizetype start = m_at;
        while (!AtEnd() && m_text[m_at] >= u'0' && m_text[m_at] <= u'9')
            ++m_at;
        return m_at > start;
    }

    // Follows the JSON number grammar. A leading 0 takes no further digits, so "01" stops after
    // the 0 and the leftover 1 fails the caller. A fraction or exponent needs at least one digit.
    // The matched text is copied unchanged, so "1.50E+3" stays as written.
    bool Number()
    {
        const qsizetype start = m_at;
        if (Peek() == u'-')
            ++m_at;
        if (Peek() == u'0')
            ++m_at;
        else if (!Digits())
            return false;
        if (Peek() == u'.') {
            ++m_at;
            if (!Digits())
                return false;
        }
        if (Peek() == u'e' || Peek() == u'E') {
            ++m_at;
            if (Peek() == u'+' || Peek() == u'-')
                ++m_at;
            if (!Digits())
                return false;
        }
        m_out += m_text.mid(start, m_at - start);
        return true;
    }

    // The code point of one escape or raw character; -1 for anything JSON refuses, lone surrogates included.
    int ReadStringCharacter()
    {
        const QChar c = m_text[m_at];
        if (c == u'\\') {
            if (m_at + 1 >= m_text.size())
                return -1;
            const QChar e = m_text[m_at + 1];
            m_at += 2;
            switch (e.unicode()) {
            case u'"': return '"';
            case u'\\': return '\\';
            case u'/': return '/';
            case u'b': return '\b';
            case u'f': return '\f';
            case u'n': return '\n';
            case u'r': return '\r';
            case u't': return '\t';
            case u'u': break;
            default: return -1;
            }
            const int unit = Hex4(m_text, m_at);
            if (unit < 0)
                return -1;
            m_at += 4;
            // A low surrogate with no high half before it is refused.
            if (QChar::isLowSurrogate(char32_t(unit)))
                return -1;
            if (!QChar::isHighSurrogate(char32_t(unit)))
                return unit;
            if (m_at + 6 > m_text.size() || m_text[m_at] != u'\\' || m_text[m_at + 1] != u'u')
                return -1;
            const int low = Hex4(m_text, m_at + 2);
            if (low < 0 || !QChar::isLowSurrogate(char32_t(low)))
                return -1;
            m_at += 6;
            return int(QChar::surrogateToUcs4(char16_t(unit), char16_t(low)));
        }
        // Raw control characters must be escaped in JSON, and a raw low surrogate here has no high
        // half before it.
        if (c.unicode() < 0x20 || c.isLowSurrogate())
            return -1;
        ++m_at;
        if (!c.isHighSurrogate())
            return c.unicode();
        // A raw high surrogate needs its raw low half next.
        if (AtEnd() || !m_text[m_at].isLowSurrogate())
            return -1;
        return int(QChar::surrogateToUcs4(c, m_text[m_at++]));
    }

    bool String()
    {
        ++m_at;
        m_out += QLatin1Char('"');
        for (;;) {
            if (AtEnd())
                return false;
            if (m_text[m_at] == u'"') {
                ++m_at;
                m_out += QLatin1Char('"');
                return true;
            }
            const int code = ReadStringCharacter();
            if (code < 0)
                return false;
            WriteEscaped(char32_t(code));
        }
    }

    void WriteEscaped(char32_t code)
    {
        switch (code) {
        case '"': m_out += QStringLiteral("\\\""); return;
        case '\\': m_out += QStringLiteral("\\\\"); return;
        case '\b': m_out += QStringLiteral("\\b"); return;
        case '\t': m_out += QStringLiteral("\\t"); return;
        case '\n': m_out += QStringLiteral("\\n"); return;
        case '\f': m_out += QStringLiteral("\\f"); return;
        case '\r': m_out += QStringLiteral("\\r"); return;
        default: break;
        }
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
            AppendUnicodeEscape(m_out, code);
        } else if (QChar::requiresSurrogates(code)) {
            // Characters beyond the Basic Multilingual Plane leave the writer as their escaped surrogate pair;
            // UnescapeSurrogatePairs turns them back into the character afterwards.
            AppendUnicodeEscape(m_out, QChar::highSurrogate(code));
            AppendUnicodeEscape(m_out, QChar::lowSurrogate(code));
        } else {
            m_out += QChar(char16_t(code));
        }
    }

    QStringView m_text;
    qsizetype m_at = 0;
    QString m_out;
};

}

// Only a cheap guess for choosing a transform: QChar::isSpace accepts more white space than JSON
// does, and the text may still fail PrettyJson.
bool ClipboardTransforms::LooksLikeJson(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return i < text.size() && (text[i] == u'{' || text[i] == u'[');
}

std::optional<QString> ClipboardTransforms::PrettyJson(QStringView text)
{
    const std::optional<QString> written = JsonReformatter(text).Run();
    if (!written)
        return std::nullopt;
    // Turns the escaped pairs that WriteEscaped wrote for supplementary characters back into raw
    // characters.
    return UnescapeSurrogatePairs(*written);
}

QString ClipboardTransforms::UnescapeSurrogatePairs(QStringView text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype length = text.size();
    qsizetype i = 0;
    while (i < length) {
        const QChar c = text[i];
        if (c != u'\\' || i + 1 == length) {
            out += c;
            ++i;
            continue;
        }
        const QChar next = text[i + 1];
        if (next == u'u' && i + 11 < length) {
            const int high = Hex4(text, i + 2);
            const int low = Hex4(text, i + 8);
            // Only a high half followed by a low half is joined; a reversed pair or a lone half
            // stays escaped.
            if (high >= 0xD800 && high <= 0xDBFF && text[i + 6] == u'\\' && text[i + 7] == u'u' && low >= 0xDC00
                && low <= 0xDFFF) {
                out += QChar(char16_t(high));
                out += QChar(char16_t(low));
                i += 12;
                continue;
            }
        }
        // An escaped backslash, or any escape that is not a pair: both characters go through untouched, so the
        // second can never start an escape of its own.
        out += c;
        out += next;
        i += 2;
    }
    return out;
}

bool ClipboardTransforms::LooksLikeXml(QStringView text)
{
    // Only the outer characters are looked at; PrettyXml decides whether the text is well-formed.
    const QStringView trimmed = text.trimmed();
    return trimmed.startsWith(u'<') && trimmed.endsWith(u'>');
}

std::optional<QString> ClipboardTransforms::PrettyXml(const QString &text)
{
    QProcess process;
    // The formatter's complaints about malformed input are not needed, and an unread pipe could stall it.
    process.setStandardErrorFile(QProcess::nullDevice());
    // "--format -" reads standard input and loads no external DTD or entity.
    process.start(g_xmlFormatter.isEmpty() ? SystemXmlFormatter : g_xmlFormatter,
                  { QStringLiteral("--format"), QStringLiteral("-") });
    // Fails when the program cannot be run, for instance when the formatter path does not exist.
    if (!process.waitForStarted(XmlDeadlineMs))
        return std::nullopt;
    // QProcess writes the input while it waits below, reading the output at the same time, so a formatter that
    // fills its output pipe before it has read all of its input cannot deadlock us.
    process.write(text.toUtf8());
    process.closeWriteChannel();
    // The deadline starts only once all input has been handed over.
    QDeadlineTimer deadline(XmlDeadlineMs);
    if (!process.waitForFinished(int(deadline.remainingTime()))) {
        // On timeout the child is killed and then waited for up to another XmlDeadlineMs, so it is
        // reaped before returning.
        process.kill();
        process.waitForFinished(XmlDeadlineMs);
        return std::nullopt;
    }
    // A crash or a non-zero exit, which is how the formatter rejects malformed XML, yields none.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    QString output = QString::fromUtf8(process.readAllStandardOutput());
    if (output.isEmpty())
        return std::nullopt;
    // Newlines the formatter appends are removed, so the result ends with the last line of markup.
    while (output.endsWith(QLatin1Char('\n')))
        output.chop(1);
    return output;
}

bool ClipboardTransforms::IsUrl(const QString &text)
{
    // A relative or scheme-less text has no http scheme and fails below; "http:foo" parses but has
    // no host and is refused too.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

void ClipboardTransforms::SetXmlFormatterForTesting(const QString &program) { g_xmlFormatter = program; }
