#include "UI/Widgets/PreviewPopup.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QWheelEvent>

PreviewPopup::PreviewPopup(QWidget *parent)
    : QComboBox(parent)
{
    setFocusPolicy(Qt::TabFocus);
}

void PreviewPopup::hidePopup()
{
    const bool wasOpen = view() && view()->isVisible();
    QComboBox::hidePopup();
    if (wasOpen)
        Q_EMIT PopupHidden();
}

void PreviewPopup::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    bool opens = false;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
    case Qt::Key_F4:
        opens = true;
        break;
    default:
        // Typing a letter would jump to a matching item and choose it.
        opens = !(modifiers & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) && !event->text().isEmpty()
            && event->text().at(0).isPrint();
        break;
    }
    if (opens) {
        showPopup();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void PreviewPopup::wheelEvent(QWheelEvent *event) { event->ignore(); }
