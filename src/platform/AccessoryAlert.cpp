/*
 * Builds and runs a modal alert from a DialogService::Alert: an optional icon column, a bold
 * message, optional informative text and path, the caller's accessory widget, and a right-aligned
 * row of buttons. Each button ends the dialog with FirstButton plus its index, and reject maps
 * Escape and closing to the last one. Run lends the accessory to the dialog for the exec and takes
 * it back out before the dialog is destroyed.
 */
#include "platform/AccessoryAlert.h"

#include "platform/AlertLook.h"
#include "platform/DialogFront.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int TextWidth = 320;

QLabel *PlainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    label->setMinimumWidth(TextWidth);
    return label;
}

class AccessoryAlertDialog final : public QDialog
{
public:
    // An empty button list still shows one OK button, so the count is 1 and reject answers
    // FirstButton, the same as OK; with three buttons reject answers FirstButton + 2.
    explicit AccessoryAlertDialog(const DialogService::Alert &alert)
        : m_buttonCount(static_cast<int>(alert.Buttons.isEmpty() ? 1 : alert.Buttons.size()))
    {
        setWindowTitle(QString());
        auto *columns = new QHBoxLayout(this);
        // SetFixedSize keeps the dialog at its layout's size hint, so it cannot be resized and
        // shrinks or grows with the texts given.
        columns->setSizeConstraint(QLayout::SetFixedSize);
        columns->setContentsMargins(20, 18, 20, 14);
        columns->setSpacing(16);
        const QIcon icon = AlertLook::IconFor(alert.Style, style());
        // The Default style with no window icon set gives a null icon, and then the icon column is
        // left out entirely.
        if (!icon.isNull()) {
            auto *iconLabel = new QLabel(this);
            iconLabel->setObjectName(QStringLiteral("alert.icon"));
            iconLabel->setPixmap(icon.pixmap(AlertLook::IconSize, AlertLook::IconSize));
            columns->addWidget(iconLabel, 0, Qt::AlignTop);
        }
        auto *layout = new QVBoxLayout();
        layout->setSpacing(8);
        columns->addLayout(layout);

        QLabel *message = PlainLabel(alert.Message, this);
        message->setObjectName(QStringLiteral("alert.message"));
        AlertLook::MakeBold(message);
        layout->addWidget(message);
        if (!alert.InformativeText.isEmpty()) {
            QLabel *informative = PlainLabel(alert.InformativeText, this);
            informative->setObjectName(QStringLiteral("alert.informative"));
            layout->addWidget(informative);
        }
        if (!alert.Path.isEmpty()) {
            // The path label does not wrap; UnbrokenPath elides its middle to the screen's width
            // instead, so the path stays on one line.
            auto *path = new QLabel(AlertLook::UnbrokenPath(alert.Path, font(), screen()), this);
            path->setObjectName(QStringLiteral("alert.path"));
            path->setTextFormat(Qt::PlainText);
            layout->addWidget(path);
        }
        if (alert.Accessory) {
            // The accessory keeps the frame its maker gave it.
            alert.Accessory->setFixedSize(alert.Accessory->size());
            layout->addWidget(alert.Accessory, 0, Qt::AlignLeft);
            alert.Accessory->show();
        }

        auto *buttons = new QHBoxLayout();
        buttons->setSpacing(8);
        buttons->addStretch(1);
        const QStringList titles = alert.Buttons.isEmpty() ? QStringList { QStringLiteral("OK") } : alert.Buttons;
        for (int i = 0; i < titles.size(); ++i) {
            auto *button = new QPushButton(titles[i], this);
            button->setObjectName(QStringLiteral("alert.button.%1").arg(i));
            // With auto-default off no focused button takes over Return, so Return always answers
            // the first button, even from the accessory's text field.
            button->setAutoDefault(false);
            button->setDefault(i == 0);
            connect(button, &QPushButton::clicked, this, [this, i] { done(DialogService::FirstButton + i); });
            buttons->addWidget(button);
        }
        layout->addSpacing(6);
        layout->addLayout(buttons);

        // The accessory gets the focus if it is itself a line edit; otherwise its first QLineEdit
        // descendant does, and if it has none the dialog's own focus order applies.
        QWidget *focus = nullptr;
        if (alert.Accessory) {
            focus = qobject_cast<QLineEdit *>(alert.Accessory);
            if (!focus)
                focus = alert.Accessory->findChild<QLineEdit *>();
        }
        if (focus)
            focus->setFocus(Qt::OtherFocusReason);
    }

    // Escape and closing the window answer the last button, never the first.
    void reject() override { done(DialogService::FirstButton + m_buttonCount - 1); }

private:
    int m_buttonCount;
};

}

int AccessoryAlert::Run(const DialogService::Alert &alert)
{
    int answer = DialogService::FirstButton;
    {
        AccessoryAlertDialog dialog(alert);
        BringDialogToFront(dialog);
        answer = dialog.exec();
        // addWidget made the accessory a child of the dialog; unparenting it here, before the
        // dialog is destroyed at the closing brace, keeps it from being deleted with the dialog
        // and hands it back to the caller hidden.
        if (alert.Accessory) {
            alert.Accessory->hide();
            alert.Accessory->setParent(nullptr);
        }
    }
    return answer;
}
