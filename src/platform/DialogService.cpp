#include "platform/DialogService.h"

#include <QAbstractButton>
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
        box.exec();
        const qsizetype chosen = buttons.indexOf(box.clickedButton());
        return FirstButton + static_cast<int>(chosen < 0 ? buttons.size() - 1 : chosen);
    }

private:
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

void DialogService::SetForTesting(DialogService *service) { g_override.store(service); }
