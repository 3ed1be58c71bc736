#include "platform/PlistValue.h"

#include <plist/plist.h>

#include <QTimeZone>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <locale.h>
#include <memory>
#include <vector>

namespace {

// libplist formats and parses reals with the C library, which follows the thread's LC_NUMERIC: under a
// comma-decimal locale "<real>12.5</real>" would read 12. Every call runs under the C numeric locale.
class CNumericLocale
{
public:
    CNumericLocale()
        : m_locale(newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr)))
    {
        if (m_locale)
            m_previous = uselocale(m_locale);
    }
    ~CNumericLocale()
    {
        if (m_locale) {
            uselocale(m_previous);
            freelocale(m_locale);
        }
    }
    CNumericLocale(const CNumericLocale &) = delete;
    CNumericLocale &operator=(const CNumericLocale &) = delete;

private:
    locale_t m_locale;
    locale_t m_previous = nullptr;
};

struct NodeDeleter
{
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};
using NodePtr = std::unique_ptr<void, NodeDeleter>;

// Property-list dates count seconds from 2001-01-01 UTC.
const QDateTime &ReferenceDate()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return reference;
}

// The object table of a binary property list, read without libplist (see BinaryPlistIsSafe). Objects lie
// between the header and the offset table; anything reaching past that start is not read.
class BinaryPlist
{
public:
    // An object's references: an array's or a set's items, a dictionary's keys and then its values.
    struct Contents
    {
        bool container = false;
        uint64_t first = 0;
        uint64_t references = 0;
        uint64_t keys = 0;
    };

    // None when the bytes are not a binary property list with a sound trailer; libplist refuses those itself.
    static std::optional<BinaryPlist> Open(const QByteArray &bytes)
    {
        constexpr uint64_t HeaderSize = 8;
        constexpr uint64_t TrailerSize = 32;
        if (!bytes.startsWith("bplist00") || static_cast<uint64_t>(bytes.size()) < HeaderSize + TrailerSize)
            return std::nullopt;
        BinaryPlist plist(bytes);
        const uint64_t trailer = static_cast<uint64_t>(bytes.size()) - TrailerSize;
        plist.m_offsetSize = plist.m_data[trailer + 6];
        plist.m_refSize = plist.m_data[trailer + 7];
        plist.m_objectCount = plist.UInt(trailer + 8, 8);
        plist.m_topObject = plist.UInt(trailer + 16, 8);
        plist.m_tableOffset = plist.UInt(trailer + 24, 8);
        if (plist.m_offsetSize < 1 || plist.m_offsetSize > 8 || plist.m_refSize < 1 || plist.m_refSize > 8
            || plist.m_tableOffset >= trailer || plist.m_topObject >= plist.m_objectCount
            || plist.m_objectCount > (trailer - plist.m_tableOffset) / plist.m_offsetSize)
            return std::nullopt;
        return plist;
    }

    uint64_t ObjectCount() const { return m_objectCount; }
    uint64_t TopObject() const { return m_topObject; }

    // What the object holds; none when it does not fit before the offset table, or when it is an array, set,
    // dictionary or UTF-16 text whose element count is not an integer of 1, 2, 4 or 8 bytes (libplist takes a
    // count of up to 32,768 bytes by its last eight, so the object's contents would reach it unchecked).
    std::optional<Contents> Read(uint64_t object) const
    {
        uint64_t offset = 0;
        if (!Offset(object, &offset))
            return std::nullopt;
        // 0x6 UTF-16 text; 0xA array, 0xB ordered set, 0xC set, 0xD dictionary (keys, then values).
        const int kind = m_data[offset] >> 4;
        if (kind != 0x6 && (kind < 0xA || kind > 0xD))
            return Contents {};
        uint64_t count = 0;
        uint64_t first = 0;
        if (!Count(offset, &count, &first))
            return std::nullopt;
        if (kind == 0x6)
            return Contents {};
        if (count > m_tableOffset)
            return std::nullopt;
        const uint64_t references = kind == 0xD ? 2 * count : count;
        if (references > (m_tableOffset - first) / m_refSize)
            return std::nullopt;
        return Contents { true, first, references, kind == 0xD ? count : 0 };
    }

    uint64_t Reference(const Contents &contents, uint64_t index) const
    {
        return UInt(contents.first + index * m_refSize, m_refSize);
    }

