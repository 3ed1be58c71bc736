#include "Services/TavrenkJsonContext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

// Writes the list-file layout: two-space steps, one member per line, HTML-sensitive and non-ASCII characters as
// \uXXXX escapes of their UTF-16 units.
class ListWriter
{
public:
    void BeginEntry(bool first)
    {
        m_out += first ? "\n  {" : ",\n  {";
        m_firstMember = true;
    }
    void EndEntry() { m_out += "\n  }"; }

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
            m_out += "null";
    }
    void OptionalStringList(const char *name, const std::optional<QStringList> &value)
    {
        Name(name);
        if (!value) {
            m_out += "null";
            return;
        }
        if (value->isEmpty()) {
            m_out += "[]";
            return;
        }
        m_out += '[';
        for (qsizetype i = 0; i < value->size(); ++i) {
            m_out += i == 0 ? "\n      " : ",\n      ";
            Quoted(value->at(i));
        }
        m_out += "\n    ]";
    }

    QByteArray Finish(bool empty)
    {
        if (empty)
            return QByteArrayLiteral("[]");
        return "[" + m_out + "\n]";
    }

private:
    void Name(const char *name)
    {
        m_out += m_firstMember ? "\n    \"" : ",\n    \"";
        m_firstMember = false;
        m_out += name;
        m_out += "\": ";
    }

    void Quoted(const QString &value)
    {
        static const char hex[] = "0123456789ABCDEF";
        m_out += '"';
        for (const QChar ch : value) {
            const char16_t u = ch.unicode();
            switch (u) {
            case u'\b': m_out += "\\b"; continue;
            case u'\t': m_out += "\\t"; continue;
            case u'\n': m_out += "\\n"; continue;
            case u'\f': m_out += "\\f"; continue;
            case u'\r': m_out += "\\r"; continue;
            case u'\\': m_out += "\\\\"; continue;
            case u'"': case u'&': case u'\'': case u'+': case u'<': case u'>': case u'`':
                break;
            default:
                if (u >= 0x20 && u <= 0x7E) {
                    m_out += static_cast<char>(u);
                    continue;
                }
            }
            const char escape[] = { '\\', 'u', hex[(u >> 12) & 0xF], hex[(u >> 8) & 0xF], hex[(u >> 4) & 0xF],
                                    hex[u & 0xF] };
            m_out.append(escape, sizeof escape);
        }
        m_out += '"';
    }

    QByteArray m_out;
    bool m_firstMember = true;
};

// Member readers: false when the value has a type the member cannot take.
bool ReadString(const QJsonValue &value, QString &target)
{
    if (value.isNull())
        return true;
    if (!value.isString())
        return false;
    target = value.toString();
    return true;
}

bool ReadOptionalString(const QJsonValue &value, std::optional<QString> &target)
{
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
    if (!parsed)
        return false;
    target = *parsed;
    return true;
}

// The member tables: names in their written order, and how each is read. Unknown names are skipped.
void WriteEntry(ListWriter &writer, const Snippet &entry)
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
void WriteEntry(ListWriter &writer, const FileEntry &entry)
{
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

void WriteEntry(ListWriter &writer, const ClipboardEntry &entry)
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
    ListWriter writer;
    bool first = true;
    for (const auto &entry : list) {
        if (!entry)
            continue;
        writer.BeginEntry(first);
        WriteEntry(writer, *entry);
        writer.EndEntry();
        first = false;
    }
    return writer.Finish(first);
}

template <typename Entry>
ListReadResult<Entry> JsonListCodec<Entry>::Decode(const QByteArray &bytes) const
{
    ListReadResult<Entry> unreadable;
    QByteArray raw = bytes;
    if (raw.startsWith("\xEF\xBB\xBF"))
        raw.remove(0, 3);
    // Qt's parser rejects invalid UTF-8 outright; the list files read it as U+FFFD instead.
    const QByteArray utf8 = QString::fromUtf8(raw).toUtf8();

    qsizetype begin = 0, end = utf8.size();
    while (begin < end && IsJsonSpace(utf8[begin]))
        ++begin;
    while (end > begin && IsJsonSpace(utf8[end - 1]))
        --end;
    if (QByteArrayView(utf8).sliced(begin, end - begin) == "null")
        return { ListReadOutcome::NoList, {} };

    if (HasRawControlInString(utf8))
        return unreadable;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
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

template class JsonListCodec<Snippet>;
template class JsonListCodec<FileEntry>;
template class JsonListCodec<ClipboardEntry>;

const TavrenkJsonContext &TavrenkJsonContext::Default()
{
    static const TavrenkJsonContext context;
    return context;
}
