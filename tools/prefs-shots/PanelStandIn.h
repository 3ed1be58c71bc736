#pragma once

#include <QWidget>

// A stand-in for the popup panel beside the preferences window: a non-activating tool window painted from the
// current theme, font, rail settings and previews, so that the pictures show what a preview changes.
class PanelStandIn : public QWidget
{
    Q_OBJECT
public:
    PanelStandIn();

    // Beside `window` (right of it, else left), at the pointer when null; never takes the focus.
    void ShowNear(QWidget *window);
    bool EverActive() const { return m_everActive; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool m_everActive = false;
};
