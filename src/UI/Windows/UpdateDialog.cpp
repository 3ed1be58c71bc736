/*
 * Builds and runs the single "Software Update" window. The constructor lays out the labels,
 * progress bar and buttons on the UpdateWindow it is handed, wires the buttons to Remind, Ignore,
 * StartUpdate or OpenReleaseNotes, and becomes that window's QObject child. Show makes a dialog
 * only while g_instance is empty. The window deletes itself on close, taking the dialog with it,
 * and both the close and the destructor clear g_instance. StartUpdate hands the installer
 * callbacks that reach the dialog only through OnMain on the main thread, where ShowStatus,
 * ShowProgress and ShowFailure update the window; closing is refused in between.
 */
#include "UI/Windows/UpdateDialog.h"

#include "Services/Settings.h"
#include "Services/UpdateDates.h"
#include "Services/WebRequests.h"
#include "UI/Widgets/AppArtwork.h"
#include "UI/Widgets/OwnWindows.h"
#include "UI/Widgets/StaticLabel.h"
#include "UI/Widgets/WindowCentering.h"
#include "UI/Widgets/WindowFonts.h"
#include "platform/Bundle.h"
#include "platform/MainThread.h"
#include "platform/Workspace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>
#include <QWindow>

namespace {

// The dialog Show presents. It is cleared at close and at destruction, so the next Show builds a
// fresh dialog.
UpdateDialog *g_instance = nullptr;

// A function-local static that tests fill; while it is empty, StartUpdate runs
// UpdateInstaller::DownloadAndInstallAsync.
UpdateDialog::Installer &TestInstaller()
{
    static UpdateDialog::Installer installer;
    return installer;
}

// The window's frames are given from the bottom edge up.
QRect FromBottom(int x, int y, int width, int height)
{
    // Turns a y measured from the bottom into Qt's top-down y: with Height 216, FromBottom(20, 14,
    // 82, 22) gives a top of 216 - 14 - 22 = 180.
    return QRect(x, UpdateDialog::Height - y - height, width, height);
}

constexpr int ButtonY = 14;
constexpr int ButtonHeight = 22;

// The size hint plus 8 px, but never below 82: a hint of 120 gives 128, and a hint of 60 gives 82.
int FittedWidth(QPushButton *button) { return qMax(82, button->sizeHint().width() + 8); }

// A plain window rather than a dialog, so Escape never closes it; a close while installing is refused.
class UpdateWindow final : public QWidget
{
public:
    // CustomizeWindowHint limits the title bar to the hints listed: a title and a close button.
    UpdateWindow()
        : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    {
        // An accepted close deletes the window later, and the UpdateDialog goes with it as its
        // child.
        setAttribute(Qt::WA_DeleteOnClose);
        setFixedSize(UpdateDialog::Width, UpdateDialog::Height);
        setWindowTitle(QStringLiteral("Software Update"));
    }

    // While this is false, every close is ignored, whether it comes from the title bar or from
    // close().
    bool CloseEnabled = true;
    // Runs after an accepted close and before the deferred deletion; the dialog uses it to clear
    // g_instance.
    std::function<void()> WillClose;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (!CloseEnabled) {
            event->ignore();
            return;
        }
        event->accept();
        if (WillClose)
            WillClose();
    }
};

}

