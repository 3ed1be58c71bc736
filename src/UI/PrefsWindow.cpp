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

bool PrefsWindow::IsCloseKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_W && (event->modifiers() & Qt::ControlModifier)
        && !(event->modifiers() & Qt::ShiftModifier);
}

void PrefsWindow::keyPressEvent(QKeyEvent *event)
{
    // Keys that the focused field does not use arrive here, so a field never swallows the close.
    if (IsCloseKey(event)) {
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
