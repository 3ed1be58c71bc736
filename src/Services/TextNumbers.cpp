#include "Services/TextNumbers.h"

#include <charconv>
#include <cmath>

namespace TextNumbers {

namespace {

bool IsAsciiSpace(QChar c)
{
    return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
}

QStringView Trimmed(QStringView text)
{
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

}

std::optional<int> ParseInt32(QStringView text)
{
    const auto bytes = AsciiBytes(Trimmed(text));
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    const char *begin = bytes->constData();
    const char *end = begin + bytes->size();
    if (*begin == '+')
        ++begin;
    if (begin == end || (*begin == '-' && begin != bytes->constData()))
        return std::nullopt;
    int value = 0;
    const auto result = std::from_chars(begin, end, value, 10);
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

std::optional<float> ParseFloat(QStringView text)
{
    const auto bytes = AsciiBytes(Trimmed(text));
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    const char *begin = bytes->constData();
    const char *end = begin + bytes->size();
    if (*begin == '+')
        ++begin;
    if (begin == end || (*begin == '-' && begin != bytes->constData()))
        return std::nullopt;
    float value = 0;
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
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
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

}
