/*
 * Encodes and decodes the three list files. One ListWriter template writes over two sinks:
 * TextSink keeps the bytes and LengthSink only counts them, so EncodedSize agrees with Encode byte
 * for byte. Decode repairs the bytes (byte-order mark, invalid UTF-8) and rejects raw control
 * characters that Qt's parser would allow. It then fills fresh entries through the per-type
 * ReadMember overloads. DecodeHead closes a truncated text after its last whole element and passes
 * that to Decode.
 */
#include "Services/TavrenkJsonContext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

// Where the writer's bytes go: into the text, or only into its length.
class TextSink
{
public:
    void Append(const char *bytes, qsizetype size) { m_text.append(bytes, size); }
    void Append(const char *text) { m_text.append(text); }
    void Append(char c) { m_text.append(c); }
    QByteArray Take() { return std::move(m_text); }

private:
    QByteArray m_text;
};

// Each Append must add exactly as many bytes as its TextSink twin, or EncodedSize stops adding up
// to Encode's length.
class LengthSink
{
public:
    void Append(const char *, qsizetype size) { m_size += size; }
    void Append(const char *text) { m_size += qstrlen(text); }
    void Append(char) { ++m_size; }
    qint64 Size() const { return m_size; }

private:
    qint64 m_size = 0;
};

// Writes the list-file layout: two-space steps, one member per line, HTML-sensitive and non-ASCII characters as
// \uXXXX escapes of their UTF-16 units.
template <typename Sink>
class ListWriter
{
public:
    // Every entry but the first starts with a comma; resetting m_firstMember keeps the entry's
    // first member from getting one too.
    void BeginEntry(bool first)
    {
        m_out.Append(first ? "\n  {" : ",\n  {");
        m_firstMember = true;
    }
    void EndEntry() { m_out.Append("\n  }"); }

    void String(const char *name, const QString &value)
    {
        Name(name);
        Quoted(value);
    }
    void OptionalString(const char *name, const std::optional<QString> &value)
    {
        Name(name);
        if (value)
            Quoted(*value);
        else
            m_out.Append("null");
    }
    // Null for no list, [] for an empty one; otherwise each item goes on its own line at six
    // spaces, with the bracket closed at four, one level inside the member.
    void OptionalStringList(const char *name, const std::optional<QStringList> &value)
    {
        Name(name);
        if (!value) {
            m_out.Append("null");
            return;
        }
        if (value->isEmpty()) {
            m_out.Append("[]");
            return;
        }
        m_out.Append('[');
        for (qsizetype i = 0; i < value->size(); ++i) {
            m_out.Append(i == 0 ? "\n      " : ",\n      ");
            Quoted(value->at(i));
        }
        m_out.Append("\n    ]");
    }

    // The writer's output comes after a "[" and before a "\n]" (or is "[]"), which the caller adds.
    Sink &Out() { return m_out; }

private:
    // The name is appended without escaping, so it must be a literal that needs none.
    void Name(const char *name)
    {
        m_out.Append(m_firstMember ? "\n    \"" : ",\n    \"");
        m_firstMember = false;
        m_out.Append(name);
        m_out.Append("\": ");
    }

    void Quoted(const QString &value)
    {
        static const char hex[] = "0123456789ABCDEF";
        m_out.Append('"');
        for (const QChar ch : value) {
            const char16_t u = ch.unicode();
            switch (u) {
            case u'\b': m_out.Append("\\b"); continue;
            case u'\t': m_out.Append("\\t"); continue;
            case u'\n': m_out.Append("\\n"); continue;
            case u'\f': m_out.Append("\\f"); continue;
            case u'\r': m_out.Append("\\r"); continue;
            case u'\\': m_out.Append("\\\\"); continue;
            case u'"':
            case u'&':
            case u'\'':
            case u'+':
            case u'<':
            case u'>':
            case u'`': break;
            default:
                if (u >= 0x20 && u <= 0x7E) {
                    m_out.Append(static_cast<char>(u));
                    continue;
                }
            }
            // Hex digits run from the high nibble down, so U+00E9 gives 0, 0, E, 9; the six bytes
            // carry no terminator.
            const char escape[]
                = { '\\', 'u', hex[(u >> 12) & 0xF], hex[(u >> 8) & 0xF], hex[(u >> 4) & 0xF], hex[u & 0xF] };
            m_out.Append(escape, sizeof escape);
        }
        m_out.Append('"');
    }

    Sink m_out;
    bool m_firstMember = true;
};

