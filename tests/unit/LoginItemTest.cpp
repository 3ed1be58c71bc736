/*
 * Checks the autostart entry LoginItem writes for the session: its path under the config folder,
 * keys copied from the menu entry, the two escapings of the program path in Exec and TryExec, the
 * paths it refuses, and how IsEnabled reads an existing entry. Two outside tools then judge the
 * result: desktop-file-validate must accept it silently, and GIO must start the program from it
 * and refuse it once the program is gone. Every test runs in a temporary home, so EntryPath points
 * there.
 */
#include "TempHome.h"
#include "WaitUntil.h"

#include "platform/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gio/gdesktopappinfo.h>

#include <string_view>

namespace {

using LoginItemTest = TempHomeTest;

// An unreadable or missing file reads as an empty string, so checks on its lines fail rather than
// crash.
QString ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    // Creates the parent folder first, the path up to its last '/'; its result is not checked, and
    // the open below fails instead.
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}

TEST_F(LoginItemTest, RegisterWritesAQuotedEntryAndUnregisterRemovesIt)
{
    EXPECT_EQ(LoginItem::EntryPath(), home.Config() + "/autostart/tavrenk.desktop");
    EXPECT_FALSE(LoginItem::IsEnabled());
    // The path holds a space, a dollar sign, a double quote, a backslash and a percent sign, each
    // of which needs escaping somewhere.
    ASSERT_TRUE(LoginItem::Register(QStringLiteral("/opt/My Apps/ta$v\"x\\y%z/tavrenk")));
    EXPECT_TRUE(LoginItem::IsEnabled());
    const QStringList lines = ReadAll(LoginItem::EntryPath()).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0), "[Desktop Entry]");
    EXPECT_TRUE(lines.contains("Type=Application"));
    EXPECT_TRUE(lines.contains("Name=Tavrenk"));
    // Session managers show the entry with the installed icon and the menu entry's own comment.
    EXPECT_TRUE(lines.contains("Icon=tavrenk"));
    // The entry must copy the single Comment line of the menu entry in the source tree word for
    // word.
    const QStringList menuEntry
        = ReadAll(QStringLiteral(TAVRENK_SOURCE_DIR "/resources/desktop/tavrenk.desktop")).split(QLatin1Char('\n'));
    const QStringList comments = menuEntry.filter(QRegularExpression(QStringLiteral("^Comment=.+")));
    ASSERT_EQ(comments.size(), 1);
    EXPECT_TRUE(lines.contains(comments.first())) << lines.join(QLatin1Char('|')).toStdString();
    // Exec takes two layers of the desktop entry format: the path goes in double quotes with a
    // backslash before $, " and \, then the string escape doubles every backslash and % becomes
    // %%. So "$" ends up as \\$ in the file and one "\" as four backslashes.
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=\"/opt/My Apps/ta\\\\$v\\\\\"x\\\\\\\\y%%z/tavrenk\"")))
        << lines.join(QLatin1Char('|')).toStdString();
    // TryExec is a plain string value: only the backslash is doubled, with no quotes and the
    // percent sign left single.
    EXPECT_TRUE(lines.contains(QStringLiteral("TryExec=/opt/My Apps/ta$v\"x\\\\y%z/tavrenk")))
        << lines.join(QLatin1Char('|')).toStdString();
    // The menu entry's keys for starting after the panel and needing a tray reach the entry a session reads.
    for (const char *key : { "X-KDE-autostart-after=", "X-LXQt-Need-Tray=" }) {
        const QStringList menuLines = menuEntry.filter(QRegularExpression(QLatin1Char('^') + QLatin1String(key)));
        ASSERT_EQ(menuLines.size(), 1) << key;
        EXPECT_TRUE(lines.contains(menuLines.first())) << key;
    }

    ASSERT_TRUE(LoginItem::Unregister());
    EXPECT_FALSE(QFile::exists(LoginItem::EntryPath()));
    EXPECT_FALSE(LoginItem::IsEnabled());
    // A second Unregister with nothing left to remove still reports success.
    EXPECT_TRUE(LoginItem::Unregister());
}

TEST_F(LoginItemTest, PathsNoExecLineCanCarryAreRefused)
{
    // A newline cannot sit in an Exec line and a relative path has no fixed meaning for a session;
    // neither call may leave a file behind.
    EXPECT_FALSE(LoginItem::Register(QStringLiteral("/opt/a\nb/tavrenk")));
    EXPECT_FALSE(LoginItem::Register(QStringLiteral("relative/tavrenk")));
    EXPECT_FALSE(QFile::exists(LoginItem::EntryPath()));
}

