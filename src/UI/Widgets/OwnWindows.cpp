#include "UI/Widgets/OwnWindows.h"

#include <QAction>
#include <QPointer>
#include <QWidget>

namespace {

QList<QPointer<QAction>> &SharedActions()
{
    static QList<QPointer<QAction>> actions;
    return actions;
}

QList<QPointer<QWidget>> &Adopted()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

void AddShared(QWidget *window)
{
    for (const QPointer<QAction> &action : SharedActions()) {
        if (action)
            window->addAction(action);
    }
}

}

namespace OwnWindows {

void SetSharedActions(const QList<QAction *> &actions)
{
    SharedActions().clear();
    for (QAction *action : actions)
        SharedActions() << action;
    Adopted().removeAll(nullptr);
    for (const QPointer<QWidget> &window : std::as_const(Adopted()))
        AddShared(window);
}

void Adopt(QWidget *window)
{
    if (!window)
        return;
    Adopted().removeAll(nullptr);
    if (!Adopted().contains(window))
        Adopted() << window;
    AddShared(window);
}

void Present(QWidget *window)
{
    // show() leaves an iconic window iconic: the state has to be cleared, which maps the window again.
    if (window->windowState() & Qt::WindowMinimized)
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    // The window manager may refuse the focus; the window is shown either way.
    window->activateWindow();
}

}
