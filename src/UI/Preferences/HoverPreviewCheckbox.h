#pragma once

#include <QCheckBox>

#include <functional>

// A check box that previews its "on" state while the pointer rests on it. The preview also ends when the box
// is hidden (window closed, tab switched) or its window is deactivated: the pointer's leave may never arrive
// then, and the preview would stick for the rest of the run.
class HoverPreviewCheckbox : public QCheckBox
{
    Q_OBJECT
public:
    HoverPreviewCheckbox(const QString &title, QWidget *parent);

    // Runs on entry only while the window is the active one.
    std::function<void()> Entered;
    // Runs on every exit; it must do nothing when nothing is previewed.
    std::function<void()> Exited;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;

private:
    void RunExited();
};
