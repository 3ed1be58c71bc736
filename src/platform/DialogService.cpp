/*
 * MessageBoxDialogs is the desktop implementation. Alerts go to QMessageBox, or to AccessoryAlert
 * when they carry a widget. File and folder choices use Qt's own QFileDialog, and application
 * choices use ApplicationChooser. ChooseFile and ChooseFolder narrow a copy of the choice and pass
 * it to ChoosePaths. Shared hands out the test replacement while one is set, otherwise one
 * function-local instance.
 */
#include "platform/DialogService.h"

#include "platform/DialogFront.h"

#include "platform/AccessoryAlert.h"
#include "platform/AlertLook.h"
#include "platform/ApplicationChooser.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <atomic>

namespace {

class MessageBoxDialogs final : public DialogService
{
public:
    int RunAlert(const Alert &alert) override
    {
        if (alert.Accessory)
            return AccessoryAlert::Run(alert);
        QMessageBox box;
        box.setWindowTitle(QString());
        box.setIcon(IconFor(alert.Style));
        // The default style names no icon: the application's fills the icon column, as in every other alert.
        if (alert.Style == AlertStyle::Default && !QGuiApplication::windowIcon().isNull())
            box.setIconPixmap(QGuiApplication::windowIcon().pixmap(AlertLook::IconSize, AlertLook::IconSize));
        box.setText(alert.Message);
        // The path comes back as laid out for this box's font and screen; when the result is
        // empty, the informative text stands alone with no extra line.
        const QString path = AlertLook::UnbrokenPath(alert.Path, box.font(), box.screen());
        box.setInformativeText(path.isEmpty() ? alert.InformativeText
                                              : alert.InformativeText + QLatin1Char('\n') + path);
        // After the informative text exists, so that both labels get the format.
        box.setTextFormat(Qt::PlainText);
        // Every label in the box, not only the two found by name below, so no outside text is ever
        // read as rich text.
        for (QLabel *label : box.findChildren<QLabel *>())
            label->setTextFormat(Qt::PlainText);
        // These are QMessageBox's internal object names; a label not found is simply left as it
        // is.
        if (auto *message = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
            AlertLook::MakeBold(message);
        // As wide as the path's line as the label lays it out, so that it is never wrapped.
        if (auto *informative = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
            informative->setMinimumWidth(AlertLook::LineWidth(path, informative->font()));

        QList<QAbstractButton *> buttons;
        const QStringList titles = alert.Buttons.isEmpty() ? QStringList { QStringLiteral("OK") } : alert.Buttons;
        for (qsizetype i = 0; i < titles.size(); ++i) {
            // Roles place the buttons the way the desktop orders confirm and cancel.
            const QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole
                : i == titles.size() - 1                ? QMessageBox::RejectRole
                                                        : QMessageBox::ActionRole;
            buttons.append(box.addButton(titles[i], role));
        }
        // Never empty: an empty Buttons list was replaced by a single OK above.
        box.setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));
        box.setEscapeButton(buttons.last());
        BringDialogToFront(box);
        box.exec();
        // When the clicked button is not one of the list, indexOf gives -1 and the answer is the
        // last button's, as with Escape. For three buttons that is 1000 + 2 = 1002.
        const qsizetype chosen = buttons.indexOf(box.clickedButton());
        return FirstButton + static_cast<int>(chosen < 0 ? buttons.size() - 1 : chosen);
    }

    std::optional<QStringList> ChoosePaths(const FileChoice &choice) override
    {
        // Qt's own dialog: the desktop's may ignore the accept label and never selects several folders.
        QFileDialog dialog(nullptr, QString(), choice.StartFolder);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        switch (choice.Mode) {
        case FileMode::ExistingFile: dialog.setFileMode(QFileDialog::ExistingFile); break;
        case FileMode::ExistingFiles: dialog.setFileMode(QFileDialog::ExistingFiles); break;
        case FileMode::Directory:
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
            // The directory mode selects one folder unless its views allow more.
            if (choice.Multiple) {
                // The object names of the dialog's list and detail views; a view not found keeps
                // single selection.
                for (const char *name : { "listView", "treeView" }) {
                    if (auto *view = dialog.findChild<QAbstractItemView *>(QLatin1String(name)))
                        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
                }
            }
            break;
        case FileMode::Save:
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            if (!choice.ProposedName.isEmpty())
                dialog.selectFile(choice.ProposedName);
            break;
        }
        if (!choice.NameFilters.isEmpty())
            dialog.setNameFilters(choice.NameFilters);
        if (!choice.AcceptLabel.isEmpty())
            dialog.setLabelText(QFileDialog::Accept, choice.AcceptLabel);
        // After the mode: each mode change puts Qt's own caption ("Find Directory") back.
        if (!choice.Title.isEmpty())
            dialog.setWindowTitle(choice.Title);
        BringDialogToFront(dialog);
        // An accepted dialog with nothing selected counts as cancelled too.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles();
    }

    std::optional<QString> ChooseFile(const FileChoice &choice) override
    {
        // A copy, so the caller's choice is untouched. Multiple is turned off so that at most one
        // path comes back for FirstOf to take.
        FileChoice one = choice;
        one.Mode = FileMode::ExistingFile;
        one.Multiple = false;
        return FirstOf(ChoosePaths(one));
    }

    std::optional<QString> ChooseFolder(const FileChoice &choice) override
    {
        FileChoice one = choice;
        one.Mode = FileMode::Directory;
        one.Multiple = false;
        return FirstOf(ChoosePaths(one));
    }

    std::optional<QStringList> ChooseApplications(const AppChoice &choice) override
    {
        return ApplicationChooser::Run(choice);
    }

private:
    // None for a cancelled choice or an empty list, otherwise the first path.
    static std::optional<QString> FirstOf(const std::optional<QStringList> &paths)
    {
        if (!paths || paths->isEmpty())
            return std::nullopt;
        return paths->constFirst();
    }

    // Default maps to NoIcon, and RunAlert then puts the application's icon in its place when
    // there is one.
    static QMessageBox::Icon IconFor(AlertStyle style)
    {
        switch (style) {
        case AlertStyle::Informational: return QMessageBox::Information;
        case AlertStyle::Warning: return QMessageBox::Warning;
        case AlertStyle::Critical: return QMessageBox::Critical;
        case AlertStyle::Default: break;
        }
        return QMessageBox::NoIcon;
    }
};

// Set by SetForTesting; atomic so that Shared reads it without a lock.
std::atomic<DialogService *> g_override { nullptr };

}

DialogService &DialogService::Shared()
{
    if (DialogService *fake = g_override.load())
        return *fake;
    // Built on the first call to Shared that finds no replacement, and lives until exit.
    static MessageBoxDialogs desktop;
    return desktop;
}

std::optional<QStringList> DialogService::ChoosePaths(const FileChoice &) { return std::nullopt; }

std::optional<QString> DialogService::ChooseFile(const FileChoice &) { return std::nullopt; }

std::optional<QString> DialogService::ChooseFolder(const FileChoice &) { return std::nullopt; }

std::optional<QStringList> DialogService::ChooseApplications(const AppChoice &) { return std::nullopt; }

void DialogService::SetForTesting(DialogService *service) { g_override.store(service); }
