#pragma once

#include "UI/Widgets/FlippedView.h"

#include <QList>

class QComboBox;
class QTableView;
class StaticLabel;
class TwoColumnTableSource;

// The Timer tab of the preferences window: the countdown presets, the sound played when a countdown ends (or
// the notification when none is set) and whether the system tray shows the running countdown. The preset
// list is read once, when the tab is built, and never reloaded.
class TimerTab : public FlippedView
{
    Q_OBJECT
public:
    explicit TimerTab(QWidget *parent = nullptr);

private:
    void AddPreset();
    void RemoveSelectedPreset();
    void MovePreset(int from, int to);
    void PersistPresets();
    void RefreshSound();
    void ChooseSound();
    void UseNotification();

    QList<int> m_presets;
    TwoColumnTableSource *m_presetSource = nullptr;
    QTableView *m_presetTable = nullptr;
    StaticLabel *m_soundName = nullptr;
    QComboBox *m_soundDuration = nullptr;
};
