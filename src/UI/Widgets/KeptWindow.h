#pragma once

#include <QWidget>

// A fixed-size plain top-level window that lives for the rest of the run: Ctrl+W and the close button only
// hide it, and Escape does nothing (it is not a dialog). Only the close button shows in its title bar. It carries
// the application menu's shortcuts (OwnWindows).
class KeptWindow : public QWidget
{
    Q_OBJECT
public:
    KeptWindow(int width, int height, const QString &title);

protected:
    void closeEvent(QCloseEvent *event) override;
    // Runs as the window hides on a close.
    virtual void WillHide() { }
};
