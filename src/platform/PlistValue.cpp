#include "platform/PlistValue.h"

#include <plist/plist.h>

#include <QTimeZone>

#include <clocale>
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

struct NodeDeleter {
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};
using NodePtr = std::unique_ptr<void, NodeDeleter>;

// Property-list dates count seconds from 2001-01-01 UTC.
const QDateTime &ReferenceDate()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return reference;
}

// The object table of a binary property list, read without libplist (see BinaryPlistIsSafe).
class BinaryPlist
{
public:
    // None when the bytes are not a binary property list with a sound trailer; libplist refuses those itself.
    static std::optional<BinaryPlist> Open(const QByteArray &bytes)
    {
        constexpr uint64_t HeaderSize = 8;
        constexpr uint64_t TrailerSize = 32;
        if (!bytes.startsWith("bplist00") || static_cast<uint64_t>(bytes.size()) < HeaderSize + TrailerSize)
            return std::nullopt;
        BinaryPlist plist(bytes);
        const uint64_t trailer = plist.m_size - TrailerSize;
        plist.m_offsetSize = plist.m_data[trailer + 6];
        plist.m_refSize = plist.m_data[trailer + 7];
        plist.UInt(trailer + 8, 8, &plist.m_objectCount);
        plist.UInt(trailer + 16, 8, &plist.m_topObject);
        plist.UInt(trailer + 24, 8, &plist.m_tableOffset);
        if (plist.m_offsetSize < 1 || plist.m_offsetSize > 8 || plist.m_refSize < 1 || plist.m_refSize > 8
            || plist.m_tableOffset >= trailer || plist.m_topObject >= plist.m_objectCount
            || plist.m_objectCount > (trailer - plist.m_tableOffset) / plist.m_offsetSize)
            return std::nullopt;
        return plist;
    }

    uint64_t ObjectCount() const { return m_objectCount; }
    uint64_t TopObject() const { return m_topObject; }

    // The object references of an array, set or dictionary (a dictionary's keys first, then its values);
    // false for other objects and for anything out of bounds.
    bool References(uint64_t object, uint64_t *first, uint64_t *count, uint64_t *keys) const
    {
        uint64_t offset = 0;
        if (!Offset(object, &offset))
            return false;
        const uchar kind = m_data[offset] & 0xF0;
        if (kind != 0xA0 && kind != 0xC0 && kind != 0xD0)
            return false;
        uint64_t elements = 0;
        if (!Count(offset, &elements, first) || elements > m_size)
            return false;
        *keys = kind == 0xD0 ? elements : 0;
        *count = kind == 0xD0 ? 2 * elements : elements;
        return *count <= m_size && *first + *count * m_refSize <= m_size;
    }
    uint64_t Reference(uint64_t first, uint64_t index) const
    {
        uint64_t object = 0;
        UInt(first + index * m_refSize, m_refSize, &object);
        return object;
    }

    // A UTF-16 text object holding U+0000.
    bool IsTextWithNul(uint64_t object) const
    {
        uint64_t offset = 0;
        uint64_t units = 0;
        uint64_t first = 0;
        if (!Offset(object, &offset) || (m_data[offset] & 0xF0) != 0x60 || !Count(offset, &units, &first))
            return false;
        for (uint64_t unit = 0; unit < units && first + 2 * unit + 1 < m_size; ++unit) {
            if (m_data[first + 2 * unit] == 0 && m_data[first + 2 * unit + 1] == 0)
                return true;
        }
        return false;
    }

private:
    explicit BinaryPlist(const QByteArray &bytes)
        : m_data(reinterpret_cast<const uchar *>(bytes.constData()))
        , m_size(static_cast<uint64_t>(bytes.size()))
    {
    }

