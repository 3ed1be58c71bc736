#include "UI/Widgets/OwnWindows.h"

#include "platform/WindowFocus.h"

#include <QAction>
#include <QPointer>
#include <QTimer>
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
    // Qt's request may carry a stale time (the menu item came from the tray, over another connection), which a
    // window manager that prevents focus stealing refuses: ask again as a pager would, with the current time,
    // once the window is mapped.
    QTimer::singleShot(0, window, [window] {
        if (window->isVisible() && !window->isActiveWindow())
            WindowFocus::ActivateOwnWindow(window->windowHandle());
    });
}

}
