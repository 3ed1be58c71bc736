#include "platform/PlistValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A binary property list of the given objects (object 0 on top), one-byte offsets and references.
QByteArray BinaryPlist(const std::vector<QByteArray> &objects)
{
    QByteArray out("bplist00");
    std::vector<int> offsets;
    for (const QByteArray &object : objects) {
        offsets.push_back(static_cast<int>(out.size()));
        out += object;
    }
    const int tableOffset = static_cast<int>(out.size());
    for (int offset : offsets)
        out += static_cast<char>(offset);
    QByteArray trailer(32, '\0');
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = static_cast<char>(offsets.size());
    trailer[31] = static_cast<char>(tableOffset);
    return out + trailer;
}

const QByteArray OneKeyDict("\xD1\x01\x02", 3);
const QByteArray TrueObject("\x09", 1);

// Values read from the file, a dictionary of one key.
PlistValue::Dict DictOf(const QByteArray &bytes)
{
    const auto value = PlistValue::Parse(bytes);
    EXPECT_TRUE(value);
    if (!value || value->type() != PlistValue::Type::Dict)
        return {};
    return value->dictValue();
}

}

// A NUL byte inside a text made libplist's text reader assert, which ended the program at every start. The text
// ends at the NUL.
TEST(PlistValueBytesTest, TextHoldingANulByteIsReadUpToIt)
{
    const QByteArray xml("<plist><dict><key>k</key><string>x\0y</string></dict></plist>", 60);
    const PlistValue::Dict dict = DictOf(xml);
    ASSERT_EQ(dict.count(QStringLiteral("k")), 1u);
    EXPECT_EQ(dict.at(QStringLiteral("k")).stringValue(), QStringLiteral("x"));

    // The same in the binary form, as UTF-16 text.
    const QByteArray binary = BinaryPlist({ OneKeyDict, QByteArray("\x51k", 2), QByteArray("\x63\0x\0\0\0y", 7) });
    EXPECT_EQ(DictOf(binary).at(QStringLiteral("k")).stringValue(), QStringLiteral("x"));
}

// A binary dictionary key in UTF-16 holding U+0000 made libplist's key reader assert: such a file is not read.
// Keys that cannot trip it still read.
TEST(PlistValueBytesTest, BinaryKeyHoldingUPlus0000IsRefused)
{
    struct Row
    {
        const char *name;
        QByteArray key;
        std::optional<QString> readKey;
    };
    const Row rows[] = {
        { "utf16 key with U+0000", QByteArray("\x62\0a\0\0", 5), std::nullopt },
        { "utf16 key with U+0000 first", QByteArray("\x62\0\0\0a", 5), std::nullopt },
        { "utf16 key", QByteArray("\x62\0a\0b", 5), QStringLiteral("ab") },
        { "ascii key with NUL, cut by libplist",
          QByteArray("\x53"
                     "a\0b",
                     4),
          QStringLiteral("a") },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto value = PlistValue::Parse(BinaryPlist({ OneKeyDict, row.key, TrueObject }));
        if (!row.readKey) {
            EXPECT_FALSE(value);
            continue;
        }
        ASSERT_TRUE(value);
        ASSERT_EQ(value->dictValue().size(), 1u);
        EXPECT_EQ(value->dictValue().begin()->first, *row.readKey);
        EXPECT_TRUE(value->dictValue().begin()->second.boolValue());
    }
}

namespace {

// Containers 0..levels-1 each refer twice to the next; the last object is `true`.
QByteArray SharedTwiceEachLevel(int levels)
{
    std::vector<QByteArray> objects;
    for (int level = 0; level < levels; ++level)
        objects.push_back(QByteArray { "\xA2" } + static_cast<char>(level + 1) + static_cast<char>(level + 1));
    objects.push_back(TrueObject);
    return BinaryPlist(objects);
}

int CountValues(const PlistValue &value)
{
    int count = 1;
    for (const PlistValue &item : value.arrayValue())
        count += CountValues(item);
    return count;
}

}

