/*
 * Keeps the user's preferences as a dictionary loaded lazily from one property-list file and
 * written back whole. Every read or change takes m_valueMutex and loads the file once first;
 * readers get deep copies, and each change bumps m_generation. Synchronize copies the values and
 * generation under that lock, then writes under m_writeMutex and records the written generation,
 * so a stale snapshot never replaces a newer file. The string converters let the typed readers
 * accept text stored by hand.
 */
#include "platform/UserDefaults.h"

#include "platform/AtomicFile.h"
#include "platform/FileReader.h"
#include "platform/Logging.h"
#include "platform/XdgDirs.h"

#include <QFileInfo>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

std::mutex g_standardMutex;
// Created on the first Standard() call under g_standardMutex and destroyed only by
// ResetStandardForTesting.
std::unique_ptr<UserDefaults> g_standard;

bool IsSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
        || c == QLatin1Char('\v') || c == QLatin1Char('\f');
}

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// "  +0012abc" → true iff, after white space, one sign and leading zeros, the next character is Y, T or 1-9.
bool StringToBool(const QString &text)
{
    // Examples: "  -0y" skips space, sign and zero, reaches 'y' and gives true; "000" runs out of
    // characters and gives false; "no" gives false.
    qsizetype i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    while (i < text.size() && text[i] == QLatin1Char('0'))
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text[i];
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t')
        || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

// Leading white space, an optional sign and the leading digits; saturates instead of overflowing.
int64_t StringToInteger(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    uint64_t magnitude = 0;
    // The limit is 2^63 for a negative number so INT64_MIN itself fits, and 2^63−1 otherwise.
    const uint64_t limit
        = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1 : uint64_t(std::numeric_limits<int64_t>::max());
    bool saturated = false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        const uint64_t digit = uint64_t(text[i].unicode() - '0');
        // Overflow test before multiplying. "9223372036854775808" has magnitude 922337203685477580
        // before its last digit, above (limit−8)/10 = 922337203685477579, so it saturates to
        // INT64_MAX; with a minus sign the bound is …580, the digit is taken and the result is
        // INT64_MIN. Later digits are still consumed but ignored.
        if (saturated || magnitude > (limit - digit) / 10) {
            saturated = true;
            continue;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (saturated)
        magnitude = limit;
    if (negative)
        return magnitude == 0 ? 0 : static_cast<int64_t>(0 - magnitude);
    return static_cast<int64_t>(magnitude);
}

// The leading decimal number (C rules, exponent allowed; no hex, inf or nan). None → 0; non-finite → 0.
float StringToFloat(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || (bytes[i] >= '\t' && bytes[i] <= '\r')))
        ++i;
    // The sign is removed here because from_chars rejects a leading '+', and applied after
    // parsing.
    bool negative = false;
    if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-')) {
        negative = bytes[i] == '-';
        ++i;
    }
    const qsizetype start = i;
    qsizetype end = i;
    bool digits = false;
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') {
        ++end;
        digits = true;
    }
    // "5." and ".5" both count as digits; a lone "." has none and gives 0.
    if (end < bytes.size() && bytes[end] == '.') {
        qsizetype j = end + 1;
        while (j < bytes.size() && bytes[j] >= '0' && bytes[j] <= '9') {
            ++j;
            digits = true;
        }
        end = j;
    }
    if (!digits)
        return 0;
    // The exponent is taken only with at least one digit: "2e" and "2e+" parse as 2, "2e3" as
    // 2000.
    if (end < bytes.size() && (bytes[end] == 'e' || bytes[end] == 'E')) {
        qsizetype j = end + 1;
        if (j < bytes.size() && (bytes[j] == '+' || bytes[j] == '-'))
            ++j;
        const qsizetype expDigits = j;
        while (j < bytes.size() && bytes[j] >= '0' && bytes[j] <= '9')
            ++j;
        if (j > expDigits)
            end = j;
    }
    double value = 0;
    const auto result
        = std::from_chars(bytes.constData() + start, bytes.constData() + end, value, std::chars_format::general);
    // from_chars reports a value such as "1e400" as out of range, which also gives 0.
    if (result.ec != std::errc())
        return 0;
    const float narrowed = static_cast<float>(negative ? -value : value);
    return std::isfinite(narrowed) ? narrowed : 0.0f;
}

QString ShortestText(double value)
{
    char buffer[64];
    // to_chars with no format gives the shortest text that reads back as the same double, e.g. 0.1
    // → "0.1".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

}

UserDefaults::UserDefaults(QString filePath)
    : m_filePath(std::move(filePath))
{
}