    // Whether the object is UTF-16 text holding U+0000; none when the text does not fit before the offset table.
    std::optional<bool> IsTextWithNul(uint64_t object) const
    {
        uint64_t offset = 0;
        uint64_t units = 0;
        uint64_t first = 0;
        if (!Offset(object, &offset))
            return std::nullopt;
        if (m_data[offset] >> 4 != 0x6)
            return false;
        if (!Count(offset, &units, &first) || units > (m_tableOffset - first) / 2)
            return std::nullopt;
        for (uint64_t unit = 0; unit < units; ++unit) {
            if (m_data[first + 2 * unit] == 0 && m_data[first + 2 * unit + 1] == 0)
                return true;
        }
        return false;
    }

private:
    explicit BinaryPlist(const QByteArray &bytes)
        : m_data(reinterpret_cast<const uchar *>(bytes.constData()))
    {
    }

    // A big-endian integer of `width` bytes; the caller has checked that it lies inside the file.
    uint64_t UInt(uint64_t at, int width) const
    {
        uint64_t result = 0;
        for (int i = 0; i < width; ++i)
            result = (result << 8) | m_data[at + i];
        return result;
    }
    bool Offset(uint64_t object, uint64_t *offset) const
    {
        if (object >= m_objectCount)
            return false;
        *offset = UInt(m_tableOffset + object * m_offsetSize, m_offsetSize);
        return *offset < m_tableOffset;
    }
    // An object's element count: the marker's low nibble, or 0xF and an integer object of 1, 2, 4 or 8 bytes
    // after the marker. `first` is where the elements start.
    bool Count(uint64_t offset, uint64_t *count, uint64_t *first) const
    {
        const uchar marker = m_data[offset];
        if ((marker & 0x0F) != 0x0F) {
            *count = marker & 0x0F;
            *first = offset + 1;
            return true;
        }
        if (offset + 1 >= m_tableOffset || (m_data[offset + 1] & 0xF0) != 0x10 || (m_data[offset + 1] & 0x0F) > 3)
            return false;
        const int width = 1 << (m_data[offset + 1] & 0x0F);
        if (m_tableOffset - (offset + 2) < static_cast<uint64_t>(width))
            return false;
        *count = UInt(offset + 2, width);
        *first = offset + 2 + width;
        return true;
    }

    const uchar *m_data;
    int m_offsetSize = 0;
    int m_refSize = 0;
    uint64_t m_objectCount = 0;
    uint64_t m_topObject = 0;
    uint64_t m_tableOffset = 0;
};

// No preferences file or settings backup holds near this many values.
constexpr uint64_t MaxBinaryValues = 10'000;

