#pragma once

#include "UI/Widgets/FlippedView.h"

// The Clipboard tab of the preferences window: how many entries the clipboard history keeps. The history
// applies a new limit the next time it trims itself, so nothing is bumped.
class ClipboardTab : public FlippedView
{
    Q_OBJECT
public:
    explicit ClipboardTab(QWidget *parent = nullptr);
};
