#include "AppProcess.h"
#include "TempHome.h"
#include "WaitUntil.h"
#include "XvfbServer.h"

#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class ProgramTest : public TempHomeTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ProgramTest, EndsCleanlyOnATerminationSignal)
{
    XvfbServer xvfb;
    ASSERT_TRUE(xvfb.IsRunning()) << xvfb.Error().toStdString();
    auto environment = AppProcess::BaseEnvironment();
    home.ApplyTo(environment);
    environment["DISPLAY"] = xvfb.Display().toStdString();
    const QString ready = home.Root() + QStringLiteral("/ready");
    environment["TAVRENK_READY_FILE"] = ready.toStdString();

    AppProcess app;
    ASSERT_TRUE(app.Start(environment));
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(ready); }, std::chrono::seconds(30))) << app.Output().constData();
    app.Signal(GetParam());
    const auto status = app.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(app.ExitedNormally());
    EXPECT_EQ(*status, 0) << app.Output().constData();

    // Starting and stopping writes no list file, and no preference but the first launch's own marks.
    UserDefaults written(home.Config() + QStringLiteral("/Tavrenk/com.morsquel.Tavrenk.plist"));
    for (const auto &[key, value] : written.PersistentDomain()) {
        EXPECT_TRUE(key == QStringLiteral("App.WelcomeShown") || key == QStringLiteral("Update.LastCheck"))
            << key.toStdString();
    }
    const QStringList stored = QDir(home.Data() + QStringLiteral("/Tavrenk")).entryList(QDir::Files);
    for (const QString &name : stored)
        EXPECT_FALSE(name.endsWith(QStringLiteral(".json"))) << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

class ProgramWithoutDisplayTest : public TempHomeTest
{
};

TEST_F(ProgramWithoutDisplayTest, SaysItNeedsX11AndExitsOne)
{
    auto environment = AppProcess::BaseEnvironment();
    home.ApplyTo(environment);
    AppProcess app;
    ASSERT_TRUE(app.Start(environment));
    const auto status = app.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    EXPECT_TRUE(app.Output().contains("Tavrenk needs an X11 display: DISPLAY is not set or cannot be opened."))
        << app.Output().constData();
}

}
