/*
 * Builds the welcome window once per controller: an icon, a title, two wrapped explanations, a
 * tray symbol with its note, and three buttons. Each sits at a fixed position inside a FlippedView
 * that fills the window. ShowAndFocus picks the tray note by asking TrayShown, centres the window
 * on its first show only, then presents it. ShowOnFirstLaunch uses Settings to decide whether a
 * launch shows it at all. The controller owns the parentless window and deletes it.
 */
#include "UI/Windows/WelcomeWindowController.h"

#include "Services/Settings.h"
#include "Services/WebRequests.h"
#include "UI/Widgets/AppArtwork.h"
#include "UI/Widgets/FlippedView.h"
#include "UI/Widgets/OwnWindows.h"
#include "UI/Widgets/StaticLabel.h"
#include "UI/Widgets/WindowCentering.h"
#include "UI/Widgets/WindowFonts.h"
#include "platform/Workspace.h"

#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

StaticLabel *WrappingLabel(const QString &text, const QRect &frame, QWidget *parent)
{
    // Word wrap with top-left alignment keeps longer text inside the frame's width, flowing
    // downward from the top.
    auto *label = new StaticLabel(text, frame.x(), frame.y(), frame.width(), frame.height(), parent);
    label->setFont(WindowFonts::System());
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QPushButton *Button(const QString &title, const QRect &frame, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setFont(WindowFonts::System());
    // No focus and no default, so Return never clicks one of these buttons.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setGeometry(frame);
    return button;
}

}

WelcomeWindow::WelcomeWindow()
    : KeptWindow(Width, Height, QStringLiteral("Welcome to Tavrenk"))
{
}

WelcomeWindowController::WelcomeWindowController(QObject *parent)
    : QObject(parent)
    , m_window(new WelcomeWindow())
{
    m_window->setWindowIcon(AppArtwork::ApplicationIcon());
    auto *layout = new QVBoxLayout(m_window);
    // Zero margins let `content` cover the whole window; every child below is placed at fixed
    // coordinates within it.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *content = new FlippedView(m_window);
    layout->addWidget(content);

    auto *icon = new QLabel(content);
    icon->setObjectName(QStringLiteral("applicationIcon"));
    // Centred horizontally: 228 + 64 / 2 = 260, half of the 520 width.
    icon->setGeometry(228, 20, 64, 64);
    icon->setPixmap(AppArtwork::ApplicationIcon().pixmap(64, 64));

    // Spans x 28 to 492, the same 28 px margins as the text below.
    auto *title = new StaticLabel(QStringLiteral("Welcome to Tavrenk"), 28, 92, 464, 28, content);
    QFont titleFont = WindowFonts::System();
    titleFont.setPixelSize(22);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);

    WrappingLabel(QStringLiteral("Hold the right mouse button for a moment, anywhere, in any app, and the panel pops "
                                 "up at your cursor."),
                  QRect(28, 140, 464, 36), content);
    WrappingLabel(QStringLiteral("For Tavrenk to notice the long right-click, your desktop must run an X11 session; "
                                 "under Wayland the mouse triggers are unavailable."),
                  QRect(28, 184, 464, 36), content);

    auto *symbol = new QLabel(content);
    symbol->setObjectName(QStringLiteral("traySymbol"));
    symbol->setAccessibleName(QStringLiteral("Tavrenk"));
    symbol->setGeometry(28, 248, 22, 22);
    // Drawn once here, in the text colour at 22 px, for the window's device pixel ratio.
    symbol->setPixmap(
        AppArtwork::TraySymbol(content->palette().color(QPalette::WindowText), 22, m_window->devicePixelRatioF()));

    // Starts as TrayNote; ShowAndFocus may swap it at every show.
    m_trayNote = WrappingLabel(TrayNote, QRect(62, 232, 430, 54), content);
    m_trayNote->setObjectName(QStringLiteral("trayNote"));

    FeedbackButton = Button(QStringLiteral("Give Feedback"), QRect(28, 310, 130, 28), content);
    PreferencesButton = Button(QStringLiteral("Open Preferences"), QRect(244, 310, 150, 28), content);
    CloseButton = Button(QStringLiteral("Close"), QRect(402, 310, 90, 28), content);

    connect(FeedbackButton, &QPushButton::clicked, this,
            [] { Workspace::Shared().OpenUrl(QUrl(WebRequests::FeedbackPage())); });
    connect(PreferencesButton, &QPushButton::clicked, this, [this] {
        if (PreferencesRequested)
            PreferencesRequested();
    });
    // Only closes the window; WelcomeWindow keeps itself, so a later show reuses it.
    connect(CloseButton, &QPushButton::clicked, m_window, &QWidget::close);
}

WelcomeWindowController::~WelcomeWindowController() { delete m_window; }

void WelcomeWindowController::ShowAndFocus()
{
    // An unset TrayShown counts as a tray and gives TrayNote; a TrayShown that returns false gives
    // NoTrayNote.
    m_trayNote->setText(!TrayShown || TrayShown() ? TrayNote : NoTrayNote);
    // Centred only on the first show, so a window the user moved stays where they put it.
    if (!Centered) {
        CenterOnScreen(m_window);
        Centered = true;
    }
    OwnWindows::Present(m_window);
}

void WelcomeWindowController::ShowOnFirstLaunch(const std::function<void()> &showWelcome)
{
    // Later launches return here without running anything.
    if (Settings::WelcomeShown())
        return;
    // Stored first: a crash while the window shows must not greet the user again.
    Settings::SetWelcomeShown(true);
    // The flag is already stored, so even an empty `showWelcome` marks the welcome as shown.
    if (showWelcome)
        showWelcome();
}