// Whether libplist may read the bytes; true for anything but a binary property list, whose objects are walked
// here first, each measured once:
// - libplist builds, converts and frees its nodes recursively, and reads deep nesting in quadratic time: arrays,
//   sets and dictionaries may nest PlistValue::MaxNesting deep, and no object may contain itself.
// - libplist's binary reader copies an array or dictionary once for every reference to it, so a file of 150
//   bytes whose containers each refer twice to the next would grow into billions of values: the values the file
//   stands for are counted, every copy included, and may not outnumber MaxBinaryValues or the file's bytes.
// - libplist asserts in plist_get_key_val that a dictionary key holds no NUL byte, and its binary reader lets one
//   through from a UTF-16 key holding U+0000 (its XML reader cuts keys at the NUL): such a file would abort the
//   program.
// An object that does not fit where the walk reads it makes the file unsafe too; libplist refuses those.
bool BinaryPlistIsSafe(const QByteArray &bytes)
{
    const std::optional<BinaryPlist> plist = BinaryPlist::Open(bytes);
    if (!plist)
        return true;
    const uint64_t objects = plist->ObjectCount();
    if (objects > MaxBinaryValues)
        return false;
    const uint64_t maxValues = std::min(MaxBinaryValues, static_cast<uint64_t>(bytes.size()));

    enum : uint8_t { Unseen, OnPath, Done };
    std::vector<uint8_t> state(objects, Unseen);
    // For each finished object: the containers nested in it and the values it stands for, itself included.
    std::vector<uint8_t> nesting(objects, 0);
    std::vector<uint64_t> values(objects, 0);
    std::vector<bool> keyLooked(objects, false);
    struct Frame
    {
        uint64_t object;
        BinaryPlist::Contents contents;
        uint64_t next = 0;
        uint8_t deepestChild = 0;
        uint64_t values = 1;
    };
    std::vector<Frame> path;
    const auto enter = [&](uint64_t object) {
        const std::optional<BinaryPlist::Contents> contents = plist->Read(object);
        if (!contents)
            return false;
        state[object] = OnPath;
        path.push_back({ object, *contents });
        return true;
    };
    if (!enter(plist->TopObject()))
        return false;
    while (!path.empty()) {
        Frame &frame = path.back();
        // Every object on the path but the last is a container, so the path never grows past MaxNesting + 1.
        if (frame.contents.container && path.size() > static_cast<size_t>(PlistValue::MaxNesting))
            return false;
        if (frame.next == frame.contents.references) {
            const auto own = static_cast<uint8_t>(frame.deepestChild + (frame.contents.container ? 1 : 0));
            const uint64_t ownValues = frame.values;
            nesting[frame.object] = own;
            values[frame.object] = ownValues;
            state[frame.object] = Done;
            path.pop_back();
            if (!path.empty()) {
                Frame &parent = path.back();
                parent.deepestChild = std::max(parent.deepestChild, own);
                if ((parent.values += ownValues) > maxValues)
                    return false;
            }
            continue;
        }
        const uint64_t child = plist->Reference(frame.contents, frame.next);
        const bool isKey = frame.next < frame.contents.keys;
        ++frame.next;
        if (child >= objects || state[child] == OnPath)
            return false;
        if (isKey && !keyLooked[child]) {
            keyLooked[child] = true;
            if (plist->IsTextWithNul(child) != std::optional<bool>(false))
                return false;
        }
        if (state[child] == Done) {
            // The path so far plus the child's own nesting.
            if (path.size() + nesting[child] > static_cast<size_t>(PlistValue::MaxNesting))
                return false;
            frame.deepestChild = std::max(frame.deepestChild, nesting[child]);
            if ((frame.values += values[child]) > maxValues)
                return false;
            continue;
        }
        if (!enter(child))
            return false;
    }
    return true;
}

// `level` is the nesting of `node`'s container (0 for the root); a container past MaxNesting sets `tooDeep`.
std::optional<PlistValue> FromNode(plist_t node, int level, bool &tooDeep)
{
    const plist_type type = plist_get_node_type(node);
    if ((type == PLIST_ARRAY || type == PLIST_DICT) && level >= PlistValue::MaxNesting) {
        tooDeep = true;
        return std::nullopt;
    }
    switch (type) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return PlistValue::FromBool(value != 0);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // libplist 2.2 keeps every integer as unsigned; negative values come back through the cast.
        return PlistValue::FromInteger(static_cast<int64_t>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return PlistValue::FromReal(value);
    }
    case PLIST_STRING: {
        // Not plist_get_string_val: libplist asserts there that the text holds no NUL byte, so one such byte in
        // a file would abort the program. The text ends at the NUL, as libplist's XML reader and writer see it.
        uint64_t length = 0;
        const char *text = plist_get_string_ptr(node, &length);
        return PlistValue::FromString(text ? QString::fromUtf8(text, qstrnlen(text, length)) : QString());
    }
    case PLIST_DATE: {
        int32_t seconds = 0, microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        const qint64 ms = static_cast<qint64>(seconds) * 1000 + microseconds / 1000;
        return PlistValue::FromDate(ReferenceDate().addMSecs(ms));
    }
    case PLIST_DATA: {
        char *bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        const QByteArray value(bytes ? bytes : "", static_cast<qsizetype>(length));
        free(bytes);
        return PlistValue::FromData(value);
    }
    case PLIST_ARRAY: {
        PlistValue::Array items;
        const uint32_t count = plist_array_get_size(node);
        for (uint32_t i = 0; i < count && !tooDeep; ++i) {
            if (auto item = FromNode(plist_array_get_item(node, i), level + 1, tooDeep))
                items.push_back(std::move(*item));
        }
        return PlistValue::FromArray(std::move(items));
    }
    case PLIST_DICT: {
        PlistValue::Dict dict;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter)
            return PlistValue::FromDict(std::move(dict));
        while (!tooDeep) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            if (!value) {
                free(key);
                break;
            }
            if (auto item = FromNode(value, level + 1, tooDeep))
                dict.insert_or_assign(QString::fromUtf8(key ? key : ""), std::move(*item));
            free(key);
        }
        free(iter);
        return PlistValue::FromDict(std::move(dict));
    }
    default:
        // Keyed-archiver UIDs and anything else we do not model are dropped.
        return std::nullopt;
    }
}

