#pragma once

#include <QString>
#include <QStringList>

// Small modal questions. Texts are always shown as plain text: they often carry file names and other outside
// text. Main thread only.
class DialogService
{
public:
    enum class AlertStyle { Default, Informational, Warning, Critical };

    struct Alert {
        // Default shows no icon of its own; the others show the matching standard icon.
        AlertStyle Style = AlertStyle::Default;
        QString Message;
        QString InformativeText;
        // The first is the default button; Escape chooses the last.
        QStringList Buttons;
    };

    // First button of an alert's answer, as the platform numbers them.
    static constexpr int FirstButton = 1000;

    virtual ~DialogService() = default;

    // Runs the alert modally; the answer is FirstButton + the index of the chosen button.
    virtual int RunAlert(const Alert &alert) = 0;

    static DialogService &Shared();
    // Replaces the shared service (tests); nullptr restores the desktop's. The caller keeps ownership.
    static void SetForTesting(DialogService *service);
};
