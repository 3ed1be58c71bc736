/*
 * Tests the update dialog, which has a single instance: its fixed layout, the Remind and Ignore
 * buttons, the install flow and the fallback for a copy that cannot update itself. SetUp points
 * the application folder into the temporary home and replaces the installer with a lambda that
 * counts starts and keeps its three callbacks. Tests call those callbacks from another thread
 * through FromWorker, acting as the installer's status, progress and completion reports. Show
 * opens the instance or reuses it, and Closed waits for Instance() to become null.
 */
#include "FakeDesktop.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/Settings.h"
#include "Services/UpdateDates.h"
#include "Services/WebRequests.h"
#include "UI/Windows/UpdateDialog.h"
#include "platform/Bundle.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <thread>

namespace {

class UpdateDialogTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // A copy that updates itself, unless a test says otherwise.
        Bundle::SetApplicationFolderForTesting(home.Root() + QStringLiteral("/Tavrenk.app"));
        // Each start replaces the stored callbacks, so later calls report to the latest install
        // only.
        UpdateDialog::SetInstallerForTesting([this](UpdateInstaller::StatusCallback status,
                                                    UpdateInstaller::ProgressCallback progress,
                                                    UpdateInstaller::CompletionCallback completion) {
            ++installs;
            this->status = std::move(status);
            this->progress = std::move(progress);
            this->completion = std::move(completion);
        });
    }

    UpdateDialog &Show(const char *version = "2.0", std::function<void()> onDismiss = {})
    {
        // The version text must parse, because the result is dereferenced. onDismiss is the
        // callback that Remind and Ignore run. Closing the window does not run it.
        UpdateDialog::Show(*Version::Parse(QString::fromLatin1(version)), std::move(onDismiss));
        UpdateDialog *dialog = UpdateDialog::Instance();
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }

    // The window's close button (or the window manager) asks the window to close.
    static bool Closed()
    {
        // Returns whether Instance() became null within WaitUntil's polling.
        return WaitUntil([] { return UpdateDialog::Instance() == nullptr; });
    }

    // Runs `work` on another thread, as the installer calls back.
    static void FromWorker(const std::function<void()> &work)
    {
        // Joining makes sure the callbacks have been called before the test waits for their
        // effects in the dialog.
        std::thread worker(work);
        worker.join();
    }

    FakeWorkspace workspace;
    int installs = 0;
    UpdateInstaller::StatusCallback status;
    UpdateInstaller::ProgressCallback progress;
    UpdateInstaller::CompletionCallback completion;
};

