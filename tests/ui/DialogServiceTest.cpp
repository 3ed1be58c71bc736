#include "platform/DialogService.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct Seen {
    QStringList labels;
    Qt::TextFormat format = Qt::AutoText;
    QStringList buttonsLeftToRight;
    QString defaultButton;
    bool hasIcon = true;
};

// Reads the open alert, then presses the button titled `press` (or Escape when empty).
void InspectAndAnswer(Seen &seen, const QString &press)
{
    QTimer::singleShot(0, [&seen, press] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            InspectAndAnswer(seen, press);
            return;
        }
        for (QLabel *label : box->findChildren<QLabel *>()) {
            if (label->pixmap().isNull() && !label->text().isEmpty()) {
                seen.labels.append(label->text());
                if (seen.format != Qt::RichText && seen.format != Qt::MarkdownText)
                    seen.format = label->textFormat();
            }
        }
        seen.hasIcon = box->icon() != QMessageBox::NoIcon;
        QList<QAbstractButton *> buttons = box->buttons();
        std::sort(buttons.begin(), buttons.end(),
                  [](QAbstractButton *a, QAbstractButton *b) { return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x(); });
        for (QAbstractButton *button : buttons)
            seen.buttonsLeftToRight.append(button->text());
        if (box->defaultButton())
            seen.defaultButton = box->defaultButton()->text();
        for (QAbstractButton *button : buttons) {
            if (button->text() == press)
                button->click();
        }
        if (press.isEmpty())
            box->reject();
    });
}

TEST(DialogService, AlertShowsPlainTextAndAnswersByButtonIndex)
{
    DialogService::Alert alert;
    alert.Message = QStringLiteral("File is missing");
    alert.InformativeText = QStringLiteral("\u201C<b>x</b>\u201D can\u2019t be found. It may have been deleted.\n/tmp/<b>x</b>");
    alert.Buttons = { QStringLiteral("Remove from Files"), QStringLiteral("Keep") };

    Seen seen;
    InspectAndAnswer(seen, QStringLiteral("Remove from Files"));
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
    EXPECT_EQ(DialogService::Shared().RunAlert(alert), 1001);
}

}
