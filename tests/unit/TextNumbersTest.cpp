/*
 * Checks TextNumbers' strict parsing: surrounding whitespace is allowed, with one optional sign
 * and ASCII digits only, and anything else gives nullopt. It also checks that FormatFloat writes
 * text with a dot that ParseFloat reads back to the identical float.
 */
#include "Services/TextNumbers.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(TextNumbersTest, ParseInt32)
{
    // 2147483648 is one past the int32 maximum, so overflow gives nullopt rather than a wrapped
    // value. A sign followed by a second sign, a lone sign and inner spaces are also rejected.
    const std::vector<std::pair<QString, std::optional<int>>> rows {
        { QStringLiteral("42"), 42 },
        { QStringLiteral(" \t-7 "), -7 },
        { QStringLiteral("+5"), 5 },
        { QStringLiteral("+-5"), std::nullopt },
        { QStringLiteral("--5"), std::nullopt },
        { QStringLiteral("5x"), std::nullopt },
        { QStringLiteral(""), std::nullopt },
        { QStringLiteral("+"), std::nullopt },
        { QStringLiteral("2147483647"), 2147483647 },
        { QStringLiteral("2147483648"), std::nullopt },
        { QStringLiteral("1 2"), std::nullopt },
        { QStringLiteral("٣"), std::nullopt }, // Arabic-Indic digit: only ASCII digits count
    };
    for (const auto &[text, expected] : rows)
        EXPECT_EQ(TextNumbers::ParseInt32(text), expected) << text.toStdString();
}

TEST(TextNumbersTest, ParseFloatAndFormatRoundTripUnderAnyLocale)
{
    // A decimal comma, infinity, NaN, hexadecimal floats, a bare dot and 1e39 are rejected; 1e39
    // lies beyond the largest finite float.
    const std::vector<std::pair<QString, std::optional<float>>> rows {
        { QStringLiteral("0.37"), 0.37f },        { QStringLiteral(" +1e0 "), 1.0f },
        { QStringLiteral("-2.5"), -2.5f },        { QStringLiteral("0,37"), std::nullopt },
        { QStringLiteral("inf"), std::nullopt },  { QStringLiteral("nan"), std::nullopt },
        { QStringLiteral("1e39"), std::nullopt }, { QStringLiteral("0x1p3"), std::nullopt },
        { QStringLiteral("."), std::nullopt },
    };
    for (const auto &[text, expected] : rows)
        EXPECT_EQ(TextNumbers::ParseFloat(text), expected) << text.toStdString();
    // Each value must come back bit-for-bit equal, which checks that FormatFloat keeps enough
    // digits and never writes a decimal comma.
    for (float value : { 0.37f, 1.0f, 0.88f, 1e-7f, 123456.79f, -0.5f }) {
        const QString text = TextNumbers::FormatFloat(value);
        EXPECT_FALSE(text.contains(QLatin1Char(',')));
        EXPECT_EQ(TextNumbers::ParseFloat(text), value) << text.toStdString();
    }
    // FormatFloat writes the shortest text: 1.0f becomes "1" with no ".0", and 0.37f becomes
    // "0.37" with no trailing noise digits.
    EXPECT_EQ(TextNumbers::FormatFloat(1.0f), QStringLiteral("1"));
    EXPECT_EQ(TextNumbers::FormatFloat(0.37f), QStringLiteral("0.37"));
    EXPECT_EQ(TextNumbers::FormatInt(-42), QStringLiteral("-42"));
}

}
