#include "UI/Panel/DialogsInFront.h"

#include "platform/PanelWindowSystem.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace {

bool IsDialog(const QWindow *window) { return window->type() == Qt::Dialog || window->modality() != Qt::NonModal; }

}

DialogsInFront::DialogsInFront(QWidget *panel, PanelWindowSystem &windowSystem)
    : m_panel(panel)
    , m_windowSystem(windowSystem)
{
    QCoreApplication::instance()->installEventFilter(this);
}

DialogsInFront::~DialogsInFront() { QCoreApplication::instance()->removeEventFilter(this); }

bool DialogsInFront::eventFilter(QObject *watched, QEvent *event)
{
    // A window is exposed once it is on the screen: by then the window manager has framed it, and the frame is
    // what must come above the panel.
    if (event->type() == QEvent::Expose) {
        const auto *window = qobject_cast<QWindow *>(watched);
        if (window && window != m_panel->windowHandle() && IsDialog(window) && window->isExposed())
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
        if (window->isVisible() && window->handle() && IsDialog(window) && window != m_panel->windowHandle())
            dialogs.append(window->winId());
    m_windowSystem.StackBeneath(m_panel->winId(), dialogs);
}
