#pragma once

#include <QWidget>

class QKeyEvent;

// A fixed-size plain top-level window that lives for the rest of the run: Ctrl+W and the close button only
// hide it, and Escape does nothing (it is not a dialog). Only the close button shows in its title bar.
class KeptWindow : public QWidget
{
    Q_OBJECT
public:
    KeptWindow(int width, int height, const QString &title);

    // Ctrl+W, whatever else is held except Shift (Ctrl+Shift+W is another command): the windows' close key.
    static bool IsCloseKey(const QKeyEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Runs as the window hides on a close.
    virtual void WillHide() { }
};