TEST_F(UpdateDialogTest, FramesFromTheTopLeft)
{
    UpdateDialog &dialog = Show();
    QWidget *window = dialog.Window();
    EXPECT_EQ(window->size(), QSize(580, 216));
    // Equal minimum and maximum sizes make the window impossible to resize.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->windowTitle(), "Software Update");
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);

    QLabel *heading = nullptr;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (label->text() == "A new version of Tavrenk is available.")
            heading = label;
    }
    ASSERT_NE(heading, nullptr);
    // The content uses 20 px margins, so the content width is 580 - 2 x 20 = 540 px.
    EXPECT_EQ(heading->geometry(), QRect(20, 20, 540, 17));
    EXPECT_TRUE(heading->font().bold());
    EXPECT_EQ(heading->font().pixelSize(), 13);
    EXPECT_EQ(dialog.StatusLabel->geometry(), QRect(20, 138, 540, 28));
    EXPECT_EQ(dialog.ProgressBar->geometry(), QRect(20, 110, 540, 20));
    EXPECT_TRUE(dialog.ProgressBar->isHidden());
    EXPECT_EQ(dialog.ReleaseNotesLink->geometry(), QRect(20, 66, 540, 15));

    const QRect update = dialog.UpdateButton->geometry();
    const QRect remind = dialog.RemindButton->geometry();
    EXPECT_EQ(update.y(), 180);
    EXPECT_EQ(update.height(), 22);
    // The Update button's right edge is 580 - 20 = 560. Remind ends 10 px to its left.
    EXPECT_EQ(update.x() + update.width(), 560);
    EXPECT_GE(update.width(), 82);
    EXPECT_EQ(remind.y(), 180);
    EXPECT_EQ(remind.x() + remind.width(), update.x() - 10);
    // Ignore and Download Page share the bottom-left spot. Download Page stays hidden until an
    // installation fails, and then Ignore is hidden instead.
    EXPECT_EQ(dialog.IgnoreButton->geometry().topLeft(), QPoint(20, 180));
    EXPECT_EQ(dialog.DownloadPageButton->geometry().topLeft(), QPoint(20, 180));
    EXPECT_TRUE(dialog.DownloadPageButton->isHidden());
    EXPECT_EQ(dialog.UpdateButton->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(dialog.IgnoreButton->focusPolicy(), Qt::NoFocus);
    EXPECT_NE(dialog.DownloadPageButton->focusPolicy(), Qt::NoFocus);

    dialog.ReleaseNotesLink->click();
    ASSERT_EQ(workspace.Opened.size(), 1);
    EXPECT_EQ(workspace.Opened.front(), QUrl(WebRequests::ReleaseNotesPage()));
    EXPECT_TRUE(workspace.Opened.front().toString().startsWith("https://"));
    EXPECT_TRUE(workspace.Opened.front().toString().endsWith("/latest-version"));
    EXPECT_TRUE(window->isVisible()) << "the link leaves the dialog open";
}

TEST_F(UpdateDialogTest, RunningVersionOrQuestionMark)
{
    EXPECT_EQ(UpdateDialog::RunningVersionText("1.2"), "1.2");
    EXPECT_EQ(UpdateDialog::RunningVersionText("1.2.3.4"), "1.2.3.4");
    EXPECT_EQ(UpdateDialog::RunningVersionText(""), "?");
    EXPECT_EQ(UpdateDialog::RunningVersionText("1.2-beta"), "?");
}

TEST_F(UpdateDialogTest, OneDialogAndTheCloseButtonRunsNoCallback)
{
    int dismissed = 0;
    UpdateDialog &first = Show("2.0", [&dismissed] { ++dismissed; });
    // A second Show while the dialog is open returns the same instance and keeps version 2.0.
    UpdateDialog &again = Show("3.0", [&dismissed] { dismissed += 100; });
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(first.OfferedVersion.ToString(), "2.0");
    auto *details = first.Window()->findChild<QLabel *>("details");
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->text().startsWith("Tavrenk 2.0 is ready to install. Your current version is "));

    first.Window()->close();
    ASSERT_TRUE(Closed());
    EXPECT_EQ(dismissed, 0);

    // After the close, Show builds a new dialog for the new version.
    UpdateDialog &next = Show("3.0");
    EXPECT_EQ(next.OfferedVersion.ToString(), "3.0");
}

TEST_F(UpdateDialogTest, RemindAndIgnoreStoreThenDismiss)
{
    int dismissed = 0;
    const QDateTime before = QDateTime::currentDateTime();
    Show("2.0", [&dismissed] { ++dismissed; }).RemindButton->click();
    const QDateTime after = QDateTime::currentDateTime();
    ASSERT_TRUE(Closed());
    EXPECT_EQ(dismissed, 1);
    const auto stored = Settings::NextTimeToCheckUpdates();
    ASSERT_TRUE(stored.has_value());
    const auto snooze = UpdateDates::Parse(*stored);
    ASSERT_TRUE(snooze.has_value()) << stored->toStdString();
    // The stored snooze must fall between one second before (before + 24 h) and (after + 24 h).
    EXPECT_GE(*snooze, before.addSecs(24 * 3600 - 1));
    EXPECT_LE(*snooze, after.addSecs(24 * 3600));

    Show("2.1.0", [&dismissed] { ++dismissed; }).IgnoreButton->click();
    ASSERT_TRUE(Closed());
    EXPECT_EQ(dismissed, 2);
    // Ignore stores the version's text, and neither button starts an install.
    EXPECT_EQ(Settings::IgnoredUpdateVersion(), "2.1.0");
    EXPECT_EQ(installs, 0);
}

