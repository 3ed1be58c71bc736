/*
 * Passes the pointer's entry to Entered, and the pointer's leave, a hide or a window deactivation
 * to Exited, each after QCheckBox has handled the event.
 */
#include "UI/Preferences/HoverPreviewCheckbox.h"

#include <QEvent>

HoverPreviewCheckbox::HoverPreviewCheckbox(const QString &title, QWidget *parent)
    : QCheckBox(title, parent)
{
}

void HoverPreviewCheckbox::enterEvent(QEnterEvent *event)
{
    QCheckBox::enterEvent(event);
    // Entry is ignored while the window is inactive, so passing over a background window starts no
    // preview.
    if (Entered && window()->isActiveWindow())
        Entered();
}

void HoverPreviewCheckbox::leaveEvent(QEvent *event)
{
    QCheckBox::leaveEvent(event);
    RunExited();
}

void HoverPreviewCheckbox::hideEvent(QHideEvent *event)
{
    QCheckBox::hideEvent(event);
    RunExited();
}

bool HoverPreviewCheckbox::event(QEvent *event)
{
    if (event->type() == QEvent::WindowDeactivate)
        RunExited();
    return QCheckBox::event(event);
}

void HoverPreviewCheckbox::RunExited()
{
    if (Exited)
        Exited();
}
