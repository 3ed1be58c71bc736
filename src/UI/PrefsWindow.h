#pragma once

#include <QWidget>

class QKeyEvent;

// The preferences window: a fixed-size top-level window without minimise or maximise. It is a plain window, not
// a dialog, because Escape must not close it. Closing only hides it; it lives for the rest of the run.
class PrefsWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Width = 940;
    static constexpr int Height = 580;

    PrefsWindow();

    // Ctrl+W, whatever else is held except Shift (Ctrl+Shift+W is another command): the windows' close key.
    static bool IsCloseKey(const QKeyEvent *event);

Q_SIGNALS:
    void WillClose();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};
