#pragma once

#include "UI/Widgets/KeptWindow.h"

// The preferences window: a fixed-size top-level window without minimise or maximise. It is a plain window, not
// a dialog, because Escape must not close it. Closing only hides it; it lives for the rest of the run.
class PrefsWindow : public KeptWindow
{
    Q_OBJECT
public:
    static constexpr int Width = 940;
    static constexpr int Height = 580;

    PrefsWindow();

Q_SIGNALS:
    void WillClose();

protected:
    void WillHide() override;
};
