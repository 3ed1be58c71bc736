#include "TempHome.h"

#include "platform/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

using LoginItemTest = TempHomeTest;

QString ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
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
    ASSERT_TRUE(LoginItem::Register(QStringLiteral("/opt/My Apps/ta$v\"x\\y%z/tavrenk")));
    EXPECT_TRUE(LoginItem::IsEnabled());
    const QStringList lines = ReadAll(LoginItem::EntryPath()).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0), "[Desktop Entry]");
    EXPECT_TRUE(lines.contains("Type=Application"));
    EXPECT_TRUE(lines.contains("Name=Tavrenk"));
    // Session managers show the entry with the installed icon and the menu entry's own comment.
    EXPECT_TRUE(lines.contains("Icon=tavrenk"));
    const QStringList menuEntry = ReadAll(QStringLiteral(TAVRENK_SOURCE_DIR "/resources/desktop/tavrenk.desktop"))
                                      .split(QLatin1Char('\n'));
    const QStringList comments = menuEntry.filter(QRegularExpression(QStringLiteral("^Comment=.+")));
    ASSERT_EQ(comments.size(), 1);
    EXPECT_TRUE(lines.contains(comments.first())) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=\"/opt/My Apps/ta\\\\$v\\\\\"x\\\\\\\\y%%z/tavrenk\"")))
        << lines.join(QLatin1Char('|')).toStdString();

    ASSERT_TRUE(LoginItem::Unregister());
    EXPECT_FALSE(QFile::exists(LoginItem::EntryPath()));
    EXPECT_FALSE(LoginItem::IsEnabled());
    EXPECT_TRUE(LoginItem::Unregister());
}

TEST_F(LoginItemTest, PathsNoExecLineCanCarryAreRefused)
{
    EXPECT_FALSE(LoginItem::Register(QStringLiteral("/opt/a\nb/tavrenk")));
    EXPECT_FALSE(LoginItem::Register(QStringLiteral("relative/tavrenk")));
    EXPECT_FALSE(QFile::exists(LoginItem::EntryPath()));
}

TEST_F(LoginItemTest, AFileWhereTheFolderShouldBeFailsCleanly)
{
    WriteAll(home.Config() + "/autostart", "not a folder");
    EXPECT_FALSE(LoginItem::Register(QStringLiteral("/usr/bin/tavrenk")));
    EXPECT_FALSE(LoginItem::IsEnabled());
}

TEST_F(LoginItemTest, EntriesSwitchedOffCountAsDisabled)
{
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
        WriteAll(LoginItem::EntryPath(), c.Contents);
        EXPECT_EQ(LoginItem::IsEnabled(), c.Enabled);
    }
}
