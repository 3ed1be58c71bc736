#pragma once

#include "AppProcess.h"
#include "TempHome.h"
#include "XvfbServer.h"

#include <QSize>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <string>

// What the program, or another client the test starts, runs with on `display`: the base environment and the
// home's folders.
std::map<std::string, std::string> ProgramEnvironment(const TempHome &home, const QString &display);

// The real program on an X server of its own, with the temporary home.
class ProgramOnDisplayTest : public TempHomeTest
{
protected:
    struct Desktop
    {
        QSize Screen = QSize(1280, 1024);
        // The first run's welcome window marked as seen, so it does not come up over what the test looks at.
        bool WelcomeSeen = false;
    };

    ProgramOnDisplayTest();
    explicit ProgramOnDisplayTest(const Desktop &desktop);
    // Fails when the server did not start; `environment` is then the program's on it.
    void SetUp() override;
    // Starts `copy` (the fixture's own `app` unless another is given) and waits until it is past its start-up.
    ::testing::AssertionResult StartReady(AppProcess &copy, const QStringList &arguments = {});
    ::testing::AssertionResult StartReady() { return StartReady(app); }

    XvfbServer xvfb;
    std::map<std::string, std::string> environment;
    AppProcess app;

private:
    const bool m_welcomeSeen;
    int m_starts = 0;
};
