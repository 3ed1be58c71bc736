/*
 * Tests the General tab's login-item box against the real LoginItem rather than a fake, by
 * pointing the fixture's seams at it. Each test prepares the autostart folder before Build,
 * because the box takes its ticked state from what is on disk when the window is built.
 */
#include "PrefsFixture.h"

#include "UI/Preferences/PreferencesWindowController.h"
#include "platform/LoginItem.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>

namespace {

// The window with the real login item, the program's path replaced by an awkward one.
class LoginBox : public PrefsFixture
{
protected:
    void SetUp() override
    {
        PrefsFixture::SetUp();
        seams.LoginItemEnabled = [] { return LoginItem::IsEnabled(); };
        // The path has a space, a dollar sign, a double quote, a backslash and a percent sign, so
        // the written entry has to carry characters that need quoting.
        seams.SetLoginItemEnabled = [](bool on) {
            return on ? LoginItem::Register(QStringLiteral("/opt/My Apps/ta$v\"x\\y%z/tavrenk"))
                      : LoginItem::Unregister();
        };
    }
};

}

TEST_F(LoginBox, TickingWritesTheEntryAndUntickingRemovesIt)
{
    Build();
    auto *box = Find<QCheckBox>("general.loginItem");
    Click(box);
    ASSERT_TRUE(QFile::exists(LoginItem::EntryPath()));
    EXPECT_TRUE(box->isChecked());
    Click(box);
    EXPECT_FALSE(QFile::exists(LoginItem::EntryPath()));
    EXPECT_FALSE(box->isChecked());
}

TEST_F(LoginBox, AFileInTheFoldersPlaceLeavesTheBoxOff)
{
    // A plain file where the autostart folder belongs stops the entry from being written, so the
    // click has to leave the box unticked.
    QFile blocker(home.Config() + "/autostart");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Build();
    auto *box = Find<QCheckBox>("general.loginItem");
    Click(box);
    EXPECT_FALSE(box->isChecked());
}

TEST_F(LoginBox, AHiddenEntryShowsOff)
{
    QDir().mkpath(home.Config() + "/autostart");
    QFile entry(LoginItem::EntryPath());
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // An entry that exists but says Hidden=true still counts as not enabled.
    entry.write("[Desktop Entry]\nHidden=true\n");
    entry.close();
    Build();
    EXPECT_FALSE(Find<QCheckBox>("general.loginItem")->isChecked());
}
