#pragma once

#include "UI/Preferences/PreferencesSeams.h"
#include "UI/Widgets/FlippedView.h"

// The General tab of the preferences window: how the panel is called up, where the pointer lands, the open
// animation, starting at login and update reminders. None of these changes bumps the panel: the services read
// these settings when they next need them.
class GeneralTab : public FlippedView
{
    Q_OBJECT
public:
    explicit GeneralTab(PreferencesSeams seams, QWidget *parent = nullptr);

private:
    PreferencesSeams m_seams;
};