UserDefaults::~UserDefaults() = default;

// The path is resolved on the first call; the returned reference stays valid until
// ResetStandardForTesting.
UserDefaults &UserDefaults::Standard()
{
    std::lock_guard lock(g_standardMutex);
    if (!g_standard) {
        g_standard = std::make_unique<UserDefaults>(XdgDirs::ConfigHome()
                                                    + QStringLiteral("/Tavrenk/com.morsquel.Tavrenk.plist"));
    }
    return *g_standard;
}

void UserDefaults::ResetStandardForTesting()
{
    std::lock_guard lock(g_standardMutex);
    g_standard.reset();
}

void UserDefaults::EnsureLoadedLocked() const
{
    if (m_loaded)
        return;
    // Set before reading so a failed load is not retried; the process keeps whatever m_values
    // holds.
    m_loaded = true;
    const FileReader::Result file = FileReader::Read(m_filePath, FileReader::PreferencesCap);
    // A missing file is the first-run case: empty values and nothing to move aside.
    if (file.Status == FileReader::Outcome::Missing)
        return;
    if (file.Status == FileReader::Outcome::Read) {
        const auto root = PlistValue::Parse(file.Bytes);
        // Only a dictionary root can hold preferences; any other valid plist falls through to the
        // unreadable case.
        if (root && root->type() == PlistValue::Type::Dict) {
            m_values = root->dictValue();
            return;
        }
    }
    // Unreadable: run on the defaults, but keep the user's bytes by moving them aside before the first write.
    qCWarning(lcStorage, "The preferences file %s cannot be read (%s); running on the defaults", qPrintable(m_filePath),
              file.Error.isEmpty() ? "not a property list of preferences" : qPrintable(file.Error));
    m_moveAsideBeforeWrite = true;
}

std::optional<PlistValue> UserDefaults::ObjectForKey(const QString &key) const
{
    std::lock_guard lock(m_valueMutex);
    EnsureLoadedLocked();
    const auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    // A deep copy, so the caller's value stays detached from the stored one after the lock is
    // released.
    return it->second.DeepCopy();
}

bool UserDefaults::ToBool(const PlistValue &value)
{
    switch (value.type()) {
    case PlistValue::Type::Bool: return value.boolValue();
    case PlistValue::Type::Integer: return value.integerValue() != 0;
    case PlistValue::Type::Real: return value.realValue() != 0;
    case PlistValue::Type::String: return StringToBool(value.stringValue());
    default: return false;
    }
}

int64_t UserDefaults::ToInteger(const PlistValue &value)
{
    switch (value.type()) {
    case PlistValue::Type::Bool: return value.boolValue() ? 1 : 0;
    case PlistValue::Type::Integer: return value.integerValue();
    case PlistValue::Type::Real: {
        const double real = value.realValue();
        // 2^63 is exactly representable; anything at or beyond it (or not finite) has no int64 value.
        if (!std::isfinite(real) || real >= 9223372036854775808.0 || real < -9223372036854775808.0)
            return 0;
        // The cast truncates toward zero: 2.9 → 2, −2.9 → −2.
        return static_cast<int64_t>(real);
    }
    case PlistValue::Type::String: return StringToInteger(value.stringValue());
    default: return 0;
    }
}

float UserDefaults::ToFloat(const PlistValue &value)
{
    switch (value.type()) {
    case PlistValue::Type::Bool: return value.boolValue() ? 1.0f : 0.0f;
    // Integers above 2^24 lose precision as a float.
    case PlistValue::Type::Integer: return static_cast<float>(value.integerValue());
    case PlistValue::Type::Real: {
        // A NaN or infinity from a hand edit or an imported backup would pass every range rule.
        const float narrowed = static_cast<float>(value.realValue());
        return std::isfinite(narrowed) ? narrowed : 0.0f;
    }
    case PlistValue::Type::String: return StringToFloat(value.stringValue());
    default: return 0.0f;
    }
}

std::optional<QString> UserDefaults::ToString(const PlistValue &value)
{
    switch (value.type()) {
    // Bools become "1" or "0"; data, dates, arrays and dictionaries fall to the default and give
    // none.
    case PlistValue::Type::Bool: return value.boolValue() ? QStringLiteral("1") : QStringLiteral("0");
    case PlistValue::Type::Integer: {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.integerValue());
        return QString::fromLatin1(buffer, result.ptr - buffer);
    }
    case PlistValue::Type::Real: return ShortestText(value.realValue());
    case PlistValue::Type::String: return value.stringValue();
    default: return std::nullopt;
    }
}

