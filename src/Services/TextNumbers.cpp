/*
 * Converts numbers to and from text without regard to the locale, using std::from_chars and
 * std::to_chars on ASCII bytes. Parsing runs Trimmed, then AsciiBytes, then NumberBytes to produce
 * a byte view that from_chars accepts. Each parser then requires that the whole view was consumed.
 * Formatting writes into a stack buffer and wraps the written bytes as Latin-1.
 */
#include "Services/TextNumbers.h"

#include <charconv>
#include <cmath>

namespace TextNumbers {

namespace {

// Space plus tab, line feed, vertical tab, form feed and carriage return, which lie next to each
// other from '\t' to '\r'.
bool IsAsciiSpace(QChar c) { return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r')); }

QStringView Trimmed(QStringView text)
{
    // Only ASCII white space is trimmed, so a non-breaking space stays in place and later makes
    // AsciiBytes fail.
    while (!text.isEmpty() && IsAsciiSpace(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && IsAsciiSpace(text.back()))
        text.chop(1);
    return text;
}

// Latin-1 bytes of an ASCII-only view; none when any character is outside ASCII.
std::optional<QByteArray> AsciiBytes(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
        bytes.append(static_cast<char>(c.unicode()));
    }
    return bytes;
}

// A trimmed ASCII number ready for std::from_chars, which takes a "-" but no "+".
std::optional<QByteArray> NumberBytes(QStringView text)
{
    auto bytes = AsciiBytes(Trimmed(text));
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    if (bytes->front() == '+') {
        bytes->remove(0, 1);
        // Only one sign is allowed, so "+-5" and a bare "+" are refused here; "-" alone is left
        // for from_chars to reject.
        if (bytes->isEmpty() || bytes->front() == '-')
            return std::nullopt;
    }
    return bytes;
}

}

std::optional<int> ParseInt32(QStringView text)
{
    const auto bytes = NumberBytes(text);
    if (!bytes)
        return std::nullopt;
    const char *end = bytes->constData() + bytes->size();
    int value = 0;
    const auto result = std::from_chars(bytes->constData(), end, value, 10);
    // ptr must reach the end, so trailing text such as "12px" or "1.5" fails; out-of-range input
    // such as "3000000000" sets ec and fails too.
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

std::optional<float> ParseFloat(QStringView text)
{
    const auto bytes = NumberBytes(text);
    if (!bytes)
        return std::nullopt;
    const char *end = bytes->constData() + bytes->size();
    float value = 0;
    const auto result = std::from_chars(bytes->constData(), end, value, std::chars_format::general);
    // from_chars accepts "inf" and "nan", so the isfinite test is what keeps them out; too large
    // an exponent such as "1e50" sets ec.
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString FormatInt(long long value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString FormatFloat(float value)
{
    char buffer[64];
    // With no format given, the shorter of fixed and scientific is chosen, so 1e20f comes out as
    // "1e+20" rather than twenty-one digits.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

}