// `window` must be an UpdateWindow: it is cast without a check here and in SetCloseEnabled.
UpdateDialog::UpdateDialog(const Version &version, std::function<void()> onDismiss, QWidget *window)
    : QObject(window)
    , OfferedVersion(version)
    , OnDismiss(std::move(onDismiss))
    , m_window(window)
{
    auto *updateWindow = static_cast<UpdateWindow *>(window);
    // The instance is cleared when the close is accepted, not when the window is deleted later. A
    // Show in between therefore builds a new dialog instead of presenting a window that is about
    // to go.
    updateWindow->WillClose = [this] {
        if (g_instance == this)
            g_instance = nullptr;
    };
    window->setWindowIcon(AppArtwork::ApplicationIcon());

    auto *heading = new StaticLabel(QStringLiteral("A new version of Tavrenk is available."), 0, 0, 0, 0, window);
    heading->setGeometry(FromBottom(20, 179, 540, 17));
    heading->setFont(WindowFonts::Heading());

    // For an offered 2.1 and a running version that does not parse, this reads "Tavrenk 2.1 is
    // ready to install. Your current version is ?."
    const QString details = QStringLiteral("Tavrenk ") + version.ToString()
        + QStringLiteral(" is ready to install. Your current version is ") + RunningVersionText(Bundle::ShortVersion())
        + QLatin1Char('.');
    auto *detailsLabel = new StaticLabel(details, 0, 0, 0, 0, window);
    detailsLabel->setGeometry(FromBottom(20, 155, 540, 17));
    detailsLabel->setFont(WindowFonts::Small());
    detailsLabel->setObjectName(QStringLiteral("details"));

    ReleaseNotesLink = MakeLinkButton(QStringLiteral("Read the release notes"), FromBottom(20, 135, 540, 15));

    // A copy outside a Tavrenk.app folder of the user's own cannot replace itself: it still tells of the new
    // version, says why it cannot install it, and offers the download page instead of an install that would fail.
    SelfUpdating = Bundle::ApplicationFolder().has_value();
    // SelfUpdating is read once, here. It also picks the update button's title and the slot wired
    // to it below.
    auto *note = new StaticLabel(SelfUpdating ? QStringLiteral("The current version will be moved to the Trash.")
                                              : CannotUpdateNote,
                                 0, 0, 0, 0, window);
    note->setObjectName(QStringLiteral("note"));
    note->setGeometry(FromBottom(20, 115, 540, 15));
    note->setFont(WindowFonts::Small());

    ProgressBar = new QProgressBar(window);
    ProgressBar->setGeometry(FromBottom(20, 86, 540, 20));
    // The 0–1000 range gives ShowProgress steps of one per mille. The bar stays hidden until
    // StartUpdate.
    ProgressBar->setRange(0, 1000);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->hide();

    StatusLabel = new StaticLabel(QString(), 0, 0, 0, 0, window);
    StatusLabel->setGeometry(FromBottom(20, 50, 540, 28));
    StatusLabel->setFont(WindowFonts::Small());
    StatusLabel->setWordWrap(true);
    StatusLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label's palette from before any failure colour. StartUpdate restores it on a retry, and
    // ShowFailure tints a copy of it.
    m_statusPalette = StatusLabel->palette();

    // Buttons are laid out right to left from x 560, which leaves a 20 px margin in the 580 width.
    // An update button 140 wide sits at x 420, and Remind then ends at 410.
    int rightEdge = 560;
    UpdateButton = AddRightButton(
        SelfUpdating ? QStringLiteral("Update and Restart") : QStringLiteral("Open Download Page"), rightEdge);
    RemindButton = AddRightButton(QStringLiteral("Remind me later"), rightEdge);
    IgnoreButton = MakeLeftButton(QStringLiteral("Ignore This Version"));
    IgnoreButton->setFocusPolicy(Qt::NoFocus);
    DownloadPageButton = MakeLeftButton(QStringLiteral("Open Download Page"));
    // Shown only by ShowFailure. It takes the left slot at x 20 that Ignore held, since
    // StartUpdate hides Ignore.
    DownloadPageButton->hide();

    // Return and Enter press "Update and Restart" wherever the focus is.
    for (const int key : { int(Qt::Key_Return), int(Qt::Key_Enter) }) {
        // The click happens only while UpdateButton is enabled, so Return during an install does
        // nothing; in a copy that cannot update itself it opens the download page.
        auto *shortcut = new QShortcut(QKeySequence(key), window);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (UpdateButton->isEnabled())
                UpdateButton->click();
        });
    }
    connect(RemindButton, &QPushButton::clicked, this, &UpdateDialog::Remind);
    // In a copy that cannot update itself, the button titled "Open Download Page" opens the same
    // page as the link.
    if (SelfUpdating)
        connect(UpdateButton, &QPushButton::clicked, this, &UpdateDialog::StartUpdate);
    else
        connect(UpdateButton, &QPushButton::clicked, this, &UpdateDialog::OpenReleaseNotes);
    connect(IgnoreButton, &QPushButton::clicked, this, &UpdateDialog::Ignore);
    connect(DownloadPageButton, &QPushButton::clicked, this, &UpdateDialog::OpenReleaseNotes);
    connect(ReleaseNotesLink, &QPushButton::clicked, this, &UpdateDialog::OpenReleaseNotes);

    OwnWindows::Adopt(window);

    // Centred once, at construction; a later Show presents the window where it is.
    CenterOnScreen(window);
}

