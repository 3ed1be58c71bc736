#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

// The two dates of the update preferences, both stored as text.
namespace UpdateDates {

// "Update.LastCheck": local time as "yyyy-MM-ddTHH:mm:ss.fffffff+hh:mm" (milliseconds then "0000"; the offset
// always as a sign and digits, never "Z").
QString FormatRoundTrip(const QDateTime &moment);

// "Update.NextTimeToCheckUpdates": the culture's short date, a space, its long time; the year always with four
// digits and without time-zone names, so it reads back as the same second.
QString FormatGeneral(const QDateTime &moment, const QLocale &locale = QLocale());

// Reads either form: the culture's general form, then ISO 8601, then the en-US "M/d/yyyy h:mm:ss AP" of older
// backups. None for anything else.
std::optional<QDateTime> Parse(QStringView text, const QLocale &locale = QLocale());

// The pattern FormatGeneral writes and Parse tries first.
QString GeneralPattern(const QLocale &locale);

}