// None for a value nested deeper than MaxNesting.
plist_t ToNode(const PlistValue &value, int level)
{
    switch (value.type()) {
    case PlistValue::Type::Bool: return plist_new_bool(value.boolValue() ? 1 : 0);
    case PlistValue::Type::Integer: return plist_new_uint(static_cast<uint64_t>(value.integerValue()));
    case PlistValue::Type::Real: return plist_new_real(value.realValue());
    case PlistValue::Type::String: return plist_new_string(value.stringValue().toUtf8().constData());
    case PlistValue::Type::Date: {
        const qint64 ms = ReferenceDate().msecsTo(value.dateValue());
        const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        const qint64 micro = (ms - seconds * 1000) * 1000;
        return plist_new_date(static_cast<int32_t>(seconds), static_cast<int32_t>(micro));
    }
    case PlistValue::Type::Data:
        return plist_new_data(value.dataValue().constData(), static_cast<uint64_t>(value.dataValue().size()));
    case PlistValue::Type::Array: {
        if (level >= PlistValue::MaxNesting)
            return nullptr;
        NodePtr array(plist_new_array());
        for (const PlistValue &item : value.arrayValue()) {
            plist_t node = ToNode(item, level + 1);
            if (!node)
                return nullptr;
            plist_array_append_item(static_cast<plist_t>(array.get()), node);
        }
        return static_cast<plist_t>(array.release());
    }
    case PlistValue::Type::Dict: {
        if (level >= PlistValue::MaxNesting)
            return nullptr;
        NodePtr dict(plist_new_dict());
        for (const auto &[key, item] : value.dictValue()) {
            plist_t node = ToNode(item, level + 1);
            if (!node)
                return nullptr;
            plist_dict_set_item(static_cast<plist_t>(dict.get()), key.toUtf8().constData(), node);
        }
        return static_cast<plist_t>(dict.release());
    }
    }
    return plist_new_string("");
}

bool IsContainer(PlistValue::Type type) { return type == PlistValue::Type::Array || type == PlistValue::Type::Dict; }

// True unless the XML text opens arrays and dictionaries more than `limit` deep. Comments and character data
// are skipped as the parser skips them; text that is no well-formed XML is left for the parser to refuse.
bool XmlNestingWithin(QByteArrayView xml, int limit)
{
    const auto find = [&](qsizetype from, QByteArrayView what) { return xml.indexOf(what, from); };
    const auto isNameEnd = [&](qsizetype at) {
        if (at >= xml.size())
            return false;
        const char c = xml[at];
        return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
    };
    int depth = 0;
    qsizetype at = 0;
    while ((at = find(at, "<")) >= 0) {
        ++at;
        const QByteArrayView rest = xml.sliced(at);
        if (rest.startsWith("!--") || rest.startsWith("![CDATA[")) {
            const QByteArrayView end = rest.startsWith("!--") ? QByteArrayView("-->") : QByteArrayView("]]>");
            at = find(at, end);
            if (at < 0)
                return true;
            at += end.size();
            continue;
        }
        const bool closing = rest.startsWith('/');
        const qsizetype name = at + (closing ? 1 : 0);
        const QByteArrayView tag = xml.sliced(name);
        const bool container
            = (tag.startsWith("array") && isNameEnd(name + 5)) || (tag.startsWith("dict") && isNameEnd(name + 4));
        const qsizetype end = find(at, ">");
        if (end < 0)
            return true;
        if (container && xml[end - 1] != '/') {
            if (closing)
                --depth;
            else if (++depth > limit)
                return false;
        }
        at = end + 1;
    }
    return true;
}

}