// Member readers: false when the value has a type the member cannot take.
bool ReadString(const QJsonValue &value, QString &target)
{
    if (value.isNull())
        return true;
    // Any other type, such as a number, makes Decode reject the whole text.
    if (!value.isString())
        return false;
    target = value.toString();
    return true;
}

bool ReadOptionalString(const QJsonValue &value, std::optional<QString> &target)
{
    // Unlike ReadString, null resets the optional, so null and an empty string stay distinct.
    if (value.isNull()) {
        target.reset();
        return true;
    }
    if (!value.isString())
        return false;
    target = value.toString();
    return true;
}

bool ReadOptionalStringList(const QJsonValue &value, std::optional<QStringList> &target)
{
    if (value.isNull()) {
        target.reset();
        return true;
    }
    if (!value.isArray())
        return false;
    QStringList items;
    for (const QJsonValue item : value.toArray()) {
        // Null items are dropped, so ["a", null] reads as one path; any other non-string fails the
        // member.
        if (item.isNull())
            continue;
        if (!item.isString())
            return false;
        items.append(item.toString());
    }
    target = std::move(items);
    return true;
}

bool ReadDateTime(const QJsonValue &value, DateTimeValue &target)
{
    if (value.isNull())
        return true;
    if (!value.isString())
        return false;
    const auto parsed = DateTimeValue::ParseIso8601(value.toString());
    // A string that is not valid ISO 8601 fails just like a wrong type.
    if (!parsed)
        return false;
    target = *parsed;
    return true;
}

// The member tables: names in their written order, and how each is read. Unknown names are skipped.
template <typename Sink>
void WriteEntry(ListWriter<Sink> &writer, const Snippet &entry)
{
    writer.String("Name", entry.Name);
    writer.String("Text", entry.Text);
}

bool ReadMember(Snippet &entry, const QString &name, const QJsonValue &value)
{
    if (name == QLatin1String("Name"))
        return ReadString(value, entry.Name);
    if (name == QLatin1String("Text"))
        return ReadString(value, entry.Text);
    return true;
}

// "Missing" lives in memory only.
template <typename Sink>
void WriteEntry(ListWriter<Sink> &writer, const FileEntry &entry)
{
    // These calls fix the written order; reading goes by name, so reordering them changes the
    // bytes but not what reads back.
    writer.String("Name", entry.Name);
    writer.String("LastPath", entry.LastPath);
    writer.String("Bookmark", entry.Bookmark);
}

bool ReadMember(FileEntry &entry, const QString &name, const QJsonValue &value)
{
    if (name == QLatin1String("Name"))
        return ReadString(value, entry.Name);
    if (name == QLatin1String("LastPath"))
        return ReadString(value, entry.LastPath);
    if (name == QLatin1String("Bookmark"))
        return ReadString(value, entry.Bookmark);
    return true;
}

template <typename Sink>
void WriteEntry(ListWriter<Sink> &writer, const ClipboardEntry &entry)
{
    writer.String("Kind", entry.Kind);
    writer.String("Text", entry.Text);
    writer.OptionalStringList("FilePaths", entry.FilePaths);
    writer.OptionalString("ImagePath", entry.ImagePath);
    writer.String("CopiedAt", entry.CopiedAt.ToIso8601());
}

bool ReadMember(ClipboardEntry &entry, const QString &name, const QJsonValue &value)
{
    if (name == QLatin1String("Kind"))
        return ReadString(value, entry.Kind);
    if (name == QLatin1String("Text"))
        return ReadString(value, entry.Text);
    if (name == QLatin1String("FilePaths"))
        return ReadOptionalStringList(value, entry.FilePaths);
    if (name == QLatin1String("ImagePath"))
        return ReadOptionalString(value, entry.ImagePath);
    if (name == QLatin1String("CopiedAt"))
        return ReadDateTime(value, entry.CopiedAt);
    return true;
}

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Qt's parser lets raw control characters through inside strings; standard JSON forbids them.
bool HasRawControlInString(const QByteArray &utf8)
{
    bool inString = false;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (!inString) {
            inString = c == '"';
            continue;
        }
        // A backslash skips the next byte, so an escaped quote does not close the string; UTF-8
        // multibyte sequences never hold bytes below 0x20.
        if (c == '\\')
            ++i;
        else if (c == '"')
            inString = false;
        else if (c < 0x20)
            return true;
    }
    return false;
}

}