TEST_F(LoginItemTest, AFileWhereTheFolderShouldBeFailsCleanly)
{
    // The config folder exists but autostart is a file, so no entry can be written beneath it.
    WriteAll(home.Config() + "/autostart", "not a folder");
    EXPECT_FALSE(LoginItem::Register(QStringLiteral("/usr/bin/tavrenk")));
    EXPECT_FALSE(LoginItem::IsEnabled());
}

TEST_F(LoginItemTest, EntriesSwitchedOffCountAsDisabled)
{
    // Only Hidden and X-GNOME-Autostart-enabled in the [Desktop Entry] group switch an entry off;
    // an entry with neither, even without Exec, counts as enabled.
    const struct
    {
        const char *Contents;
        bool Enabled;
    } cases[] = {
        { "[Desktop Entry]\nType=Application\nExec=/usr/bin/tavrenk\n", true },
        { "[Desktop Entry]\nHidden=true\nExec=/usr/bin/tavrenk\n", false },
        { "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false },
        { "[Desktop Entry]\nHidden=false\n", true },
        // Another group's key is not the entry's.
        { "[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Contents);
        // Each case overwrites the same entry file before asking.
        WriteAll(LoginItem::EntryPath(), c.Contents);
        EXPECT_EQ(LoginItem::IsEnabled(), c.Enabled);
    }
}

// Paths that need the Exec quoting, the string escapes of TryExec, or both.
const char *const AwkwardPaths[] = {
    "/usr/bin/tavrenk",       "/opt/My Apps/tavrenk",           "/opt/a$b`c\"d\\e/tavrenk",
    "/opt/100% mine/tavrenk", "/opt/ends in a space /tavrenk ",
};

TEST_F(LoginItemTest, TheEntryPassesDesktopFileValidate)
{
    for (const char *path : AwkwardPaths) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(LoginItem::Register(QString::fromUtf8(path)));
        QProcess validate;
        // Output is merged and must be empty, so a warning fails the case as well as a non-zero
        // exit.
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(QStringLiteral("desktop-file-validate"), { LoginItem::EntryPath() });
        ASSERT_TRUE(validate.waitForFinished(60000));
        EXPECT_EQ(validate.exitCode(), 0);
        EXPECT_EQ(validate.readAll().trimmed(), QByteArray());
    }
}

// GIO starts the entry as a session does (GNOME's, for one), and refuses it once the program is gone (what a
// removed package leaves behind). GIO checks that Exec names an existing program before it expands "%%", so a
// path with a percent sign is left to the validator above.
TEST_F(LoginItemTest, ASessionStartsTheProgramAndSkipsTheEntryOnceItIsGone)
{
    for (const char *path : AwkwardPaths) {
        if (std::string_view(path).find('%') != std::string_view::npos)
            continue;
        SCOPED_TRACE(path);
        // The program is placed under the temporary root at the awkward path, trailing space and
        // all.
        const QString program = home.Root() + QString::fromUtf8(path);
        ASSERT_TRUE(QDir().mkpath(program.section(QLatin1Char('/'), 0, -2)));
        // The program marks that it ran, beside itself.
        WriteAll(program, "#!/bin/sh\n: > \"$0.ran\"\n");
        // The owner may read, write and run it; run, the script touches "<path>.ran".
        ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_TRUE(LoginItem::Register(program));

        const QByteArray entry = QFile::encodeName(LoginItem::EntryPath());
        // A null info here would mean GIO rejected the fresh entry.
        GDesktopAppInfo *info = g_desktop_app_info_new_from_filename(entry.constData());
        ASSERT_NE(info, nullptr);
        GError *error = nullptr;
        EXPECT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error)) << (error ? error->message : "");
        g_clear_error(&error);
        g_object_unref(info);
        // The launch returns before the program has run, so the marker is polled for.
        EXPECT_TRUE(WaitUntil([&] { return QFile::exists(program + QStringLiteral(".ran")); }));

        ASSERT_TRUE(QFile::remove(program));
        info = g_desktop_app_info_new_from_filename(entry.constData());
        // With the program removed, loading the same file must give null.
        EXPECT_EQ(info, nullptr);
        if (info)
            g_object_unref(info);
    }
}
