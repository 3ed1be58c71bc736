#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// One property-list value: the types the preferences file and the settings backup can hold.
class PlistValue
{
public:
    enum class Type { Bool, Integer, Real, String, Date, Data, Array, Dict };
    // Arrays and dictionaries nest at most this deep (the outermost counts as 1). No value of ours nests deeper
    // than 3; the bound keeps every walk over a value (reading, writing, copying, comparing) far from exhausting
    // a thread's stack whatever a file holds.
    static constexpr int MaxNesting = 64;
    using Array = std::vector<PlistValue>;
    // Keys ordered by UTF-16 code units, as the platform's writer sorts them.
    using Dict = std::map<QString, PlistValue>;

    PlistValue()
        : m_type(Type::String)
    {
    }
    static PlistValue FromBool(bool value);
    static PlistValue FromInteger(int64_t value);
    static PlistValue FromReal(double value);
    static PlistValue FromString(const QString &value);
    static PlistValue FromDate(const QDateTime &value);
    static PlistValue FromData(const QByteArray &value);
    static PlistValue FromArray(Array value);
    static PlistValue FromDict(Dict value);

    Type type() const { return m_type; }
    bool boolValue() const { return m_bool; }
    int64_t integerValue() const { return m_integer; }
    double realValue() const { return m_real; }
    const QString &stringValue() const { return m_string; }
    const QDateTime &dateValue() const { return m_date; }
    const QByteArray &dataValue() const { return m_data; }
    const Array &arrayValue() const { return m_array; }
    const Dict &dictValue() const { return m_dict; }

    // Containers deeper than MaxNesting compare unequal.
    bool operator==(const PlistValue &other) const;

    // A copy that shares no implicitly shared Qt data with this one. Values handed from one thread to another
    // are deep copies: Qt's reference counts live in an uninstrumented library, so ThreadSanitizer could not
    // follow a shared buffer's hand-off. Containers nested deeper than MaxNesting are left out of the copy.
    PlistValue DeepCopy() const;

    // Reads a property list in any format (XML or binary). None when the bytes are not a property list, or one
    // nested deeper than MaxNesting.
    static std::optional<PlistValue> Parse(const QByteArray &bytes);
    // Writes the value as an XML property list, dictionary keys sorted. Empty for a value nested deeper than
    // MaxNesting.
    QByteArray ToXml() const;

private:
    bool Equal(const PlistValue &other, int level) const;
    PlistValue DeepCopy(int level) const;

    Type m_type;
    bool m_bool = false;
    int64_t m_integer = 0;
    double m_real = 0;
    QString m_string;
    QDateTime m_date;
    QByteArray m_data;
    Array m_array;
    Dict m_dict;
};