UpdateDialog::~UpdateDialog()
{
    // Checked so that a dialog destroyed after a newer one was made leaves the newer one in place.
    if (g_instance == this)
        g_instance = nullptr;
}

void UpdateDialog::Show(const Version &version, std::function<void()> onDismiss)
{
    // An existing dialog ignores `version` and `onDismiss`, so an offer made during an install
    // cannot change what is being installed.
    if (!g_instance)
        g_instance = new UpdateDialog(version, std::move(onDismiss), new UpdateWindow());
    QWidget *window = g_instance->m_window;
    // Runs for a new dialog and an existing one alike, bringing the single window forward.
    OwnWindows::Present(window);
}

UpdateDialog *UpdateDialog::Instance() { return g_instance; }

void UpdateDialog::SetInstallerForTesting(Installer installer) { TestInstaller() = std::move(installer); }

void UpdateDialog::ResetForTesting()
{
    TestInstaller() = {};
    // The exchange clears g_instance first. Deleting the window then deletes the dialog as its
    // child.
    if (UpdateDialog *dialog = std::exchange(g_instance, nullptr))
        delete dialog->m_window;
    // A window closed by the test is deleted later; without a running event loop, that is now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString UpdateDialog::RunningVersionText(const QString &shortVersion)
{
    return Version::Parse(shortVersion) ? shortVersion : QStringLiteral("?");
}

QPushButton *UpdateDialog::AddRightButton(const QString &title, int &rightEdge)
{
    auto *button = new QPushButton(title, m_window);
    button->setFont(WindowFonts::System());
    button->setFocusPolicy(Qt::NoFocus);
    // With auto-default off, no button becomes the default on focus, so Return and Enter reach
    // only the window shortcuts.
    button->setAutoDefault(false);
    const int width = FittedWidth(button);
    rightEdge -= width;
    button->setGeometry(FromBottom(rightEdge, ButtonY, width, ButtonHeight));
    // A 10 px gap before the next button to the left.
    rightEdge -= 10;
    return button;
}

QPushButton *UpdateDialog::MakeLeftButton(const QString &title)
{
    auto *button = new QPushButton(title, m_window);
    button->setFont(WindowFonts::System());
    button->setAutoDefault(false);
    button->setGeometry(FromBottom(20, ButtonY, FittedWidth(button), ButtonHeight));
    return button;
}

QPushButton *UpdateDialog::MakeLinkButton(const QString &text, const QRect &frame)
{
    auto *button = new QPushButton(text, m_window);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setFont(WindowFonts::Small());
    button->setCursor(Qt::PointingHandCursor);
    // The link colour is taken from the window's palette once, at creation.
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 0; color: %1; }")
                              .arg(m_window->palette().color(QPalette::Link).name()));
    button->setGeometry(frame);
    return button;
}

void UpdateDialog::Dismiss()
{
    // OnDismiss runs before the close. With the default status-menu callback, the new-version
    // indicator is cleared even if the close is refused.
    if (OnDismiss)
        OnDismiss();
    m_window->close();
}

void UpdateDialog::Remind()
{
    // The next check is stored as now plus 24 hours, so 10:00 today becomes 10:00 tomorrow, in the
    // UpdateDates general format.
    Settings::SetNextTimeToCheckUpdates(UpdateDates::FormatGeneral(QDateTime::currentDateTime().addSecs(24 * 3600)));
    Dismiss();
}

void UpdateDialog::Ignore()
{
    // Stores the offered version's text, not the running one.
    Settings::SetIgnoredUpdateVersion(OfferedVersion.ToString());
    Dismiss();
}

