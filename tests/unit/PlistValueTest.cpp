#include "platform/PlistValue.h"

#include <QByteArray>

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

namespace {

QByteArray XmlArrays(int depth)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + QByteArray("<array>").repeated(depth)
        + QByteArray("</array>").repeated(depth) + "</plist>";
}

QByteArray BigEndian(uint64_t value, int size)
{
    QByteArray bytes(size, '\0');
    for (int i = size - 1; i >= 0; --i, value >>= 8)
        bytes[i] = char(value & 0xFF);
    return bytes;
}

// A binary property list made by hand, since libplist's own writer recurses: object i (0 ≤ i < depth) is an
// array holding `width` references to object i + 1 (object `depth` is an empty array), so the nesting is
// depth + 1 and a width of 2 shares every level. `cycle` makes the innermost array hold the outermost instead.
QByteArray BinaryArrays(int depth, int width = 1, bool cycle = false)
{
    constexpr int RefSize = 4;
    constexpr int OffsetSize = 4;
    QByteArray objects;
    QList<uint64_t> offsets;
    for (int i = 0; i <= depth; ++i) {
        offsets.append(8 + objects.size());
        if (i == depth) {
            objects += cycle ? QByteArray("\xA1") + BigEndian(0, RefSize) : QByteArray("\xA0");
            continue;
        }
        objects += char(0xA0 | width);
        for (int w = 0; w < width; ++w)
            objects += BigEndian(uint64_t(i + 1), RefSize);
    }
    QByteArray file = "bplist00" + objects;
    const uint64_t table = uint64_t(file.size());
    for (uint64_t offset : offsets)
        file += BigEndian(offset, OffsetSize);
    file += QByteArray(6, '\0') + char(OffsetSize) + char(RefSize) + BigEndian(uint64_t(offsets.size()), 8)
        + BigEndian(0, 8) + BigEndian(table, 8);
    return file;
}

PlistValue Nested(int depth)
{
    PlistValue value = PlistValue::FromArray({});
    for (int i = 1; i < depth; ++i)
        value = PlistValue::FromArray({ value });
    return value;
}

TEST(PlistValueTest, NestingIsBoundedInEveryFormat)
{
    struct Case
    {
        const char *label;
        QByteArray bytes;
        bool reads;
    };
    const Case cases[] = {
        { "XML, 64 deep", XmlArrays(64), true },
        { "XML, 65 deep", XmlArrays(65), false },
        { "XML, 50,000 deep", XmlArrays(50'000), false },
        { "XML, 2,000,000 deep", XmlArrays(2'000'000), false },
        { "XML, a comment does not count",
          XmlArrays(64).replace("<plist version=\"1.0\">", "<plist version=\"1.0\"><!-- <array> -->"), true },
        { "XML, empty containers do not nest",
          XmlArrays(63).replace("<array></array>", "<array><array/><dict/></array>"), true },
        { "binary, 64 deep", BinaryArrays(63), true },
        { "binary, 65 deep", BinaryArrays(64), false },
        { "binary, 200,000 deep", BinaryArrays(200'000), false },
        // Shared levels are measured once per object, not once per path; but 2^60 nodes for the parser to copy
        // out of a few hundred bytes are refused.
        { "binary, a few shared levels", BinaryArrays(4, 2), true },
        { "binary, 60 shared levels", BinaryArrays(60, 2), false },
        { "binary, a cycle", BinaryArrays(3, 1, true), false },
    };
    for (const Case &c : cases) {
        const auto started = std::chrono::steady_clock::now();
        const auto value = PlistValue::Parse(c.bytes);
        EXPECT_EQ(value.has_value(), c.reads) << c.label;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << c.label;
    }
    const auto inner = PlistValue::Parse(XmlArrays(64));
    ASSERT_TRUE(inner);
    EXPECT_EQ(*inner, Nested(64));
}

TEST(PlistValueTest, WalksStopAtTheBound)
{
    const PlistValue fits = Nested(PlistValue::MaxNesting);
    const PlistValue tooDeep = Nested(PlistValue::MaxNesting + 1);
    EXPECT_FALSE(fits.ToXml().isEmpty());
    EXPECT_EQ(PlistValue::Parse(fits.ToXml()), fits);
    EXPECT_TRUE(tooDeep.ToXml().isEmpty());
    EXPECT_TRUE(PlistValue::FromDict({ { QStringLiteral("k"), fits } }).ToXml().isEmpty());

    EXPECT_EQ(fits.DeepCopy(), fits);
    EXPECT_FALSE(tooDeep == tooDeep);
    // The copy ends where the bound does.
    EXPECT_EQ(Nested(PlistValue::MaxNesting + 5).DeepCopy(), fits);
}

}
