/*
 * Tests the UpdateDates formatting and parsing functions. FormatRoundTrip writes local time with
 * seven fraction digits and a numeric offset, and Parse reads that form back to the same instant.
 * FormatGeneral writes a locale's own form, and Parse with the same locale recovers it to the
 * second. Parse also accepts offset-free ISO text and a US month/day form in any locale, and
 * rejects malformed text.
 */
#include "Services/UpdateDates.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

TEST(UpdateDatesTest, RoundTripFormHasSevenFractionDigitsAndANumericOffset)
{
    const QDateTime utc(QDate(2024, 3, 5), QTime(7, 8, 9, 120), QTimeZone::utc());
    // 120 ms becomes .1200000, seven digits of 100-nanosecond units.
    const QString text = UpdateDates::FormatRoundTrip(utc);
    const QRegularExpression shape(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.1200000[+-]\\d\\d:\\d\\d$"));
    EXPECT_TRUE(shape.match(text).hasMatch()) << text.toStdString();
    // The exact text is known only where local time is UTC, because the form is written with the
    // local offset.
    if (utc.toLocalTime().offsetFromUtc() == 0) {
        EXPECT_EQ(text, QStringLiteral("2024-03-05T07:08:09.1200000+00:00"));
    }
    EXPECT_EQ(UpdateDates::Parse(text), utc);
    // 12:38:09 at +05:30 and 04:08:09 at -03:00 both equal 07:08:09 UTC, so the offset is applied
    // when reading.
    EXPECT_EQ(UpdateDates::Parse(QStringLiteral("2024-03-05T12:38:09.1200000+05:30")), utc);
    EXPECT_EQ(UpdateDates::Parse(QStringLiteral("2024-03-05T04:08:09.1200000-03:00")), utc);
}

TEST(UpdateDatesTest, GeneralFormReadsBackToTheSecondInEveryCulture)
{
    const QDateTime now = QDateTime::currentDateTime();
    // A day ahead, so the check does not hinge on today's date being rendered specially;
    // comparison is in whole seconds, since the general form drops milliseconds.
    const QDateTime tomorrow = now.addSecs(24 * 3600);
    for (const QLocale &locale : { QLocale::c(), QLocale(QStringLiteral("en_US")), QLocale(QStringLiteral("de_DE")),
                                   QLocale(QStringLiteral("en_GB")), QLocale(QStringLiteral("ja_JP")) }) {
        const QString text = UpdateDates::FormatGeneral(tomorrow, locale);
        const auto parsed = UpdateDates::Parse(text, locale);
        ASSERT_TRUE(parsed) << locale.name().toStdString() << " " << text.toStdString();
        EXPECT_EQ(parsed->toSecsSinceEpoch(), tomorrow.toSecsSinceEpoch())
            << locale.name().toStdString() << " " << text.toStdString();
        EXPECT_TRUE(text.contains(QString::number(tomorrow.date().year()))) << text.toStdString();
    }
}

TEST(UpdateDatesTest, FallbackFormsAndGarbage)
{
    const QDateTime expected(QDate(2025, 1, 2), QTime(15, 4, 5), Qt::LocalTime);
    const QLocale german(QStringLiteral("de_DE"));
    // Both fallback forms parse as local time in a German locale; the bad rows cover blank text,
    // words, an out-of-range month and day, and a two-digit year with no seconds.
    EXPECT_EQ(UpdateDates::Parse(QStringLiteral("2025-01-02T15:04:05"), german), expected);
    EXPECT_EQ(UpdateDates::Parse(QStringLiteral("1/2/2025 3:04:05 PM"), german), expected);
    for (const char *bad : { "", "   ", "tomorrow", "2025-13-40T00:00:00", "1/2/25 3:04 PM" })
        EXPECT_FALSE(UpdateDates::Parse(QString::fromLatin1(bad), german)) << bad;
}

}
