#pragma once

#include "Services/UpdateInstaller.h"
#include "Services/Version.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// The "Software Update" window: offers a newer version, installs it with progress and status, or snoozes or
// ignores it. At most one exists; it lives until its window closes. GUI thread only.
class UpdateDialog : public QObject
{
    Q_OBJECT
public:
    static constexpr int Width = 580;
    static constexpr int Height = 216;

    using Installer = std::function<void(UpdateInstaller::StatusCallback, UpdateInstaller::ProgressCallback,
                                         UpdateInstaller::CompletionCallback)>;

    // Shows the one dialog, making it for `version` and `onDismiss` when none exists; an existing dialog keeps
    // its own version and callback.
    static void Show(const Version &version, std::function<void()> onDismiss);
    static UpdateDialog *Instance();

    // Tests: the installation the dialog starts (an empty function restores the real installer).
    static void SetInstallerForTesting(Installer installer);
    // Tests: deletes the dialog, whatever its state, and restores the real installer.
    static void ResetForTesting();
    // The running version as shown: the text of a version, "?" for anything else.
    static QString RunningVersionText(const QString &shortVersion);

    // The note of a copy that cannot update itself, in place of the one about the Trash.
    static inline const QString CannotUpdateNote
        = QStringLiteral("This copy is not in a Tavrenk.app folder of your own, so it cannot update itself.");

    QWidget *Window() const { return m_window; }
    QLabel *StatusLabel = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPushButton *RemindButton = nullptr;
    QPushButton *UpdateButton = nullptr;
    QPushButton *IgnoreButton = nullptr;
    QPushButton *DownloadPageButton = nullptr;
    QPushButton *ReleaseNotesLink = nullptr;
    const Version OfferedVersion;
    const std::function<void()> OnDismiss;
    bool Installing = false;
    // Only a copy in a Tavrenk.app folder of the user's own installs; any other offers the download page.
    bool SelfUpdating = true;

    void Dismiss();
    void StartUpdate();
    void SetCloseEnabled(bool enabled);

private:
    UpdateDialog(const Version &version, std::function<void()> onDismiss, QWidget *window);
    ~UpdateDialog() override;

    void Remind();
    void Ignore();
    void OpenReleaseNotes();
    void ShowStatus(const QString &status);
    void ShowProgress(double fraction);
    void ShowFailure(const QString &message);
    QPushButton *AddRightButton(const QString &title, int &rightEdge);
    QPushButton *MakeLeftButton(const QString &title);
    QPushButton *MakeLinkButton(const QString &text, const QRect &frame);
    // Runs `action` on the main thread later, unless the dialog is gone by then. Any thread.
    static void OnMain(const QPointer<UpdateDialog> &dialog, std::function<void(UpdateDialog &)> action);

    QWidget *m_window;
    QPalette m_statusPalette;
};
