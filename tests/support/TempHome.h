#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

// A fresh HOME with its XDG folders for one test. Resets the process-wide singletons before and after, so a
// test binary run by hand is as isolated as under ctest. Restores the environment when it goes.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    QString Root() const { return m_dir.path(); }
    QString Home() const { return m_dir.path() + QStringLiteral("/home"); }
    QString Config() const { return m_dir.path() + QStringLiteral("/config"); }
    QString Data() const { return m_dir.path() + QStringLiteral("/data"); }
    QString Cache() const { return m_dir.path() + QStringLiteral("/cache"); }
    QString Runtime() const { return m_dir.path() + QStringLiteral("/runtime"); }

    // The environment a child process should get for this home (HOME and the XDG variables).
    void ApplyTo(std::map<std::string, std::string> &environment) const;

    // Every process-wide singleton's test reset; later services add theirs here.
    static void ResetSingletons();

private:
    QTemporaryDir m_dir;
    std::map<std::string, std::optional<std::string>> m_saved;
};

// Fixture base for tests that need a temporary home.
class TempHomeTest : public ::testing::Test
{
protected:
    TempHome home;
    // The receiver of the test's own connections to change signals: they end with the test.
    QObject receiver;
};
