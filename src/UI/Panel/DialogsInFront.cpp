#include "UI/Panel/DialogsInFront.h"

#include "platform/PanelWindowSystem.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

DialogsInFront::DialogsInFront(QWidget *panel, PanelWindowSystem &windowSystem)
    : m_panel(panel)
    , m_windowSystem(windowSystem)
{
    QCoreApplication::instance()->installEventFilter(this);
}

DialogsInFront::~DialogsInFront()
{
    // The panel may outlive the application object at the process's end.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool DialogsInFront::eventFilter(QObject *watched, QEvent *event)
{
    // A window is exposed once it is on the screen: by then the window manager has framed it, and the frame is
    // what must come above the panel.
    if (event->type() == QEvent::Expose) {
        const auto *window = qobject_cast<QWindow *>(watched);
        if (window && window != m_panel->windowHandle() && IsDialog(window->type(), window->modality())
            && window->isExposed())
            StepBack();
    }
    return false;
}

void DialogsInFront::StepBack()
{
    if (!m_panel->isVisible())
        return;
    // Beneath every dialog that is up, so that one opened from another (a file chooser from the application
    // chooser) does not bring the panel over the first.
    QList<quintptr> dialogs;
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->handle() && IsDialog(window->type(), window->modality())
            && window != m_panel->windowHandle())
            dialogs.append(window->winId());
    m_windowSystem.StackBeneath(m_panel->winId(), dialogs);
}
