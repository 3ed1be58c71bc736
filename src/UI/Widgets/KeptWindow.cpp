#include "UI/Widgets/KeptWindow.h"

#include "UI/Widgets/OwnWindows.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QShortcut>

KeptWindow::KeptWindow(int width, int height, const QString &title)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setFixedSize(width, height);
    setWindowTitle(title);
    // A window shortcut rather than a key handler: a focused pop-up button takes every key with text before the
    // window sees it. Ctrl+W whatever else is held, except Shift.
    for (const Qt::KeyboardModifiers extra :
         { Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::AltModifier), Qt::KeyboardModifiers(Qt::MetaModifier),
           Qt::KeyboardModifiers(Qt::AltModifier | Qt::MetaModifier) }) {
        auto *shortcut = new QShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | extra, Qt::Key_W)), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // The key map may offer Ctrl+Shift+W as Ctrl+W too; the modifiers of the key itself decide.
            if (!(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier))
                close();
        });
    }
    OwnWindows::Adopt(this);
}

void KeptWindow::closeEvent(QCloseEvent *event)
{
    // Ignored and hidden rather than accepted: an accepted close of the last window could end the program.
    event->ignore();
    WillHide();
    hide();
}
