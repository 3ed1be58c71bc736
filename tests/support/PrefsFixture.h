#pragma once

#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/PanelSectionKind.h"
#include "UI/Preferences/PreferencesSeams.h"

#include <QComboBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>

class PreferencesWindowController;
class QAbstractButton;
class QDialog;

// A preferences window in a fresh home with its platform calls stubbed, and counters of what its changes
// raise: the panel's change notice, the theme-changed notice and the trigger restarts.
class PrefsFixture : public TempHomeTest
{
public:
    void SetUp() override;
    void TearDown() override;

    // Builds the window (shown, offscreen) once the test has seeded the preferences.
    PreferencesWindowController &Build(bool trusted = true);
    QWidget *Window() const;

    // The visible widget of that object name (rebuilt rows leave hidden ones behind until deleted).
    template <typename T = QWidget>
    T *Find(const QString &name) const
    {
        for (T *widget : Window()->findChildren<T *>(name)) {
            if (!widget->isHidden())
                return widget;
        }
        ADD_FAILURE() << "no visible widget " << name.toStdString();
        return nullptr;
    }

    // A user's choice in a pop-up, by index or title.
    static void Choose(QComboBox *popup, int index);
    static void Choose(QComboBox *popup, const QString &title);
    // A mouse click in the middle of the control.
    static void Click(QAbstractButton *button);

    // The version of every section kind, to tell "bump all" from "no bump".
    using Versions = std::array<int, 7>;
    static Versions CurrentVersions();
    static bool AllMoved(const Versions &before);
    static bool NoneMoved(const Versions &before);
    // Only this kind's version moved.
    static bool OnlyMoved(const Versions &before, PanelSectionKind kind);

    int panelChanges = 0;
    int themeChanges = 0;
    int triggerRestarts = 0;
    bool loginEnabled = false;
    bool loginFails = false;
    int accessibilityOpened = 0;
    QPointer<QDialog> shownDialog;
    PreferencesSeams seams;
    std::unique_ptr<PreferencesWindowController> prefs;
};