    bool UInt(uint64_t at, int width, uint64_t *value) const
    {
        if (width < 1 || width > 8 || at > m_size || m_size - at < static_cast<uint64_t>(width))
            return false;
        uint64_t result = 0;
        for (int i = 0; i < width; ++i)
            result = (result << 8) | m_data[at + i];
        *value = result;
        return true;
    }
    bool Offset(uint64_t object, uint64_t *offset) const
    {
        return object < m_objectCount && UInt(m_tableOffset + object * m_offsetSize, m_offsetSize, offset)
            && *offset < m_size;
    }
    // An object's element count: the marker's low nibble, or 0xF and an integer object after the marker.
    bool Count(uint64_t offset, uint64_t *count, uint64_t *first) const
    {
        const uchar marker = m_data[offset];
        if ((marker & 0x0F) != 0x0F) {
            *count = marker & 0x0F;
            *first = offset + 1;
            return true;
        }
        if (offset + 1 >= m_size || (m_data[offset + 1] & 0xF0) != 0x10 || (m_data[offset + 1] & 0x0F) > 3)
            return false;
        const int width = 1 << (m_data[offset + 1] & 0x0F);
        *first = offset + 2 + width;
        return UInt(offset + 2, width, count);
    }

    const uchar *m_data;
    uint64_t m_size;
    int m_offsetSize = 0;
    int m_refSize = 0;
    uint64_t m_objectCount = 0;
    uint64_t m_topObject = 0;
    uint64_t m_tableOffset = 0;
};

// No preferences file or settings backup holds near this many values.
constexpr uint64_t MaxBinaryValues = 10'000;

// Whether libplist may read the bytes. Its binary reader copies an array or dictionary once for every reference
// to it, so a file of 150 bytes whose containers each refer twice to the next would grow into billions of
// values; the values the file stands for are counted here first. libplist also asserts in plist_get_key_val
// that a dictionary key holds no NUL byte, and its binary reader lets one through from a UTF-16 key holding
// U+0000 (its XML reader cuts keys at the NUL): such a file would abort the program. XML needs no look: it
// cannot share a value.
bool BinaryPlistIsSafe(const QByteArray &bytes)
{
    const std::optional<BinaryPlist> plist = BinaryPlist::Open(bytes);
    if (!plist)
        return true;
    if (plist->ObjectCount() > MaxBinaryValues)
        return false;
    enum : uint8_t { Unseen, Walking, Counted };
    std::vector<uint8_t> state(plist->ObjectCount(), Unseen);
    // The values each finished object stands for, itself included.
    std::vector<uint64_t> values(plist->ObjectCount(), 0);
    std::vector<bool> keyLooked(plist->ObjectCount(), false);
    struct Frame
    {
        uint64_t object;
        uint64_t next;
    };
    std::vector<Frame> stack { { plist->TopObject(), 0 } };
    state[plist->TopObject()] = Walking;
    while (!stack.empty()) {
        Frame &frame = stack.back();
        uint64_t first = 0;
        uint64_t count = 0;
        uint64_t keys = 0;
        const bool container = plist->References(frame.object, &first, &count, &keys);
        if (container && frame.next < count) {
            const uint64_t child = plist->Reference(first, frame.next);
            const bool isKey = frame.next < keys;
            ++frame.next;
            if (child >= plist->ObjectCount() || state[child] == Walking)
                return false;
            if (isKey && !keyLooked[child]) {
                keyLooked[child] = true;
                if (plist->IsTextWithNul(child))
                    return false;
            }
            if (state[child] == Unseen) {
                state[child] = Walking;
                stack.push_back({ child, 0 });
            }
            continue;
        }
        uint64_t total = 1;
        for (uint64_t i = 0; container && i < count && total <= MaxBinaryValues; ++i)
            total += values[plist->Reference(first, i)];
        if (total > MaxBinaryValues)
            return false;
        values[frame.object] = total;
        state[frame.object] = Counted;
        stack.pop_back();
    }
    return true;
}