// The link, DownloadPageButton and a non-self-updating UpdateButton all open this one page.
void UpdateDialog::OpenReleaseNotes() { Workspace::Shared().OpenUrl(QUrl(WebRequests::ReleaseNotesPage())); }

void UpdateDialog::SetCloseEnabled(bool enabled)
{
    static_cast<UpdateWindow *>(m_window)->CloseEnabled = enabled;
    // The title bar's button follows. Through the native window: changing a shown widget's flags would hide it.
    const Qt::WindowFlags flags = m_window->windowFlags().setFlag(Qt::WindowCloseButtonHint, enabled);
    // windowHandle is null before the first show; the flags stored here then apply once the native
    // window is made.
    m_window->overrideWindowFlags(flags);
    if (QWindow *native = m_window->windowHandle())
        native->setFlags(flags);
}

void UpdateDialog::OnMain(const QPointer<UpdateDialog> &dialog, std::function<void(UpdateDialog &)> action)
{
    // The QPointer is copied in and checked when the task runs, so a dialog deleted between post
    // and run gets nothing.
    MainThread::Post([dialog, action = std::move(action)] {
        if (dialog)
            action(*dialog);
    });
}

void UpdateDialog::StartUpdate()
{
    // A second press while installing does nothing, and neither does a direct call on a copy that
    // cannot update itself.
    if (Installing || !SelfUpdating)
        return;
    Installing = true;
    UpdateButton->setEnabled(false);
    RemindButton->setEnabled(false);
    IgnoreButton->hide();
    DownloadPageButton->hide();
    SetCloseEnabled(false);
    StatusLabel->setPalette(m_statusPalette);
    // A range of 0 to 0 shows a busy bar until the first ShowProgress.
    ProgressBar->setRange(0, 0);
    ProgressBar->show();

    // The callbacks come from worker threads; the dialog is reached only through the main thread, and only
    // while it still exists.
    const QPointer<UpdateDialog> self(this);
    // status, progress and completion capture only the QPointer, never `this`, because they run on
    // worker threads.
    auto status
        = [self](const QString &text) { OnMain(self, [text](UpdateDialog &dialog) { dialog.ShowStatus(text); }); };
    auto progress = [self](double fraction) {
        OnMain(self, [fraction](UpdateDialog &dialog) { dialog.ShowProgress(fraction); });
    };
    auto completion = [self](const std::optional<QString> &error) {
        // Only a failure is posted; a completion without an error leaves the window as it is.
        if (error)
            OnMain(self, [message = *error](UpdateDialog &dialog) { dialog.ShowFailure(message); });
    };
    const Installer &installer = TestInstaller();
    if (installer)
        installer(std::move(status), std::move(progress), std::move(completion));
    else
        UpdateInstaller::DownloadAndInstallAsync(std::move(status), std::move(progress), std::move(completion));
}

void UpdateDialog::ShowStatus(const QString &status)
{
    StatusLabel->setText(status);
    // Any status that does not start with "Downloading" switches the bar back to busy. After a 40%
    // download, "Installing…" makes it busy again, and the next ShowProgress restores the 0–1000
    // range.
    if (!status.startsWith(QStringLiteral("Downloading")) && ProgressBar->maximum() != 0)
        ProgressBar->setRange(0, 0);
}

void UpdateDialog::ShowProgress(double fraction)
{
    if (ProgressBar->maximum() == 0)
        ProgressBar->setRange(0, 1000);
    // The fraction is clamped, then scaled: 0.4567 gives 457, -0.2 gives 0 and 1.5 gives 1000.
    ProgressBar->setValue(qRound(std::clamp(fraction, 0.0, 1.0) * 1000));
}

void UpdateDialog::ShowFailure(const QString &message)
{
    // Clearing Installing lets UpdateButton start a new attempt. The message shows in red, and the
    // download page is offered in Ignore's place.
    Installing = false;
    QPalette palette = m_statusPalette;
    palette.setColor(QPalette::WindowText, QColor(215, 0, 21));
    StatusLabel->setPalette(palette);
    StatusLabel->setText(message);
    ProgressBar->hide();
    UpdateButton->setEnabled(true);
    RemindButton->setEnabled(true);
    DownloadPageButton->show();
    SetCloseEnabled(true);
}
