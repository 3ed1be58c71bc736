#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

enum class DateTimeKind { Unspecified, Utc, Local };

// A date and time to 100 ns with its zone kind, as the clipboard history stores it. QDateTime cannot hold an
// unspecified zone and keeps only milliseconds, so the list files would not read back as written.
struct DateTimeValue
{
    // 100 ns units since 0001-01-01T00:00:00 (in the value's own zone).
    int64_t Ticks = 0;
    DateTimeKind Kind = DateTimeKind::Unspecified;

    static constexpr int64_t TicksPerSecond = 10'000'000;

    // The current local time.
    static DateTimeValue Now();

    // The extended forms: "YYYY-MM-DD" alone (its midnight), or followed by "THH:MM", optional ":SS" with an
    // optional fraction of 1 to 7 digits, then "Z", "±HH:MM", "±HH" or nothing. A value with an offset becomes a
    // local time, "Z" a UTC time, no designator an unspecified one. None for anything else, and for a result
    // outside the years 1 to 9999.
    static std::optional<DateTimeValue> ParseIso8601(QStringView text);

    // The same form: the fraction without trailing zeros (none for a whole second), the local offset, "Z" for
    // UTC and nothing for an unspecified zone.
    QString ToIso8601() const;

    bool operator==(const DateTimeValue &other) const = default;
};
