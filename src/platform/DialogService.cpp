#include "platform/DialogService.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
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
        QMessageBox box;
        box.setWindowTitle(QString());
        box.setIcon(IconFor(alert.Style));
        box.setText(alert.Message);
        box.setInformativeText(alert.InformativeText);
        // After the informative text exists, so that both labels get the format.
        box.setTextFormat(Qt::PlainText);
        for (QLabel *label : box.findChildren<QLabel *>())
            label->setTextFormat(Qt::PlainText);

        QList<QAbstractButton *> buttons;
        const QStringList titles = alert.Buttons.isEmpty() ? QStringList { QStringLiteral("OK") } : alert.Buttons;
        for (qsizetype i = 0; i < titles.size(); ++i) {
            // Roles place the buttons the way the desktop orders confirm and cancel.
            const QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole
                : i == titles.size() - 1              ? QMessageBox::RejectRole
                                                      : QMessageBox::ActionRole;
            buttons.append(box.addButton(titles[i], role));
        }
        box.setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));
        box.setEscapeButton(buttons.last());
        AddAccessory(box, alert.Accessory);
        BringToFront(box);
        box.exec();
        if (alert.Accessory)
            alert.Accessory->setParent(nullptr);
        const qsizetype chosen = buttons.indexOf(box.clickedButton());
        return FirstButton + static_cast<int>(chosen < 0 ? buttons.size() - 1 : chosen);
    }

    std::optional<QString> ChooseFile(const FileChoice &choice) override
    {
        QFileDialog dialog(nullptr, QString(), choice.StartFolder);
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (!choice.NameFilters.isEmpty())
            dialog.setNameFilters(choice.NameFilters);
        return Run(dialog, choice);
    }

    std::optional<QString> ChooseFolder(const FileChoice &choice) override
    {
        QFileDialog dialog(nullptr, QString(), choice.StartFolder);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        return Run(dialog, choice);
    }

private:
    // The popup panel never activates the program, so a question from it must come to the front by itself.
    static void BringToFront(QWidget &dialog)
    {
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
        dialog.show();
        dialog.raise();
        dialog.activateWindow();
    }

    // Between the texts and the buttons.
    static void AddAccessory(QMessageBox &box, QWidget *accessory)
    {
        auto *grid = qobject_cast<QGridLayout *>(box.layout());
        auto *buttons = box.findChild<QDialogButtonBox *>();
        if (!accessory || !grid || !buttons)
            return;
        const int index = grid->indexOf(buttons);
        int row = 0;
        int column = 0;
        int rowSpan = 0;
        int columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        grid->removeWidget(buttons);
        grid->addWidget(accessory, row, 1, 1, std::max(1, columnSpan - 1), Qt::AlignLeft);
        grid->addWidget(buttons, row + 1, column, rowSpan, columnSpan);
        accessory->setFocus();
    }

    static std::optional<QString> Run(QFileDialog &dialog, const FileChoice &choice)
    {
        if (!choice.AcceptLabel.isEmpty())
            dialog.setLabelText(QFileDialog::Accept, choice.AcceptLabel);
        BringToFront(dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }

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

std::atomic<DialogService *> g_override { nullptr };

}

DialogService &DialogService::Shared()
{
    if (DialogService *fake = g_override.load())
        return *fake;
    static MessageBoxDialogs desktop;
    return desktop;
}

std::optional<QString> DialogService::ChooseFile(const FileChoice &) { return std::nullopt; }

std::optional<QString> DialogService::ChooseFolder(const FileChoice &) { return std::nullopt; }

void DialogService::SetForTesting(DialogService *service) { g_override.store(service); }