template <typename Entry>
QByteArray JsonListCodec<Entry>::Encode(const List &list) const
{
    ListWriter<TextSink> writer;
    writer.Out().Append('[');
    bool first = true;
    for (const auto &entry : list) {
        // A null pointer leaves `first` unchanged, so the next real entry still gets no leading
        // comma.
        if (!entry)
            continue;
        writer.BeginEntry(first);
        WriteEntry(writer, *entry);
        writer.EndEntry();
        first = false;
    }
    // Framing: an empty list is the two bytes []. Otherwise [ and the final line break with ] add
    // three bytes. The first entry is one byte shorter than EncodedSize counts, since it has no
    // comma, so the total is the entries plus two.
    writer.Out().Append(first ? "]" : "\n]");
    return writer.Out().Take();
}

template <typename Entry>
qint64 JsonListCodec<Entry>::EncodedSize(const Entry &entry) const
{
    ListWriter<LengthSink> writer;
    writer.BeginEntry(false);
    WriteEntry(writer, entry);
    writer.EndEntry();
    return writer.Out().Size();
}

template <typename Entry>
ListReadResult<Entry> JsonListCodec<Entry>::Decode(const QByteArray &bytes) const
{
    ListReadResult<Entry> unreadable;
    QByteArray raw = bytes;
    if (raw.startsWith("\xEF\xBB\xBF"))
        raw.remove(0, 3);
    // Qt's parser rejects invalid UTF-8 outright; the list files read it as U+FFFD instead. Valid text is taken
    // as it is: the round trip would hold the text three more times over.
    const QByteArray utf8 = QUtf8StringView(raw).isValidUtf8() ? raw : QString::fromUtf8(raw).toUtf8();

    qsizetype begin = 0, end = utf8.size();
    while (begin < end && IsJsonSpace(utf8[begin]))
        ++begin;
    while (end > begin && IsJsonSpace(utf8[end - 1]))
        --end;
    // Only the bare word null, with JSON whitespace around it, means no list; anything else must
    // parse as an array.
    if (QByteArrayView(utf8).sliced(begin, end - begin) == "null")
        return { ListReadOutcome::NoList, {} };

    if (HasRawControlInString(utf8))
        return unreadable;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    // Valid JSON that is not an array, such as an object, is unreadable rather than an empty list.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return unreadable;

    ListReadResult<Entry> result { ListReadOutcome::List, {} };
    const QJsonArray array = document.array();
    result.Entries.reserve(static_cast<size_t>(array.size()));
    for (const QJsonValue element : array) {
        if (element.isNull())
            continue;
        if (!element.isObject())
            return unreadable;
        // Each element fills a fresh default entry; one bad member discards the whole result,
        // entries already read included.
        auto entry = std::make_shared<Entry>();
        const QJsonObject object = element.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!ReadMember(*entry, it.key(), it.value()))
                return unreadable;
        }
        result.Entries.push_back(std::move(entry));
    }
    return result;
}

template <typename Entry>
ListReadResult<Entry> JsonListCodec<Entry>::DecodeHead(const QByteArray &head) const
{
    // The end of the last element that is whole: after its closing brace, or at the comma that follows it. What
    // comes after, the element cut short, is left out and the array closed in its place.
    qsizetype depth = 0;
    qsizetype wholeUpTo = -1;
    bool inString = false;
    // Depth counts brackets and braces outside strings. Depth 1 is inside the outer array, so a
    // close back to 1, or a comma at 1, ends a whole element.
    for (qsizetype i = 0; i < head.size(); ++i) {
        const char c = head[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{': ++depth; break;
        case ']':
        case '}':
            // Example: in the head [ {"Name": "a"}, {"Na the first } drops depth to 1 and sets
            // wholeUpTo just past it. The comma then moves wholeUpTo onto itself, and the cut
            // second entry is left out.
            if (--depth == 1)
                wholeUpTo = i + 1;
            else if (depth < 1)
                return Decode(head); // The list ends within the head: nothing was cut.
            break;
        case ',':
            if (depth == 1)
                wholeUpTo = i;
            break;
        default: break;
        }
    }
    // No whole element at all gives the default result, which is Unreadable.
    if (wholeUpTo < 0)
        return {};
    ListReadResult<Entry> result = Decode(head.first(wholeUpTo) + "\n]");
    // Whole elements that were all null decode to an empty list, which counts as no complete
    // entry.
    if (result.Outcome == ListReadOutcome::List && result.Entries.empty())
        return {};
    return result;
}

// The only instantiations; the header's extern declarations stop other files from instantiating
// these templates themselves.
template class JsonListCodec<Snippet>;
template class JsonListCodec<FileEntry>;
template class JsonListCodec<ClipboardEntry>;

const TavrenkJsonContext &TavrenkJsonContext::Default()
{
    // Built once on the first call; C++ makes the initialization of a function-local static
    // thread-safe.
    static const TavrenkJsonContext context;
    return context;
}
