#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// Runs a program to its end and gives what it wrote to its standard output; none when it failed (a status other
// than 0, a crash) or was still running at the deadline (it is then killed). Its errors go to this process's.
std::optional<QByteArray> ProgramOutput(const QString &program, const QStringList &arguments,
                                        std::chrono::milliseconds deadline = std::chrono::seconds(10));