std::optional<PlistValue> FromNode(plist_t node)
{
    switch (plist_get_node_type(node)) {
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
        for (uint32_t i = 0; i < count; ++i) {
            if (auto item = FromNode(plist_array_get_item(node, i)))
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
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            if (!value) {
                free(key);
                break;
            }
            if (auto item = FromNode(value))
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

plist_t ToNode(const PlistValue &value)
{
    switch (value.type()) {
    case PlistValue::Type::Bool:
        return plist_new_bool(value.boolValue() ? 1 : 0);
    case PlistValue::Type::Integer:
        return plist_new_uint(static_cast<uint64_t>(value.integerValue()));
    case PlistValue::Type::Real:
        return plist_new_real(value.realValue());
    case PlistValue::Type::String:
        return plist_new_string(value.stringValue().toUtf8().constData());
    case PlistValue::Type::Date: {
        const qint64 ms = ReferenceDate().msecsTo(value.dateValue());
        const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        const qint64 micro = (ms - seconds * 1000) * 1000;
        return plist_new_date(static_cast<int32_t>(seconds), static_cast<int32_t>(micro));
    }
    case PlistValue::Type::Data:
        return plist_new_data(value.dataValue().constData(), static_cast<uint64_t>(value.dataValue().size()));
    case PlistValue::Type::Array: {
        plist_t array = plist_new_array();
        for (const PlistValue &item : value.arrayValue())
            plist_array_append_item(array, ToNode(item));
        return array;
    }
    case PlistValue::Type::Dict: {
        plist_t dict = plist_new_dict();
        for (const auto &[key, item] : value.dictValue())
            plist_dict_set_item(dict, key.toUtf8().constData(), ToNode(item));
        return dict;
    }
    }
    return plist_new_string("");
}

}

PlistValue PlistValue::FromBool(bool value) { PlistValue v; v.m_type = Type::Bool; v.m_bool = value; return v; }
PlistValue PlistValue::FromInteger(int64_t value) { PlistValue v; v.m_type = Type::Integer; v.m_integer = value; return v; }
PlistValue PlistValue::FromReal(double value) { PlistValue v; v.m_type = Type::Real; v.m_real = value; return v; }
PlistValue PlistValue::FromString(const QString &value) { PlistValue v; v.m_type = Type::String; v.m_string = value; return v; }
PlistValue PlistValue::FromDate(const QDateTime &value) { PlistValue v; v.m_type = Type::Date; v.m_date = value; return v; }
PlistValue PlistValue::FromData(const QByteArray &value) { PlistValue v; v.m_type = Type::Data; v.m_data = value; return v; }
PlistValue PlistValue::FromArray(Array value) { PlistValue v; v.m_type = Type::Array; v.m_array = std::move(value); return v; }
PlistValue PlistValue::FromDict(Dict value) { PlistValue v; v.m_type = Type::Dict; v.m_dict = std::move(value); return v; }

bool PlistValue::operator==(const PlistValue &other) const
{
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case Type::Bool: return m_bool == other.m_bool;
    case Type::Integer: return m_integer == other.m_integer;
    case Type::Real: return m_real == other.m_real;
    case Type::String: return m_string == other.m_string;
    case Type::Date: return m_date == other.m_date;
    case Type::Data: return m_data == other.m_data;
    case Type::Array: return m_array == other.m_array;
    case Type::Dict: return m_dict == other.m_dict;
    }
    return false;
}

PlistValue PlistValue::DeepCopy() const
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
    copy.m_array.reserve(m_array.size());
    for (const PlistValue &item : m_array)
        copy.m_array.push_back(item.DeepCopy());
    for (const auto &[key, item] : m_dict)
        copy.m_dict.emplace(QString(key.constData(), key.size()), item.DeepCopy());
    return copy;
}

std::optional<PlistValue> PlistValue::Parse(const QByteArray &input)
{
    // libplist takes a 32-bit length; anything near that is not a preferences file.
    constexpr qsizetype MaxBytes = 64 * 1024 * 1024;
    QByteArray bytes = input;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (bytes.isEmpty() || bytes.size() > MaxBytes || !BinaryPlistIsSafe(bytes))
        return std::nullopt;
    CNumericLocale cLocale;
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root)
        return std::nullopt;
    NodePtr guard(root);
    return FromNode(root);
}

QByteArray PlistValue::ToXml() const
{
    CNumericLocale cLocale;
    NodePtr root(ToNode(*this));
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(static_cast<plist_t>(root.get()), &xml, &length);
    const QByteArray result(xml ? xml : "", static_cast<qsizetype>(length));
    if (xml)
        plist_to_xml_free(xml);
    return result;
}