TEST_F(UpdateDialogTest, ReturnTwiceOrDoubleClickInstallsOnceAndTheWindowStays)
{
    UpdateDialog &dialog = Show();
    QWidget *window = dialog.Window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Return, Enter and a click make three starts, but the count below shows only one install.
    QTest::keyClick(window, Qt::Key_Return);
    QTest::keyClick(window, Qt::Key_Enter);
    dialog.UpdateButton->click();
    EXPECT_EQ(installs, 1);
    EXPECT_TRUE(dialog.Installing);
    EXPECT_FALSE(dialog.UpdateButton->isEnabled());
    EXPECT_FALSE(dialog.RemindButton->isEnabled());
    EXPECT_TRUE(dialog.IgnoreButton->isHidden());
    EXPECT_FALSE(dialog.ProgressBar->isHidden());
    // A maximum of 0 makes the progress bar indeterminate until a progress report arrives.
    EXPECT_EQ(dialog.ProgressBar->maximum(), 0);
    // The title bar's close button is disabled with the buttons, and comes back once the installation fails.
    EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_FALSE(window->windowHandle()->flags() & Qt::WindowCloseButtonHint);

    // While installing, both the close request and Escape are refused. The instance and the window
    // stay.
    window->close();
    QTest::keyClick(window, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(UpdateDialog::Instance(), &dialog);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(UpdateDialogTest, StatusProgressAndFailureFromAWorker)
{
    UpdateDialog &dialog = Show();
    dialog.UpdateButton->click();
    ASSERT_EQ(installs, 1);

    FromWorker([this] {
        status("Downloading update…");
        progress(0.25);
        progress(1.7);
    });
    // Progress is a fraction scaled to 1000, so 0.25 gives 250. 1.7 ends at 1000, the bar's
    // maximum.
    ASSERT_TRUE(WaitUntil([&dialog] { return dialog.ProgressBar->value() == 1000; }));
    EXPECT_EQ(dialog.StatusLabel->text(), "Downloading update…");
    EXPECT_EQ(dialog.ProgressBar->maximum(), 1000);

    FromWorker([this] { status("Extracting…"); });
    ASSERT_TRUE(WaitUntil([&dialog] { return dialog.StatusLabel->text() == "Extracting…"; }));
    // A status report after progress makes the bar indeterminate again.
    EXPECT_EQ(dialog.ProgressBar->maximum(), 0) << "indeterminate again";

    const QColor normal = dialog.StatusLabel->palette().color(QPalette::WindowText);
    FromWorker([this] { completion(QStringLiteral("Download failed <b>(HTTP 404)</b>.")); });
    ASSERT_TRUE(WaitUntil([&dialog] { return !dialog.Installing; }));
    EXPECT_EQ(dialog.StatusLabel->text(), "Download failed <b>(HTTP 404)</b>.");
    // The failure text is shown as plain text, so its markup appears literally, and the label
    // turns red.
    EXPECT_EQ(dialog.StatusLabel->textFormat(), Qt::PlainText);
    const QColor failure = dialog.StatusLabel->palette().color(QPalette::WindowText);
    EXPECT_GT(failure.red(), 180);
    EXPECT_LT(failure.green(), 60);
    EXPECT_TRUE(dialog.ProgressBar->isHidden());
    EXPECT_TRUE(dialog.UpdateButton->isEnabled());
    EXPECT_TRUE(dialog.RemindButton->isEnabled());
    EXPECT_FALSE(dialog.DownloadPageButton->isHidden());
    EXPECT_TRUE(dialog.IgnoreButton->isHidden());

    dialog.DownloadPageButton->click();
    EXPECT_EQ(workspace.Opened, QList<QUrl>({ QUrl(WebRequests::ReleaseNotesPage()) }));

    // A retry starts over in the normal colour.
    dialog.UpdateButton->click();
    EXPECT_EQ(installs, 2);
    EXPECT_EQ(dialog.StatusLabel->palette().color(QPalette::WindowText), normal);
    EXPECT_TRUE(dialog.DownloadPageButton->isHidden());
    // A "cancelled" completion also ends the installation, which lets the window close below.
    FromWorker([this] { completion(QStringLiteral("cancelled")); });
    ASSERT_TRUE(WaitUntil([&dialog] { return !dialog.Installing; }));

    // Failed, the window closes again.
    dialog.Window()->close();
    EXPECT_TRUE(Closed());
}

// The installer's longest sentences fit the two lines of the status line.
TEST_F(UpdateDialogTest, TheLongestFailuresFitTheStatusLine)
{
    UpdateDialog &dialog = Show();
    for (const char *message :
         { "Download failed: the update server could not be reached. Check your internet connection and try again.",
           "Download failed: the update server redirected to an address that is not allowed.",
           "Download failed: no secure connection to the update server could be made." }) {
        SCOPED_TRACE(message);
        dialog.UpdateButton->click();
        FromWorker([this, message] { completion(QString::fromUtf8(message)); });
        ASSERT_TRUE(WaitUntil([&dialog] { return !dialog.Installing; }));
        EXPECT_EQ(dialog.StatusLabel->text(), QString::fromUtf8(message));
        // The label's height for its own width must fit within its 28 px height.
        EXPECT_LE(dialog.StatusLabel->heightForWidth(dialog.StatusLabel->width()), dialog.StatusLabel->height());
    }
}

TEST_F(UpdateDialogTest, ACopyThatCannotUpdateItselfOffersTheDownloadPage)
{
    // The real installer: nothing in this dialog may reach it.
    UpdateDialog::SetInstallerForTesting({});
    // Without an application folder, the copy counts as one that cannot update itself.
    Bundle::SetApplicationFolderForTesting(std::nullopt);
    UpdateDialog &dialog = Show();
    QWidget *window = dialog.Window();

    EXPECT_EQ(dialog.UpdateButton->text(), "Open Download Page");
    // right() is x + width - 1, so 559 means the same right edge of 560 as the normal button.
    EXPECT_EQ(dialog.UpdateButton->geometry().right(), 559) << "where \"Update and Restart\" stands";
    QStringList texts;
    for (QLabel *label : window->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_FALSE(texts.contains("The current version will be moved to the Trash."));
    EXPECT_TRUE(texts.contains(UpdateDialog::CannotUpdateNote));
    QLabel *note = window->findChild<QLabel *>(QStringLiteral("note"));
    ASSERT_NE(note, nullptr);
    // The note's rendered width must not exceed the label's width, so it stays on one line.
    EXPECT_LE(note->fontMetrics().horizontalAdvance(note->text()), note->width()) << "one line";
    for (QPushButton *button : window->findChildren<QPushButton *>())
        EXPECT_NE(button->text(), "Update and Restart");

    // The button, Return and a direct start all lead to the page, never to the failure message.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // None of the three starts begins an install or sets a status. The workspace records two
    // openings of the release-notes page, and the window stays with Remind and Ignore still
    // usable.
    QTest::keyClick(window, Qt::Key_Return);
    dialog.UpdateButton->click();
    dialog.StartUpdate();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog.Installing);
    EXPECT_TRUE(dialog.StatusLabel->text().isEmpty());
    EXPECT_EQ(workspace.Opened, QList<QUrl>(2, QUrl(WebRequests::ReleaseNotesPage())));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(dialog.RemindButton->isEnabled());
    EXPECT_FALSE(dialog.IgnoreButton->isHidden());
}

}
