#include "UI/Widgets/PreviewPopup.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QWheelEvent>

namespace {

// Qt's own combo-box interface names a combo box by its current item on Linux and ignores the accessible name
// and the label beside it, so a screen reader heard two pop-ups that both show "Off" as "Off, combo box". Here
// the name is the accessible name or the label whose buddy the pop-up is (as for any other control), and the
// current item is the value.
class PopupAccessible final : public QAccessibleWidget
{
public:
    explicit PopupAccessible(PreviewPopup *popup)
        : QAccessibleWidget(popup, QAccessible::ComboBox)
    {
    }

    // The list that opens is the one child, as in Qt's interface, so a reader finds the items and the chosen one.
    int childCount() const override { return Popup()->view() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && Popup()->view() ? QAccessible::queryAccessibleInterface(Popup()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == Popup()->view() ? 0 : -1;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Popup()->currentText();
        QString text = QAccessibleWidget::text(t);
        // A pop-up nobody named still says something rather than nothing.
        if (t == QAccessible::Name && text.isEmpty())
            text = Popup()->currentText();
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        const bool open = Popup()->view() && Popup()->view()->isVisible();
        state.expanded = open;
        state.collapsed = !open;
        return state;
    }

    QStringList actionNames() const override { return { pressAction(), showMenuAction() }; }
    QString localizedActionDescription(const QString &name) const override
    {
        if (name == pressAction() || name == showMenuAction())
            return QStringLiteral("Opens the list");
        return QString();
    }
    void doAction(const QString &name) override
    {
        if (name == pressAction() || name == showMenuAction())
            Popup()->showPopup();
    }

private:
    PreviewPopup *Popup() const { return static_cast<PreviewPopup *>(widget()); }
};

QAccessibleInterface *PopupInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("PreviewPopup"))
        return new PopupAccessible(static_cast<PreviewPopup *>(object));
    return nullptr;
}

}

PreviewPopup::PreviewPopup(QWidget *parent)
    : QComboBox(parent)
{
    setFocusPolicy(Qt::TabFocus);
    static const bool installed = [] {
        QAccessible::installFactory(&PopupInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

void PreviewPopup::hidePopup()
{
    const bool wasOpen = view() && view()->isVisible();
    QComboBox::hidePopup();
    if (wasOpen)
        Q_EMIT PopupHidden();
}

void PreviewPopup::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    bool opens = false;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
    case Qt::Key_F4: opens = true; break;
    default:
        // Typing a letter would jump to a matching item and choose it.
        opens = !(modifiers & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) && !event->text().isEmpty()
            && event->text().at(0).isPrint();
        break;
    }
    if (opens) {
        showPopup();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void PreviewPopup::wheelEvent(QWheelEvent *event) { event->ignore(); }
