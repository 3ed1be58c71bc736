#pragma once

#include <QObject>

class PanelWindowSystem;
class QWidget;

// While it lives, every dialog of this program that comes up (a question asked from the panel, an alert, a file
// chooser) shows in front of the panel with nothing of the panel over it. The panel bypasses the window manager,
// which therefore stacks every window it frames beneath it; so once a dialog is on the screen, framed, the panel
// steps back beneath it. The panel comes to the front again when it next takes the keyboard. GUI thread only.
class DialogsInFront final : public QObject
{
public:
    DialogsInFront(QWidget *panel, PanelWindowSystem &windowSystem);
    ~DialogsInFront() override;

    // A dialog of this program: a window of the dialog type, or any modal one.
    static bool IsDialog(Qt::WindowType type, Qt::WindowModality modality)
    {
        return type == Qt::Dialog || modality != Qt::NonModal;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void StepBack();

    QWidget *m_panel;
    PanelWindowSystem &m_windowSystem;
};
