#include "platform/PlistValue.h"

#include <plist/plist.h>

#include <QTimeZone>

#include <algorithm>
#include <clocale>
#include <locale.h>
#include <memory>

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

// libplist asserts in plist_get_key_val that a dictionary key holds no NUL byte, and its binary reader lets one
// through from a UTF-16 key holding U+0000 (its XML reader cuts keys at the NUL). Such a file would abort the
// program, so it is found here, before any key is read: every object a dictionary uses as a key is looked at once.
bool BinaryKeyHoldsNul(const QByteArray &bytes)
{
    constexpr qsizetype HeaderSize = 8;
    constexpr qsizetype TrailerSize = 32;
    const qsizetype size = bytes.size();
    if (!bytes.startsWith("bplist00") || size < HeaderSize + TrailerSize)
        return false;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const auto readUInt = [&](uint64_t at, int width, uint64_t *value) {
        if (width < 1 || width > 8 || at > static_cast<uint64_t>(size - width))
            return false;
        uint64_t result = 0;
        for (int i = 0; i < width; ++i)
            result = (result << 8) | data[at + i];
        *value = result;
        return true;
    };
    const qsizetype trailer = size - TrailerSize;
    const int offsetSize = data[trailer + 6];
    const int refSize = data[trailer + 7];
    uint64_t objectCount = 0;
    uint64_t tableOffset = 0;
    readUInt(trailer + 8, 8, &objectCount);
    readUInt(trailer + 24, 8, &tableOffset);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8
        || tableOffset >= static_cast<uint64_t>(trailer)
        || objectCount > (static_cast<uint64_t>(trailer) - tableOffset) / offsetSize)
        return false;
    // An object's element count: the marker's low nibble, or 0xF and an integer object after the marker.
    const auto countOf = [&](uint64_t at, uint64_t *count, uint64_t *first) {
        if (at >= static_cast<uint64_t>(size))
            return false;
        const uchar marker = data[at];
        if ((marker & 0x0F) != 0x0F) {
            *count = marker & 0x0F;
            *first = at + 1;
            return true;
        }
        if (at + 1 >= static_cast<uint64_t>(size) || (data[at + 1] & 0xF0) != 0x10 || (data[at + 1] & 0x0F) > 3)
            return false;
        const int width = 1 << (data[at + 1] & 0x0F);
        *first = at + 2 + width;
        return readUInt(at + 2, width, count);
    };
    std::vector<bool> looked(objectCount, false);
    for (uint64_t index = 0; index < objectCount; ++index) {
        uint64_t offset = 0;
        uint64_t keys = 0;
        uint64_t firstKey = 0;
        if (!readUInt(tableOffset + index * offsetSize, offsetSize, &offset) || offset >= static_cast<uint64_t>(size)
            || (data[offset] & 0xF0) != 0xD0 || !countOf(offset, &keys, &firstKey))
            continue;
        keys = std::min<uint64_t>(keys, static_cast<uint64_t>(size) / refSize);
        for (uint64_t k = 0; k < keys; ++k) {
            uint64_t key = 0;
            uint64_t keyOffset = 0;
            uint64_t units = 0;
            uint64_t firstUnit = 0;
            if (!readUInt(firstKey + k * refSize, refSize, &key))
                break;
            if (key >= objectCount || looked[key])
                continue;
            looked[key] = true;
            if (!readUInt(tableOffset + key * offsetSize, offsetSize, &keyOffset)
                || keyOffset >= static_cast<uint64_t>(size) || (data[keyOffset] & 0xF0) != 0x60
                || !countOf(keyOffset, &units, &firstUnit))
                continue;
            units = std::min<uint64_t>(units, static_cast<uint64_t>(size) / 2);
            for (uint64_t u = 0; u < units && firstUnit + 2 * u + 1 < static_cast<uint64_t>(size); ++u) {
                if (data[firstUnit + 2 * u] == 0 && data[firstUnit + 2 * u + 1] == 0)
                    return true;
            }
        }
    }
    return false;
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
    if (bytes.isEmpty() || bytes.size() > MaxBytes || BinaryKeyHoldsNul(bytes))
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
