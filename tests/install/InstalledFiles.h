#pragma once

// What the install checks of the debug build and the package checks of the release build share.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>

// Every file the install and the Debian package must hold, relative to the prefix.
const QStringList &ExpectedFiles();

struct Ran
{
    int ExitCode = -1;
    QByteArray Output;
};

// Runs a program to its end, its output and errors together; the exit code is -1 when it did not start, crashed
// or outlived the deadline.
Ran RunProgram(const QString &program, const QStringList &arguments, const QString &folder = {},
               std::chrono::milliseconds deadline = std::chrono::minutes(2));
