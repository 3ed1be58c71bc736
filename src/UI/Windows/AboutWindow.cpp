/*
 * Builds the single About window on demand and keeps it in a guarded pointer: Show creates the
 * window on the first call, or again after it was deleted, and then presents it. Its widgets sit
 * at fixed coordinates inside the 280 by 176 frame.
 */
#include "UI/Windows/AboutWindow.h"

#include "UI/Widgets/AppArtwork.h"
#include "UI/Widgets/OwnWindows.h"
#include "UI/Widgets/StaticLabel.h"
#include "UI/Widgets/WindowCentering.h"
#include "UI/Widgets/WindowFonts.h"
#include "platform/Bundle.h"

#include <QPointer>
#include <QShortcut>

namespace {

QPointer<AboutWindow> &TheWindow()
{
    static QPointer<AboutWindow> window;
    return window;
}

}

AboutWindow::AboutWindow()
    : KeptWindow(280, 176, QStringLiteral("About Tavrenk"))
{
    setWindowIcon(AppArtwork::ApplicationIcon());

    auto *icon = new QLabel(this);
    icon->setGeometry(108, 16, 64, 64);
    icon->setPixmap(AppArtwork::ApplicationIcon().pixmap(64, 64));

    QFont nameFont = WindowFonts::Heading();
    // The name uses the bold heading font enlarged from 13 to 16 pixels.
    nameFont.setPixelSize(16);
    auto *name = new StaticLabel(QStringLiteral("Tavrenk"), 20, 92, 240, 22, this);
    name->setFont(nameFont);
    name->setAlignment(Qt::AlignCenter);

    auto *version = new StaticLabel(QStringLiteral("Version ") + Bundle::ShortVersion(), 20, 120, 240, 17, this);
    version->setObjectName(QStringLiteral("version"));
    version->setFont(WindowFonts::Small());
    version->setAlignment(Qt::AlignCenter);

    // The About window is read and dismissed: Escape closes it, as it does a message.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // With a window context, Escape acts only while this window is active.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // Centring uses the current width() and height(), so it runs after the size is set.
    CenterOnScreen(this);
}

AboutWindow *AboutWindow::Show()
{
    if (!TheWindow())
        TheWindow() = new AboutWindow();
    AboutWindow *window = TheWindow();
    OwnWindows::Present(window);
    return window;
}

// Deleting the window clears the guarded pointer, so the next Show builds a fresh window; with no
// window it deletes null, which does nothing.
void AboutWindow::ResetForTesting() { delete TheWindow().data(); }
