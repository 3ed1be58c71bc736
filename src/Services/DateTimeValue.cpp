/*
 * Converts between ISO 8601 text and a count of 100-nanosecond ticks since the start of year 1,
 * tagged with a kind: UTC, local wall time or unspecified. Calendar arithmetic works on day counts
 * from 1970 in the proleptic Gregorian calendar, moved to the tick origin by UnixEpochDays. The C
 * library's localtime_r and mktime supply the local zone's offset. Parsing turns any text with a
 * numeric offset into local wall time. Formatting a Local value asks the zone for the offset in
 * force at that wall time.
 */
#include "Services/DateTimeValue.h"

#include "Services/TextNumbers.h"

#include <ctime>

namespace {

constexpr int64_t TicksPerDay = 86'400 * DateTimeValue::TicksPerSecond;
// Days from 0001-01-01 to 1970-01-01.
constexpr int64_t UnixEpochDays = 719'162;
constexpr int64_t UnixEpochTicks = UnixEpochDays * TicksPerDay;
// 9999-12-31T23:59:59.9999999
constexpr int64_t MaxTicks = 3'652'059 * TicksPerDay - 1;

// Rounds toward negative infinity rather than zero: FloorDiv(-1, 7) is -1 where -1 / 7 is 0, so
// times before 1970 fall on the earlier day and second.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March so that the leap day ends the year, and January and February
    // belong to the previous year's count. An era is 400 years, or 146,097 days.
    y -= m <= 2;
    const int64_t era = FloorDiv(y, 400);
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil
{
    int64_t year;
    unsigned month, day, hour, minute, second;
    int64_t fraction; // ticks within the second
};

Civil CivilFromTicks(int64_t ticks)
{
    // Floor division keeps rest within [0, TicksPerDay) for every tick count.
    const int64_t days = FloorDiv(ticks, TicksPerDay);
    int64_t rest = ticks - days * TicksPerDay;
    const int64_t z = days - UnixEpochDays + 719468;
    const int64_t era = FloorDiv(z, 146097);
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    Civil c {};
    c.day = doy - (153 * mp + 2) / 5 + 1;
    c.month = mp < 10 ? mp + 3 : mp - 9;
    c.year = static_cast<int64_t>(yoe) + era * 400 + (c.month <= 2);
    // Example: a rest of 45,296.5 seconds gives 12:34:56 with a fraction of 5,000,000 ticks.
    const int64_t seconds = rest / DateTimeValue::TicksPerSecond;
    c.fraction = rest % DateTimeValue::TicksPerSecond;
    c.hour = static_cast<unsigned>(seconds / 3600);
    c.minute = static_cast<unsigned>(seconds / 60 % 60);
    c.second = static_cast<unsigned>(seconds % 60);
    return c;
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(int64_t y, unsigned m)
{
    static const unsigned days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// The local zone's offset from UTC, in seconds, at a UTC instant.
int64_t LocalOffsetAtUtc(int64_t utcTicks)
{
    // Floor division maps an instant just before 1970 to the earlier whole second. When
    // localtime_r fails, the offset is taken as zero.
    const time_t t = static_cast<time_t>(FloorDiv(utcTicks - UnixEpochTicks, DateTimeValue::TicksPerSecond));
    struct tm local
    {
    };
    if (!localtime_r(&t, &local))
        return 0;
    return local.tm_gmtoff;
}

// The local zone's offset from UTC, in seconds, for a local wall-clock time (the zone decides daylight saving).
int64_t LocalOffsetOfLocal(int64_t localTicks)
{
    const Civil c = CivilFromTicks(localTicks);
    struct tm parts
    {
    };
    parts.tm_year = static_cast<int>(c.year - 1900);
    parts.tm_mon = static_cast<int>(c.month) - 1;
    parts.tm_mday = static_cast<int>(c.day);
    parts.tm_hour = static_cast<int>(c.hour);
    parts.tm_min = static_cast<int>(c.minute);
    parts.tm_sec = static_cast<int>(c.second);
    // -1 lets mktime decide whether daylight saving applies; in a skipped or repeated hour the
    // result follows mktime's choice.
    parts.tm_isdst = -1;
    const time_t utc = mktime(&parts);
    const int64_t wallSeconds = FloorDiv(localTicks - UnixEpochTicks, DateTimeValue::TicksPerSecond);
    // The wall time read as if it were UTC, minus the real UTC instant, is the offset: noon local
    // in a zone at +02:00 gives 7200.
    return wallSeconds - static_cast<int64_t>(utc);
}

// Reads exactly `count` decimal digits at `at`.
bool Digits(QStringView text, qsizetype at, int count, unsigned &value)
{
    // On a non-digit, value is left partly filled; every caller then gives up on the parse.
    if (at + count > text.size())
        return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    return true;
}

void AppendNumber(QString &out, int64_t value, int width)
{
    out += TextNumbers::FormatInt(value).rightJustified(width, QLatin1Char('0'));
}

}

DateTimeValue DateTimeValue::Now()
{
    struct timespec now
    {
    };
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t utc = UnixEpochTicks + static_cast<int64_t>(now.tv_sec) * TicksPerSecond + now.tv_nsec / 100;
    // The instant is read as UTC, truncated to whole ticks, then shifted by the zone's offset at
    // that instant and kept as Local wall time.
    return { utc + LocalOffsetAtUtc(utc) * TicksPerSecond, DateTimeKind::Local };
}

std::optional<DateTimeValue> DateTimeValue::ParseIso8601(QStringView text)
{
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    auto at = [&](qsizetype i, char16_t c) { return i < text.size() && text[i].unicode() == c; };
    if (!Digits(text, 0, 4, year) || !at(4, u'-') || !Digits(text, 5, 2, month) || !at(7, u'-')
        || !Digits(text, 8, 2, day))
        return std::nullopt;
    // Month is checked before DaysInMonth is called, so its table is indexed only with 1 to 12.
    // Four digits keep the year at most 9999.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return std::nullopt;
    const int64_t midnight = (DaysFromCivil(year, month, day) + UnixEpochDays) * TicksPerDay;
    // A date alone is its midnight, of unspecified zone.
    if (text.size() == 10)
        return DateTimeValue { midnight, DateTimeKind::Unspecified };
    if (!at(10, u'T') || !Digits(text, 11, 2, hour) || !at(13, u':') || !Digits(text, 14, 2, minute))
        return std::nullopt;
    qsizetype i = 16;
    int64_t fraction = 0;
    // Seconds, and a fraction only after them, are optional.
    if (at(i, u':')) {
        if (!Digits(text, i + 1, 2, second))
            return std::nullopt;
        i += 3;
        if (at(i, u'.')) {
            ++i;
            int digits = 0;
            while (i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
                if (++digits > 7)
                    return std::nullopt;
                fraction = fraction * 10 + (text[i].unicode() - u'0');
                ++i;
            }
            if (digits == 0)
                return std::nullopt;
            // Scales the digits to ticks: ".5" gives 5,000,000 and ".1234567" stays 1,234,567.
            for (int d = digits; d < 7; ++d)
                fraction *= 10;
        }
    }
    // Checked after reading, so "24:00" and a seconds value of 60 are refused.
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const int64_t wall = midnight + (int64_t(hour) * 3600 + minute * 60 + second) * TicksPerSecond + fraction;
    DateTimeValue value { wall, DateTimeKind::Unspecified };
    // With no zone suffix the wall time is kept unconverted as Unspecified; the date checks
    // already keep it within range.
    if (i == text.size())
        return value;
    if (at(i, u'Z') && i + 1 == text.size()) {
        value.Kind = DateTimeKind::Utc;
        return value;
    }
    // "±HH:MM", or "±HH" alone.
    unsigned offsetHours = 0, offsetMinutes = 0;
    if (!(at(i, u'+') || at(i, u'-')) || !Digits(text, i + 1, 2, offsetHours))
        return std::nullopt;
    // Either the text ends right after the two hour digits, or a colon and two minute digits must
    // end it, so "+0530" is refused.
    if (i + 3 != text.size() && (!at(i + 3, u':') || !Digits(text, i + 4, 2, offsetMinutes) || i + 6 != text.size()))
        return std::nullopt;
    if (offsetHours > 14 || offsetMinutes > 59)
        return std::nullopt;
    // Example: "+05:30" gives 19,800 s, subtracted from the wall time to reach UTC; "-00:00"
    // counts as +00:00.
    const int64_t offset = (int64_t(offsetHours) * 3600 + offsetMinutes * 60) * (at(i, u'-') ? -1 : 1);
    const int64_t utc = wall - offset * TicksPerSecond;
    // Only the shifts can leave the range, as with the first hour of year 1 and a positive offset,
    // so both the UTC instant and its local wall time are checked.
    if (utc < 0 || utc > MaxTicks)
        return std::nullopt;
    value.Ticks = utc + LocalOffsetAtUtc(utc) * TicksPerSecond;
    value.Kind = DateTimeKind::Local;
    if (value.Ticks < 0 || value.Ticks > MaxTicks)
        return std::nullopt;
    return value;
}

QString DateTimeValue::ToIso8601() const
{
    const Civil c = CivilFromTicks(Ticks);
    QString out;
    // The longest output: 19 characters of date and time, 8 of fraction and 6 of offset.
    out.reserve(33);
    AppendNumber(out, c.year, 4);
    out += QLatin1Char('-');
    AppendNumber(out, c.month, 2);
    out += QLatin1Char('-');
    AppendNumber(out, c.day, 2);
    out += QLatin1Char('T');
    AppendNumber(out, c.hour, 2);
    out += QLatin1Char(':');
    AppendNumber(out, c.minute, 2);
    out += QLatin1Char(':');
    AppendNumber(out, c.second, 2);
    if (c.fraction != 0) {
        // Trailing zeros are dropped and leading ones kept: 5,000,000 ticks prints ".5" and 50
        // ticks prints ".000005".
        QString digits = TextNumbers::FormatInt(c.fraction).rightJustified(7, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        out += QLatin1Char('.') + digits;
    }
    switch (Kind) {
    case DateTimeKind::Unspecified: break;
    case DateTimeKind::Utc: out += QLatin1Char('Z'); break;
    case DateTimeKind::Local: {
        const int64_t offset = LocalOffsetOfLocal(Ticks);
        // In whole minutes, with any seconds of the offset truncated: -12,600 s prints "-03:30".
        const int64_t magnitude = (offset < 0 ? -offset : offset) / 60;
        out += offset < 0 ? QLatin1Char('-') : QLatin1Char('+');
        AppendNumber(out, magnitude / 60, 2);
        out += QLatin1Char(':');
        AppendNumber(out, magnitude % 60, 2);
        break;
    }
    }
    return out;
}
