#include "UI/Widgets/KeptWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>

KeptWindow::KeptWindow(int width, int height, const QString &title)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setFixedSize(width, height);
    setWindowTitle(title);
}

bool KeptWindow::IsCloseKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_W && (event->modifiers() & Qt::ControlModifier)
        && !(event->modifiers() & Qt::ShiftModifier);
}

void KeptWindow::keyPressEvent(QKeyEvent *event)
{
    // Keys that the focused field does not use arrive here, so a field never swallows the close.
    if (IsCloseKey(event)) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void KeptWindow::closeEvent(QCloseEvent *event)
{
    // Ignored and hidden rather than accepted: an accepted close of the last window could end the program.
    event->ignore();
    WillHide();
    hide();
}
