#pragma once

#include <QString>
#include <QStringList>

#include <QtGlobal>

// Records what one logging category says while it lives ("tavrenk.storage"), from any thread, and passes every
// message on. One at a time.
class LogLines
{
public:
    explicit LogLines(const char *category);
    ~LogLines();
    LogLines(const LogLines &) = delete;
    LogLines &operator=(const LogLines &) = delete;

    QStringList Lines() const;
    // The lines that contain `text`.
    int Count(const QString &text) const;
};