// libplist's binary reader copies a container once per reference: 130 bytes whose 32 arrays each hold the next
// twice stand for 2^33 values, which took all memory. Such a file is not read; sharing within reason still is.
TEST(PlistValueBytesTest, BinaryValuesSharedWithoutEndAreRefused)
{
    EXPECT_FALSE(PlistValue::Parse(SharedTwiceEachLevel(32)));
    EXPECT_FALSE(PlistValue::Parse(SharedTwiceEachLevel(14)));

    const auto small = PlistValue::Parse(SharedTwiceEachLevel(3));
    ASSERT_TRUE(small);
    EXPECT_EQ(CountValues(*small), 15);

    // One text used as the key of many entries, as writers that share equal values produce.
    const auto shared = PlistValue::Parse(BinaryPlist(
        { QByteArray("\xA3\x01\x01\x01", 4), QByteArray("\xD1\x02\x03", 3), QByteArray("\x51k", 2), TrueObject }));
    ASSERT_TRUE(shared);
    ASSERT_EQ(shared->arrayValue().size(), 3u);
    for (const PlistValue &item : shared->arrayValue())
        EXPECT_TRUE(item.dictValue().at(QStringLiteral("k")).boolValue());
}

namespace {

// An object's marker followed by its element count written as an integer of 16 bytes.
QByteArray WithWideCount(char marker, int count)
{
    QByteArray bytes { 1, marker };
    bytes += '\x14';
    QByteArray wide(16, '\0');
    wide[15] = static_cast<char>(count);
    return bytes + wide;
}

}

// libplist reads an element count of up to 32,768 bytes by its last eight, so an array, dictionary or key
// whose count was written wider than 8 bytes kept its contents from the checks above: a key holding U+0000
// aborted the program, and containers shared without end took all memory. No writer makes such counts; a file
// with one is not read.
TEST(PlistValueBytesTest, CountsWiderThanEightBytesAreRefused)
{
    std::vector<QByteArray> sharedWithoutEnd { WithWideCount('\xAF', 1) + '\x01' };
    for (int level = 1; level <= 40; ++level)
        sharedWithoutEnd.push_back(QByteArray { "\xA2" } + static_cast<char>(level + 1) + static_cast<char>(level + 1));
    sharedWithoutEnd.push_back(TrueObject);
    struct Row
    {
        const char *name;
        QByteArray bytes;
    };
    const Row rows[] = {
        { "key holding U+0000",
          BinaryPlist({ OneKeyDict, WithWideCount('\x6F', 2) + QByteArray("\0a\0\0", 4), TrueObject }) },
        { "array over a key holding U+0000",
          BinaryPlist({ WithWideCount('\xAF', 1) + '\x01', QByteArray("\xD1\x02\x03", 3), QByteArray("\x62\0a\0\0", 5),
                        TrueObject }) },
        { "array over values shared without end", BinaryPlist(sharedWithoutEnd) },
        { "dictionary",
          BinaryPlist({ WithWideCount('\xDF', 1) + QByteArray("\x01\x02", 2), QByteArray("\x51k", 2), TrueObject }) },
        { "harmless array", BinaryPlist({ WithWideCount('\xAF', 1) + '\x01', TrueObject }) },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(PlistValue::Parse(row.bytes));
    }
    // Counts of 1, 2, 4 and 8 bytes still read.
    for (const char width : { '\x10', '\x11', '\x12', '\x13' }) {
        QByteArray array { "\xAF" };
        array += width;
        array += QByteArray((1 << (width & 0x0F)) - 1, '\0') + '\x01' + '\x01';
        const auto value = PlistValue::Parse(BinaryPlist({ array, TrueObject }));
        ASSERT_TRUE(value) << int(width);
        ASSERT_EQ(value->arrayValue().size(), 1u);
        EXPECT_TRUE(value->arrayValue().front().boolValue());
    }
}
