/*
 * Formats and reads the two stored update dates. FormatRoundTrip builds its text by hand from the
 * local date, time and UTC offset with zero-padded fields. GeneralPattern turns the locale's short
 * date and long time into one pattern. FormatGeneral writes with that pattern, and Parse tries it
 * first. If it fails, Parse falls back to ISO 8601 with milliseconds and then to a fixed en-US
 * pattern.
 */
#include "Services/UpdateDates.h"

#include "Services/TextNumbers.h"

namespace UpdateDates {

namespace {

// Rewrites the unquoted runs of one pattern letter; quoted literals stay as they are.
template <typename Rewrite>
QString RewriteRuns(const QString &pattern, QChar letter, Rewrite rewrite)
{
    // Each apostrophe toggles the quoted state and is copied as is. An unquoted run of `letter` is
    // measured and replaced by rewrite(run length). For example, "d/M/yy" with 'y' finds a run of
    // 2 and becomes "d/M/yyyy".
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            quoted = !quoted;
            result += c;
            ++i;
            continue;
        }
        if (quoted || c != letter) {
            result += c;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < pattern.size() && pattern[end] == letter)
            ++end;
        result += rewrite(end - i);
        i = end;
    }
    return result;
}

QString Padded(long long value, int width)
{
    // rightJustified pads but does not cut, so Padded(7, 2) is "07" while a value wider than
    // `width` keeps all its digits.
    return TextNumbers::FormatInt(value).rightJustified(width, QLatin1Char('0'));
}

}

QString FormatRoundTrip(const QDateTime &moment)
{
    const QDateTime local = moment.toLocalTime();
    // Seconds east of UTC; the sign is written separately and the digits come from the magnitude.
    const int offset = local.offsetFromUtc();
    const int magnitude = offset < 0 ? -offset : offset;
    const QDate date = local.date();
    const QTime time = local.time();
    // For an offset of -19800 the magnitude gives 19800 / 3600 = 5 and 19800 / 60 % 60 = 30, so
    // the text ends in "-05:30". A msec of 7 gives "007" plus "0000", which is seven fraction
    // digits.
    return Padded(date.year(), 4) + u'-' + Padded(date.month(), 2) + u'-' + Padded(date.day(), 2) + u'T'
        + Padded(time.hour(), 2) + u':' + Padded(time.minute(), 2) + u':' + Padded(time.second(), 2) + u'.'
        + Padded(time.msec(), 3) + QStringLiteral("0000") + (offset < 0 ? u'-' : u'+') + Padded(magnitude / 3600, 2)
        + u':' + Padded(magnitude / 60 % 60, 2);
}

QString GeneralPattern(const QLocale &locale)
{
    // Two-digit years read back as the 1900s; zone names do not read back at all.
    const QString date
        = RewriteRuns(locale.dateFormat(QLocale::ShortFormat), u'y', [](qsizetype) { return QStringLiteral("yyyy"); });
    const QString time
        = RewriteRuns(locale.timeFormat(QLocale::LongFormat), u't', [](qsizetype) { return QString(); }).simplified();
    return date + u' ' + time;
}

QString FormatGeneral(const QDateTime &moment, const QLocale &locale)
{
    return locale.toString(moment.toLocalTime(), GeneralPattern(locale));
}

std::optional<QDateTime> Parse(QStringView text, const QLocale &locale)
{
    const QString value = text.toString();
    // Blank or whitespace-only text is rejected before any pattern is tried.
    if (value.trimmed().isEmpty())
        return std::nullopt;
    QDateTime parsed = locale.toDateTime(value, GeneralPattern(locale));
    if (!parsed.isValid())
        parsed = QDateTime::fromString(value, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed
            = QLocale(QLocale::English, QLocale::UnitedStates).toDateTime(value, QStringLiteral("M/d/yyyy h:mm:ss AP"));
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

}