PlistValue PlistValue::FromBool(bool value)
{
    PlistValue v;
    v.m_type = Type::Bool;
    v.m_bool = value;
    return v;
}
PlistValue PlistValue::FromInteger(int64_t value)
{
    PlistValue v;
    v.m_type = Type::Integer;
    v.m_integer = value;
    return v;
}
PlistValue PlistValue::FromReal(double value)
{
    PlistValue v;
    v.m_type = Type::Real;
    v.m_real = value;
    return v;
}
PlistValue PlistValue::FromString(const QString &value)
{
    PlistValue v;
    v.m_type = Type::String;
    v.m_string = value;
    return v;
}
PlistValue PlistValue::FromDate(const QDateTime &value)
{
    PlistValue v;
    v.m_type = Type::Date;
    v.m_date = value;
    return v;
}
PlistValue PlistValue::FromData(const QByteArray &value)
{
    PlistValue v;
    v.m_type = Type::Data;
    v.m_data = value;
    return v;
}
PlistValue PlistValue::FromArray(Array value)
{
    PlistValue v;
    v.m_type = Type::Array;
    v.m_array = std::move(value);
    return v;
}
PlistValue PlistValue::FromDict(Dict value)
{
    PlistValue v;
    v.m_type = Type::Dict;
    v.m_dict = std::move(value);
    return v;
}

bool PlistValue::operator==(const PlistValue &other) const { return Equal(other, 0); }

bool PlistValue::Equal(const PlistValue &other, int level) const
{
    if (m_type != other.m_type)
        return false;
    if (IsContainer(m_type) && level >= MaxNesting)
        return false;
    switch (m_type) {
    case Type::Bool: return m_bool == other.m_bool;
    case Type::Integer: return m_integer == other.m_integer;
    case Type::Real: return m_real == other.m_real;
    case Type::String: return m_string == other.m_string;
    case Type::Date: return m_date == other.m_date;
    case Type::Data: return m_data == other.m_data;
    case Type::Array:
        return std::equal(m_array.begin(), m_array.end(), other.m_array.begin(), other.m_array.end(),
                          [level](const PlistValue &a, const PlistValue &b) { return a.Equal(b, level + 1); });
    case Type::Dict:
        return std::equal(m_dict.begin(), m_dict.end(), other.m_dict.begin(), other.m_dict.end(),
                          [level](const auto &a, const auto &b) {
                              return a.first == b.first && a.second.Equal(b.second, level + 1);
                          });
    }
    return false;
}

PlistValue PlistValue::DeepCopy() const { return DeepCopy(0); }

PlistValue PlistValue::DeepCopy(int level) const
{
    PlistValue copy;
    copy.m_type = m_type;
    copy.m_bool = m_bool;
    copy.m_integer = m_integer;
    copy.m_real = m_real;
    copy.m_string = QString(m_string.constData(), m_string.size());
    copy.m_date = QDateTime::fromMSecsSinceEpoch(m_date.toMSecsSinceEpoch(), QTimeZone::utc());
    if (!m_date.isValid())
        copy.m_date = QDateTime();
    copy.m_data = QByteArray(m_data.constData(), m_data.size());
    // `level` is this container's own nesting less one: its children may hold containers only below the bound.
    const auto fits = [level](const PlistValue &item) { return !IsContainer(item.m_type) || level + 1 < MaxNesting; };
    copy.m_array.reserve(m_array.size());
    for (const PlistValue &item : m_array) {
        if (fits(item))
            copy.m_array.push_back(item.DeepCopy(level + 1));
    }
    for (const auto &[key, item] : m_dict) {
        if (fits(item))
            copy.m_dict.emplace(QString(key.constData(), key.size()), item.DeepCopy(level + 1));
    }
    return copy;
}

std::optional<PlistValue> PlistValue::Parse(const QByteArray &input)
{
    // libplist takes a 32-bit length; anything near that is not a preferences file.
    constexpr qsizetype MaxBytes = 64 * 1024 * 1024;
    QByteArray bytes = input;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (bytes.isEmpty() || bytes.size() > MaxBytes)
        return std::nullopt;
    // libplist builds, converts and frees its nodes recursively: a file nested too deep never reaches it.
    const bool binary = bytes.startsWith("bplist00");
    if (!(binary ? BinaryPlistIsSafe(bytes) : XmlNestingWithin(bytes, MaxNesting)))
        return std::nullopt;
    CNumericLocale cLocale;
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root)
        return std::nullopt;
    NodePtr guard(root);
    bool tooDeep = false;
    auto value = FromNode(root, 0, tooDeep);
    if (tooDeep)
        return std::nullopt;
    return value;
}

QByteArray PlistValue::ToXml() const
{
    CNumericLocale cLocale;
    NodePtr root(ToNode(*this, 0));
    if (!root)
        return {};
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(static_cast<plist_t>(root.get()), &xml, &length);
    const QByteArray result(xml ? xml : "", static_cast<qsizetype>(length));
    if (xml)
        plist_to_xml_free(xml);
    return result;
}
