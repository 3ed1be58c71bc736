#include "UI/PrefsWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>

PrefsWindow::PrefsWindow()
    : QWidget(nullptr,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setFixedSize(Width, Height);
    setWindowTitle(QStringLiteral("Preferences"));
}

void PrefsWindow::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+W closes whatever else is held, except Shift (Ctrl+Shift+W is another command). Keys that the focused
    // field does not use arrive here, so a field never swallows the close.
    if (event->key() == Qt::Key_W && (event->modifiers() & Qt::ControlModifier)
        && !(event->modifiers() & Qt::ShiftModifier)) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PrefsWindow::closeEvent(QCloseEvent *event)
{
    // Ignored and hidden rather than accepted: an accepted close of the last window could end the program.
    event->ignore();
    Q_EMIT WillClose();
    hide();
}