bool UserDefaults::BoolForKey(const QString &key) const
{
    const auto value = ObjectForKey(key);
    return value ? ToBool(*value) : false;
}

int64_t UserDefaults::IntegerForKey(const QString &key) const
{
    const auto value = ObjectForKey(key);
    return value ? ToInteger(*value) : 0;
}

float UserDefaults::FloatForKey(const QString &key) const
{
    const auto value = ObjectForKey(key);
    return value ? ToFloat(*value) : 0.0f;
}

std::optional<QString> UserDefaults::StringForKey(const QString &key) const
{
    const auto value = ObjectForKey(key);
    return value ? ToString(*value) : std::nullopt;
}

void UserDefaults::SetBool(const QString &key, bool value) { SetValue(key, PlistValue::FromBool(value)); }
void UserDefaults::SetInteger(const QString &key, int64_t value) { SetValue(key, PlistValue::FromInteger(value)); }
void UserDefaults::SetFloat(const QString &key, float value)
{
    SetValue(key, PlistValue::FromReal(static_cast<double>(value)));
}
void UserDefaults::SetString(const QString &key, const QString &value) { SetValue(key, PlistValue::FromString(value)); }

void UserDefaults::SetValue(const QString &key, const PlistValue &value)
{
    std::lock_guard lock(m_valueMutex);
    EnsureLoadedLocked();
    // A QString built from the raw characters gives the stored key its own buffer, not shared with
    // the caller's string.
    m_values.insert_or_assign(QString(key.constData(), key.size()), value.DeepCopy());
    ++m_generation;
}

void UserDefaults::Remove(const QString &key)
{
    std::lock_guard lock(m_valueMutex);
    EnsureLoadedLocked();
    // Removing an absent key bumps nothing, so Synchronize then has nothing to write.
    if (m_values.erase(key) > 0)
        ++m_generation;
}

bool UserDefaults::Synchronize(SynchronizeFailure *failure)
{
    // Fills `failure` only when one was given and always returns false, so each failing path is
    // one return.
    const auto fail = [failure](QString reason, QString folder = {}) {
        if (failure)
            *failure = { std::move(reason), std::move(folder) };
        return false;
    };
    PlistValue::Dict snapshot;
    uint64_t generation = 0;
    bool moveAside = false;
    {
        std::lock_guard lock(m_valueMutex);
        EnsureLoadedLocked();
        for (const auto &[key, value] : m_values)
            snapshot.emplace(QString(key.constData(), key.size()), value.DeepCopy());
        generation = m_generation;
        moveAside = m_moveAsideBeforeWrite;
    }
    // Disk I/O happens outside the value lock, so readers never wait for the disk.
    std::lock_guard writeLock(m_writeMutex);
    // If thread A snapshots generation 5 and B snapshots 6 and writes first, A then finds 5 ≤ 6
    // and returns true without overwriting. Before any change both are 0, so nothing is written.
    if (generation <= m_writtenGeneration)
        return true; // Nothing new, or a newer snapshot is already on disk.
    const QByteArray xml = PlistValue::FromDict(std::move(snapshot)).ToXml();
    if (xml.size() > FileReader::PreferencesCap) {
        // The next start would refuse the file and run on the defaults: every setting would be lost at once.
        return fail(QStringLiteral("the preferences would take %1 bytes, more than the %2 that Tavrenk reads back")
                        .arg(xml.size())
                        .arg(FileReader::PreferencesCap));
    }
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!XdgDirs::EnsureDir(folder))
        return fail(QStringLiteral("cannot create the folder below"), folder);
    if (moveAside) {
        // Bytes we could not keep are never replaced.
        if (!AtomicFile::MoveAside(m_filePath))
            return fail(QStringLiteral("cannot move the unreadable preferences file aside"));
        std::lock_guard lock(m_valueMutex);
        // Cleared under the value lock because that lock guards the flag elsewhere; it stays
        // cleared even if the write below fails, since the old bytes are already moved aside.
        m_moveAsideBeforeWrite = false;
    }
    if (const auto error = AtomicFile::Write(m_filePath, xml))
        return fail(*error);
    // Recorded only after a successful write; a failure leaves the generation behind so the next
    // Synchronize tries again.
    m_writtenGeneration = generation;
    return true;
}

PlistValue::Dict UserDefaults::PersistentDomain() const
{
    std::lock_guard lock(m_valueMutex);
    EnsureLoadedLocked();
    // Wrapping the map in a PlistValue lets one DeepCopy copy every nested value before it is
    // handed out.
    return PlistValue::FromDict(m_values).DeepCopy().dictValue();
}
