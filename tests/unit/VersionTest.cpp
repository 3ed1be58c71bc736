/*
 * Unit tests for Version: parsing accepts two to four dot-separated decimal components, each at
 * most 2147483647, and rejects signs, spaces, empty parts and non-ASCII digits. Comparison goes
 * component by component, and a shorter version sorts below an otherwise equal longer one.
 */
#include "Services/Version.h"

#include <gtest/gtest.h>

namespace {

std::optional<QString> Text(const char *input)
{
    // Parses and prints back, so a case checks the normalised text, for example "01.2" coming back
    // as "1.2"; a rejected input gives nullopt.
    const auto version = Version::Parse(QString::fromUtf8(input));
    return version ? std::optional<QString>(version->ToString()) : std::nullopt;
}

TEST(VersionTest, ParsesTwoToFourPlainComponents)
{
    EXPECT_EQ(Text("1.2"), QStringLiteral("1.2"));
    EXPECT_EQ(Text("1.2.3.4"), QStringLiteral("1.2.3.4"));
    EXPECT_EQ(Text("01.2"), QStringLiteral("1.2"));
    EXPECT_EQ(Text("2147483647.0"), QStringLiteral("2147483647.0"));
    for (const char *bad : { "1", "1.2.3.4.5", "1..2", "1.-2", "+1.2", " 1.2", "1.2 ", "1.2a", "", ".", "1.",
                             "2147483648.1", "99999999999999999999.1", "1.٢" })
        EXPECT_FALSE(Version::Parse(QString::fromUtf8(bad))) << bad;
}

TEST(VersionTest, ComparesComponentWiseWithMissingBelowZero)
{
    const auto v = [](const char *text) { return *Version::Parse(QString::fromLatin1(text)); };
    // A missing component counts as lower than an explicit 0, so "1.2" sorts below "1.2.0" and the
    // two are unequal.
    EXPECT_LT(v("1.2"), v("1.2.0"));
    EXPECT_LT(v("1.2.0"), v("1.2.0.0"));
    EXPECT_GT(v("1.10"), v("1.9"));
    EXPECT_LT(v("1.2.9"), v("1.3"));
    EXPECT_EQ(v("01.2"), v("1.2"));
    EXPECT_NE(v("1.2"), v("1.2.0"));
    EXPECT_GT(v("2.0"), v("1.99.99.99"));
}

}
