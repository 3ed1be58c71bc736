#pragma once

#include <QString>

// A small informational alert with one button. Run() shows it on the main thread, modally, and returns at once;
// the button pressed is not looked at.
class Alert
{
public:
    static constexpr int WarningStyle = 0;
    static constexpr int InformationalStyle = 1;
    static constexpr int CriticalStyle = 2;

    QString MessageText;
    QString InformativeText;
    QString ButtonTitle = QStringLiteral("OK");
    int Style = InformationalStyle;

    // Any thread.
    void Run() const;
};
