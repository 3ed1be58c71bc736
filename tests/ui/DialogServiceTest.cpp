/*
 * Drives the real DialogService::RunAlert under a running event loop and inspects the QMessageBox
 * it puts up. InspectAndAnswer queues a zero-delay timer before RunAlert blocks. The timer
 * therefore fires inside the alert's modal loop, records what the box shows into a Seen, and then
 * presses a button or rejects the box, which lets RunAlert return its answer. The first test
 * checks text format, icon, button order and the returned codes. The second checks the application
 * icon, the bold message and the unbroken path line.
 */
#include "platform/DialogService.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// What one alert showed; InspectAndAnswer fills it in and the test reads it after RunAlert
// returns.
struct Seen
{
    QStringList labels;
    // Starts at AutoText, so a PlainText expectation only passes if a label actually reported
    // PlainText.
    Qt::TextFormat format = Qt::AutoText;
    QStringList buttonsLeftToRight;
    QString defaultButton;
    // Starts true, so the no-icon expectation only passes when the box itself reports NoIcon.
    bool hasIcon = true;
};

// Reads the open alert, then presses the button titled `press` (or Escape when empty).
void InspectAndAnswer(Seen &seen, const QString &press)
{
    // Must be queued before RunAlert is called; `seen` is captured by reference, so the Seen has
    // to outlive the alert.
    QTimer::singleShot(0, [&seen, press] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The box may not be the active modal widget yet when the timer fires; the lambda then
        // queues itself again until it is.
        if (!box) {
            InspectAndAnswer(seen, press);
            return;
        }
        for (QLabel *label : box->findChildren<QLabel *>()) {
            // Labels holding a pixmap show the icon, not text, so they are skipped.
            if (label->pixmap().isNull() && !label->text().isEmpty()) {
                seen.labels.append(label->text());
                // Once any label reported rich text or Markdown, that value sticks, so a marked-up
                // label is not hidden by a later plain one.
                if (seen.format != Qt::RichText && seen.format != Qt::MarkdownText)
                    seen.format = label->textFormat();
            }
        }
        seen.hasIcon = box->icon() != QMessageBox::NoIcon;
        QList<QAbstractButton *> buttons = box->buttons();
        // Sorting by screen x gives the order the user sees, which the style may lay out
        // differently from the order the buttons were added.
        std::sort(buttons.begin(), buttons.end(), [](QAbstractButton *a, QAbstractButton *b) {
            return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
        });
        for (QAbstractButton *button : buttons)
            seen.buttonsLeftToRight.append(button->text());
        if (box->defaultButton())
            seen.defaultButton = box->defaultButton()->text();
        for (QAbstractButton *button : buttons) {
            if (button->text() == press)
                button->click();
        }
        // An empty `press` matches no button, so reject() acts as Escape.
        if (press.isEmpty())
            box->reject();
    });
}

TEST(DialogService, AlertShowsPlainTextAndAnswersByButtonIndex)
{
    DialogService::Alert alert;
    alert.Message = QStringLiteral("File is missing");
    // The tags and curly quotes must reach the label unchanged, which only happens when the text
    // is shown as plain text.
    alert.InformativeText
        = QStringLiteral("\u201C<b>x</b>\u201D can\u2019t be found. It may have been deleted.\n/tmp/<b>x</b>");
    alert.Buttons = { QStringLiteral("Remove from Files"), QStringLiteral("Keep") };

    Seen seen;
    InspectAndAnswer(seen, QStringLiteral("Remove from Files"));
    // Answers count up by button index: the first button gives 1000 and the second 1001.
    EXPECT_EQ(DialogService::Shared().RunAlert(alert), 1000);
    EXPECT_TRUE(seen.labels.contains(alert.Message));
    EXPECT_TRUE(seen.labels.contains(alert.InformativeText));
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_FALSE(seen.hasIcon);
    EXPECT_EQ(seen.buttonsLeftToRight, alert.Buttons);
    EXPECT_EQ(seen.defaultButton, QStringLiteral("Remove from Files"));

    Seen second;
    InspectAndAnswer(second, QStringLiteral("Keep"));
    EXPECT_EQ(DialogService::Shared().RunAlert(alert), 1001);

    Seen escaped;
    InspectAndAnswer(escaped, QString());
    // Rejecting the box gives 1001, the same code as Keep.
    EXPECT_EQ(DialogService::Shared().RunAlert(alert), 1001);
}

// The missing-path prompts look like every other alert: the application's icon where the style names none, the
// message in bold, and the path on its own line, never broken however long it is.
TEST(DialogService, APathAlertHasTheIconTheBoldMessageAndThePathOnOneLine)
{
    // A solid 64 by 64 picture makes the icon recognisable by its centre pixel at (32, 32).
    QPixmap appIcon(64, 64);
    appIcon.fill(Qt::darkCyan);
    QApplication::setWindowIcon(QIcon(appIcon));
    // Wider than the alert's text would be, with blanks where a wrap could break it.
    const QString path = QStringLiteral("/home/ada/Documents/Projects in progress/Analytical engine notes/2024");
    DialogService::Alert alert;
    alert.Message = QStringLiteral("Folder is missing");
    alert.InformativeText
        = QStringLiteral("“Notes” can’t be found. It may have been deleted or does not exist on this computer.");
    alert.Path = path;
    alert.Buttons = { QStringLiteral("Remove Shortcut"), QStringLiteral("Keep") };

    // Set from inside the timer lambda and checked only after RunAlert has returned.
    bool iconShown = false, messageBold = false, pathOnOneLine = false;
    QString informativeText;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // Lets the box finish its layout, so the label widths measured below are final.
        QApplication::processEvents();
        for (QLabel *label : box->findChildren<QLabel *>()) {
            if (!label->pixmap().isNull())
                iconShown = label->pixmap().toImage().pixelColor(32, 32) == QColor(Qt::darkCyan);
            if (label->text() == alert.Message)
                messageBold = label->font().bold();
            if (label->text().endsWith(path)) {
                informativeText = label->text();
                // Laid out at the label's width as the label wraps it, the path takes one line.
                const QFontMetrics metrics = label->fontMetrics();
                // Compares the height of the path word-wrapped at the label's content width with
                // its height on an unbounded line. Equal heights mean no wrap broke inside the
                // path.
                pathOnOneLine
                    = metrics.boundingRect(QRect(0, 0, label->contentsRect().width(), 10000), Qt::TextWordWrap, path)
                          .height()
                    == metrics.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft, path).height();
            }
        }
        box->reject();
    });
    EXPECT_EQ(DialogService::Shared().RunAlert(alert), 1001);
    // Clears the window icon so the cyan picture does not carry over into later tests.
    QApplication::setWindowIcon(QIcon());
    EXPECT_TRUE(iconShown);
    EXPECT_TRUE(messageBold);
    // The path is appended after a newline, so it starts on a line of its own.
    EXPECT_EQ(informativeText, alert.InformativeText + QLatin1Char('\n') + path);
    EXPECT_TRUE(pathOnOneLine);
}

}
