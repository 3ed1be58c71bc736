/*
 * Runs real Qt dialogs through DialogService and BackupTab, with no fakes, inside a temporary
 * home. WhenModal is handed a callback that acts on the modal dialog the next call opens: it
 * checks that dialog, then answers it with keys or clicks so the blocking call returns. The tests
 * cover an alert's focus, plain-text labels and answer codes, picking several folders at once in
 * the file dialog, and how a backup error box looks.
 */
#include "TempHome.h"
#include "WaitUntil.h"
#include "WhenModal.h"

#include "UI/Preferences/BackupTab.h"
#include "UI/Preferences/PreferencesWindowController.h"
#include "platform/DialogService.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

class RealDialogs : public TempHomeTest
{
};

}

TEST_F(RealDialogs, TheAccessoryAlertStartsInItsFieldAndAnswersReturnAndEscape)
{
    // Return should give the first button's code, 1000, and Escape the second, 1001.
    for (const auto &[key, answer] : { std::pair { Qt::Key_Return, 1000 }, std::pair { Qt::Key_Escape, 1001 } }) {
        SCOPED_TRACE(answer);
        QWidget accessory;
        accessory.setGeometry(0, 0, 230, 26);
        auto *field = new QLineEdit(&accessory);
        field->setGeometry(0, 1, 120, 24);
        auto *unit = new QComboBox(&accessory);
        unit->addItems({ "Minutes", "Hours" });
        unit->setGeometry(126, 0, 100, 25);
        DialogService::Alert alert;
        alert.Message = QStringLiteral("Add timer preset <b>now</b>");
        alert.InformativeText = QStringLiteral("Duration:");
        alert.Buttons = { QStringLiteral("Add"), QStringLiteral("Cancel") };
        alert.Accessory = &accessory;

        bool focused = false;
        QStringList texts;
        // key is copied into the capture because before C++20 a lambda cannot capture a structured
        // binding.
        WhenModal([&, key = key](QWidget *dialog) {
            // Focus may arrive only after the dialog is shown, so the test waits up to five
            // seconds for the field to get it.
            focused = WaitUntil([&] { return dialog->focusWidget() == field; }, std::chrono::seconds(5));
            for (QLabel *label : dialog->findChildren<QLabel *>()) {
                // Plain text makes the <b> in the message show literally instead of being
                // rendered.
                EXPECT_EQ(label->textFormat(), Qt::PlainText);
                texts << label->text();
            }
            // The dialog must keep the accessory's own size rather than stretch it.
            EXPECT_EQ(accessory.size(), QSize(230, 26));
            QTest::keyClicks(field, "90");
            QTest::keyClick(field, key);
        });
        EXPECT_EQ(DialogService::Shared().RunAlert(alert), answer);
        EXPECT_TRUE(focused);
        EXPECT_EQ(texts, QStringList({ "Add timer preset <b>now</b>", "Duration:" }));
        EXPECT_EQ(field->text(), "90");
        // Handed back to its owner.
        EXPECT_EQ(accessory.parentWidget(), nullptr);
    }
}

TEST_F(RealDialogs, TheFolderChooserReturnsSeveralFoldersChosenTogether)
{
    const QString root = home.Home() + "/choose";
    ASSERT_TRUE(QDir().mkpath(root + "/one"));
    ASSERT_TRUE(QDir().mkpath(root + "/two"));
    DialogService::FileChoice choice;
    choice.Mode = DialogService::FileMode::Directory;
    choice.Multiple = true;
    choice.AcceptLabel = QStringLiteral("Add");
    choice.StartFolder = root;
    QString acceptText;
    WhenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        acceptText = dialog->labelText(QFileDialog::Accept);
        // The listView child is the list inside Qt's own widget-based file dialog, which the test
        // can drive directly.
        auto *list = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        // The folder is read in the background.
        ASSERT_TRUE(WaitUntil([&] { return list->model()->rowCount(list->rootIndex()) == 2; }));
        // Selecting both folders tests a multiple choice, and Add has to be enabled for that
        // selection.
        list->selectAll();
        QPushButton *add = nullptr;
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Add"))
                add = button;
        }
        ASSERT_NE(add, nullptr);
        ASSERT_TRUE(add->isEnabled());
        add->click();
    });
    const std::optional<QStringList> chosen = DialogService::Shared().ChoosePaths(choice);
    ASSERT_TRUE(chosen.has_value());
    QStringList sorted = *chosen;
    // The dialog returns no fixed order, so the result is sorted before it is compared.
    sorted.sort();
    EXPECT_EQ(sorted, QStringList({ root + "/one", root + "/two" }));
    EXPECT_EQ(acceptText, "Add");
}

TEST_F(RealDialogs, BackupErrorsShowAsPlainText)
{
    QStringList texts;
    QStringList buttons;
    WhenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        for (QLabel *label : box->findChildren<QLabel *>()) {
            // Labels with no text, such as the one holding the icon, are skipped.
            if (!label->text().isEmpty()) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText);
                texts << label->text();
            }
        }
        for (QAbstractButton *button : box->buttons())
            buttons << button->text();
        // Escape closes the box with its only button, so the call below returns.
        QTest::keyClick(box, Qt::Key_Escape);
    });
    BackupTab::ShowBackupAlert(QStringLiteral("Export Failed"), QStringLiteral("Cannot write <img src=x>"),
                               DialogService::AlertStyle::Critical);
    EXPECT_TRUE(texts.contains("Export Failed"));
    EXPECT_TRUE(texts.contains("Cannot write <img src=x>"));
    EXPECT_EQ(buttons, QStringList { "OK" });
}
