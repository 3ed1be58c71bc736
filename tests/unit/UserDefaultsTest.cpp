/*
 * Tests UserDefaults, a plist-backed key-value store: how its typed readers coerce stored values,
 * that values and node types survive a write and reread, and how it handles a corrupt file, a
 * failed write, a file blocking its folder, private folder creation, no change, and a
 * comma-decimal locale. Changes are held in memory until Synchronize writes them and returns
 * whether that succeeded. Standard() stores its file at PlistPath under the temporary home's
 * config folder.
 */
#include "TempHome.h"

#include "platform/UserDefaults.h"
#include "platform/XdgDirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <cstdint>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

QString PlistPath(const TempHome &home)
{
    return home.Config() + QStringLiteral("/Tavrenk/com.morsquel.Tavrenk.plist");
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class UserDefaultsTest : public TempHomeTest
{
};

// One stored value and what each of the four typed readers must return for it.
struct CoercionRow
{
    const char *name;
    PlistValue stored;
    bool asBool;
    int64_t asInteger;
    float asFloat;
    std::optional<QString> asString;
};

TEST_F(UserDefaultsTest, TypedReadersConvertLikeThePlatform)
{
    // Reals truncate toward zero (85.9 to 85, -2.7 to -2) and give integer 0 beyond int64 range;
    // strings take a leading number after spaces and a sign ("  +007x" to 7, "-3e2" to -3 as
    // integer but -300 as float), and an oversized one clamps to the int64 maximum.
    const std::vector<CoercionRow> rows {
        { "true", PlistValue::FromBool(true), true, 1, 1.0f, QStringLiteral("1") },
        { "false", PlistValue::FromBool(false), false, 0, 0.0f, QStringLiteral("0") },
        { "integer 2", PlistValue::FromInteger(2), true, 2, 2.0f, QStringLiteral("2") },
        { "integer 5", PlistValue::FromInteger(5), true, 5, 5.0f, QStringLiteral("5") },
        { "integer 0", PlistValue::FromInteger(0), false, 0, 0.0f, QStringLiteral("0") },
        { "real 85.9", PlistValue::FromReal(85.9), true, 85, 85.9f, QStringLiteral("85.9") },
        { "real -2.7", PlistValue::FromReal(-2.7), true, -2, -2.7f, QStringLiteral("-2.7") },
        { "real 14", PlistValue::FromReal(14.0), true, 14, 14.0f, QStringLiteral("14") },
        { "real 12.5", PlistValue::FromReal(12.5), true, 12, 12.5f, QStringLiteral("12.5") },
        { "real inf", PlistValue::FromReal(std::numeric_limits<double>::infinity()), true, 0, 0.0f,
          QStringLiteral("inf") },
        { "real 1e30", PlistValue::FromReal(1e30), true, 0, 1e30f, QStringLiteral("1e+30") },
        { "string 85", PlistValue::FromString(QStringLiteral("85")), true, 85, 85.0f, QStringLiteral("85") },
        { "string 14.5", PlistValue::FromString(QStringLiteral("14.5")), true, 14, 14.5f, QStringLiteral("14.5") },
        { "string t", PlistValue::FromString(QStringLiteral("t")), true, 0, 0.0f, QStringLiteral("t") },
        { "string YES", PlistValue::FromString(QStringLiteral("YES")), true, 0, 0.0f, QStringLiteral("YES") },
        { "string abc", PlistValue::FromString(QStringLiteral("abc")), false, 0, 0.0f, QStringLiteral("abc") },
        { "string  +007x", PlistValue::FromString(QStringLiteral("  +007x")), true, 7, 7.0f,
          QStringLiteral("  +007x") },
        { "string 000", PlistValue::FromString(QStringLiteral("000")), false, 0, 0.0f, QStringLiteral("000") },
        { "string 12abc", PlistValue::FromString(QStringLiteral("12abc")), true, 12, 12.0f, QStringLiteral("12abc") },
        { "string -3e2", PlistValue::FromString(QStringLiteral("-3e2")), true, -3, -300.0f, QStringLiteral("-3e2") },
        { "string 0x10", PlistValue::FromString(QStringLiteral("0x10")), false, 0, 0.0f, QStringLiteral("0x10") },
        { "string inf", PlistValue::FromString(QStringLiteral("inf")), false, 0, 0.0f, QStringLiteral("inf") },
        { "string huge", PlistValue::FromString(QStringLiteral("99999999999999999999")), true,
          std::numeric_limits<int64_t>::max(), 1e20f, QStringLiteral("99999999999999999999") },
        { "array", PlistValue::FromArray({ PlistValue::FromInteger(1) }), false, 0, 0.0f, std::nullopt },
        { "dict", PlistValue::FromDict({}), false, 0, 0.0f, std::nullopt },
        { "data", PlistValue::FromData("12"), false, 0, 0.0f, std::nullopt },
        { "date", PlistValue::FromDate(QDateTime::currentDateTimeUtc()), false, 0, 0.0f, std::nullopt },
    };
    UserDefaults &defaults = UserDefaults::Standard();
    // The same key is overwritten each row, so every read sees only that row's value.
    for (const CoercionRow &row : rows) {
        SCOPED_TRACE(row.name);
        defaults.SetValue(QStringLiteral("k"), row.stored);
        EXPECT_EQ(defaults.BoolForKey(QStringLiteral("k")), row.asBool);
        EXPECT_EQ(defaults.IntegerForKey(QStringLiteral("k")), row.asInteger);
        EXPECT_EQ(defaults.FloatForKey(QStringLiteral("k")), row.asFloat);
        EXPECT_EQ(defaults.StringForKey(QStringLiteral("k")), row.asString);
    }
    // After removal every reader falls back to false, 0 or nullopt.
    defaults.Remove(QStringLiteral("k"));
    EXPECT_FALSE(defaults.ObjectForKey(QStringLiteral("k")));
    EXPECT_FALSE(defaults.BoolForKey(QStringLiteral("k")));
    EXPECT_EQ(defaults.IntegerForKey(QStringLiteral("k")), 0);
    EXPECT_EQ(defaults.FloatForKey(QStringLiteral("k")), 0.0f);
    EXPECT_EQ(defaults.StringForKey(QStringLiteral("k")), std::nullopt);
}

TEST_F(UserDefaultsTest, ValuesSurviveAndKeepTheirNodeTypes)
{
    const QString path = PlistPath(home);
    {
        UserDefaults defaults(path);
        defaults.SetBool(QStringLiteral("Bool"), true);
        defaults.SetInteger(QStringLiteral("Minus"), -1);
        defaults.SetInteger(QStringLiteral("Min"), std::numeric_limits<int64_t>::min());
        defaults.SetInteger(QStringLiteral("Max"), std::numeric_limits<int64_t>::max());
        defaults.SetFloat(QStringLiteral("Whole"), 14.0f);
        defaults.SetFloat(QStringLiteral("Fraction"), 0.37f);
        defaults.SetString(QStringLiteral("Text"), QStringLiteral("a<b>&\"ü\n"));
        // Synchronize runs before the object goes, so the second instance below reads what reached
        // the file.
        ASSERT_TRUE(defaults.Synchronize());
    }
    const QByteArray raw = ReadAll(path);
    // Checks the layout: a key line, then its value on the next line indented by a tab.
    EXPECT_TRUE(raw.contains("<key>Bool</key>\n\t<true/>")) << raw.constData();
    EXPECT_TRUE(raw.contains("<integer>-1</integer>")) << raw.constData();
    EXPECT_TRUE(raw.contains("<key>Whole</key>\n\t<real>14")) << raw.constData();

    UserDefaults second(path);
    EXPECT_EQ(second.ObjectForKey(QStringLiteral("Bool"))->type(), PlistValue::Type::Bool);
    EXPECT_TRUE(second.BoolForKey(QStringLiteral("Bool")));
    EXPECT_EQ(second.IntegerForKey(QStringLiteral("Minus")), -1);
    EXPECT_EQ(second.IntegerForKey(QStringLiteral("Min")), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(second.IntegerForKey(QStringLiteral("Max")), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(second.ObjectForKey(QStringLiteral("Whole"))->type(), PlistValue::Type::Real);
    EXPECT_EQ(second.FloatForKey(QStringLiteral("Whole")), 14.0f);
    EXPECT_EQ(second.FloatForKey(QStringLiteral("Fraction")), 0.37f);
    EXPECT_EQ(second.StringForKey(QStringLiteral("Text")), QStringLiteral("a<b>&\"ü\n"));
    // Exactly the seven keys written above, nothing added.
    EXPECT_EQ(second.PersistentDomain().size(), 7u);
}

// A corrupt file is read as empty; the first Synchronize moves its bytes unchanged into one file
// ending in unreadable- and a timestamp-free suffix pattern, then writes a readable one.
TEST_F(UserDefaultsTest, CorruptFileStartsEmptyAndIsKeptAside)
{
    const QString path = PlistPath(home);
    ASSERT_TRUE(XdgDirs::EnsureDir(QFileInfo(path).absolutePath()));
    const QByteArray garbage("<?xml version=\"1.0\"?><plist><dict><key>x</key>broken");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    UserDefaults defaults(path);
    EXPECT_TRUE(defaults.PersistentDomain().empty());
    defaults.SetInteger(QStringLiteral("Panel.Opacity"), 80);
    ASSERT_TRUE(defaults.Synchronize());

    const QStringList aside
        = QDir(QFileInfo(path).absolutePath()).entryList({ QStringLiteral("com.morsquel.Tavrenk.plist.unreadable-*") });
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(ReadAll(QFileInfo(path).absolutePath() + QLatin1Char('/') + aside[0]), garbage);
    EXPECT_EQ(UserDefaults(path).IntegerForKey(QStringLiteral("Panel.Opacity")), 80);
}

TEST_F(UserDefaultsTest, FailedWriteReportsFalseAndKeepsTheOldFile)
{
    const QString path = PlistPath(home);
    UserDefaults defaults(path);
    defaults.SetString(QStringLiteral("Keep"), QStringLiteral("old"));
    ASSERT_TRUE(defaults.Synchronize());
    const QByteArray before = ReadAll(path);

    // Root ignores permission bits, so the write is made to fail by a file-size limit instead.
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // Ignoring SIGXFSZ makes an oversized write fail with an error instead of ending the test
    // process.
    auto *previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    tiny.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &tiny);
    defaults.SetString(QStringLiteral("Keep"), QString(200, QLatin1Char('n')));
    const bool ok = defaults.Synchronize();
    // Limit and signal are restored before any EXPECT, so a failing check cannot leave them in
    // force.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(ok);
    // The old file must be byte-identical after the failed write.
    EXPECT_EQ(ReadAll(path), before);
}

TEST_F(UserDefaultsTest, NonFolderInThePathFailsCleanly)
{
    // A plain file where the store's folder should be makes every write fail.
    QFile blocker(home.Config() + QStringLiteral("/Tavrenk"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UserDefaults defaults(PlistPath(home));
    defaults.SetBool(QStringLiteral("x"), true);
    EXPECT_FALSE(defaults.Synchronize());
    // A failed Synchronize leaves the in-memory value in place.
    EXPECT_TRUE(defaults.BoolForKey(QStringLiteral("x")));
}

TEST_F(UserDefaultsTest, CreatedFoldersArePrivate)
{
    UserDefaults &defaults = UserDefaults::Standard();
    EXPECT_EQ(defaults.FilePath(), PlistPath(home));
    defaults.SetBool(QStringLiteral("x"), true);
    ASSERT_TRUE(defaults.Synchronize());
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(home.Config() + QStringLiteral("/Tavrenk")).constData(), &info), 0);
    // The folder the store creates must be readable only by its owner.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(UserDefaultsTest, NothingIsWrittenWithoutAChange)
{
    UserDefaults defaults(PlistPath(home));
    EXPECT_FALSE(defaults.BoolForKey(QStringLiteral("x")));
    EXPECT_TRUE(defaults.Synchronize());
    // Reading and syncing with nothing changed must not even create the folder.
    EXPECT_FALSE(QFileInfo::exists(home.Config() + QStringLiteral("/Tavrenk")));
}

TEST_F(UserDefaultsTest, RealsIgnoreACommaDecimalLocale)
{
    const QString localeDir = home.Root() + QStringLiteral("/locale");
    QDir().mkpath(localeDir);
    // Builds a German locale into the temporary home; exit code 1 is accepted alongside 0, as long
    // as setlocale then succeeds.
    const int built = QProcess::execute(QStringLiteral("localedef"),
                                        { QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                          QStringLiteral("UTF-8"), localeDir + QStringLiteral("/de_DE.UTF-8") });
    const QByteArray savedLocpath = qgetenv("LOCPATH");
    qputenv("LOCPATH", QFile::encodeName(localeDir));
    const char *switched = built == 0 || built == 1 ? std::setlocale(LC_NUMERIC, "de_DE.UTF-8") : nullptr;
    // Without that locale the test is skipped, after putting LOCPATH back.
    if (!switched) {
        qputenv("LOCPATH", savedLocpath);
        GTEST_SKIP() << "a comma-decimal locale cannot be built here";
    }
    const QString path = PlistPath(home);
    XdgDirs::EnsureDir(QFileInfo(path).absolutePath());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is written with a dot decimal, which must still read as 12.5 under the comma
        // locale.
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                   "<key>Size</key><real>12.5</real></dict></plist>\n");
    }
    UserDefaults defaults(path);
    const float read = defaults.FloatForKey(QStringLiteral("Size"));
    defaults.SetFloat(QStringLiteral("Alpha"), 0.37f);
    const bool synced = defaults.Synchronize();
    const float reread = UserDefaults(path).FloatForKey(QStringLiteral("Alpha"));
    // Locale and LOCPATH are restored before the checks so a failure cannot leak them into later
    // tests.
    std::setlocale(LC_NUMERIC, "C");
    if (savedLocpath.isNull())
        qunsetenv("LOCPATH");
    else
        qputenv("LOCPATH", savedLocpath);
    EXPECT_EQ(read, 12.5f);
    EXPECT_TRUE(synced);
    EXPECT_EQ(reread, 0.37f);
}

}
