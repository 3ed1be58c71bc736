// The preferences as a screen reader meets them, through Qt's own accessible interfaces: every control of every
// tab has a name, the names of one role differ within a tab, and pop-ups are named (and labelled) by the label
// beside them. The same rule is checked over the real accessibility bus in the a11y tests.
#include "AccessibleNaming.h"
#include "AccessibleTree.h"
#include "FakeDesktop.h"
#include "PrefsFixture.h"

#include "Services/Settings.h"
#include "UI/Preferences/PreferencesWindowController.h"
#include "UI/Widgets/PreviewPopup.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

using PreferencesAccessibleNames = PrefsFixture;

// The roles a user acts on; labels, groups and the items inside a list are not controls of their own.
bool IsControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::PageTab: return true;
    default: return false;
    }
}

// The controls shown on a page, as a reader walks them (a hidden control, or one inside a closed list, is not).
void Collect(QAccessibleInterface *root, const QWidget *page, QList<NamedControl> &controls)
{
    WalkAccessible(root, [&](QAccessibleInterface *iface, int) {
        if (auto *widget = qobject_cast<QWidget *>(iface->object());
            widget && widget != page && !widget->isVisibleTo(page))
            return false;
        const QAccessible::Role role = iface->role();
        if (IsControl(role)) {
            controls.append({ QString::number(int(role)), iface->text(QAccessible::Name),
                              iface->object() ? iface->object()->objectName() : QString() });
            // A table's cells and a pop-up's list are its own parts.
            if (role == QAccessible::Table || role == QAccessible::ComboBox || role == QAccessible::List)
                return false;
        }
        return true;
    });
}

QString LabelOf(QWidget *control)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
    for (const auto &[label, relation] : iface->relations(QAccessible::Label))
        return label->text(QAccessible::Name);
    return QString();
}

}

TEST_F(PreferencesAccessibleNames, EveryControlOfEveryTabHasANameOfItsOwn)
{
    // Every section shown, so the Sections tab has all its rows of controls; the untrusted note adds its button.
    Settings::SetSectionOrder({ 1, 2, 4, 8, 16, 32, 64 });
    Build(false);
    QTabWidget *tabs = prefs->TabView;
    ASSERT_EQ(tabs->count(), 11);
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QWidget *page = tabs->widget(i);
        QList<NamedControl> controls;
        Collect(QAccessible::queryAccessibleInterface(page), page, controls);
        EXPECT_FALSE(controls.isEmpty()) << tabs->tabText(i).toStdString();
        const QStringList faults = NamingFaults(controls);
        EXPECT_TRUE(faults.isEmpty()) << tabs->tabText(i).toStdString() << ":\n"
                                      << faults.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(PreferencesAccessibleNames, PopUpsAreNamedAndLabelledByTheirLabelAndValuedByTheirItem)
{
    Build();
    struct Case
    {
        const char *Popup;
        const char *Name;
        const char *Value;
    };
    // Both trigger pop-ups show "Off" in a fresh home: their names tell them apart.
    const Case cases[] = {
        { "general.mouseButton", "Extra mouse button", "Off" },
        { "general.hotkey", "Keyboard shortcut", "Off" },
        { "general.cursorAnchor", "Cursor lands on", "First favorite icon" },
        { "appearance.opacity", "Transparency", "None" },
        { "appearance.railImage", "Background image", "None" },
        { "clipboard.size", "Keep at most", "50 items" },
        { "timer.duration", "Play sound for", "10 s" },
        { "sections.subColumns", "Subsection columns", "One" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Popup);
        auto *popup = Window()->findChild<PreviewPopup *>(QString::fromLatin1(c.Popup));
        ASSERT_NE(popup, nullptr);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(popup);
        EXPECT_EQ(iface->role(), QAccessible::ComboBox);
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(c.Name));
        EXPECT_EQ(iface->text(QAccessible::Value), QString::fromUtf8(c.Value));
        EXPECT_EQ(LabelOf(popup), QString::fromUtf8(c.Name));
        // The list is still there to be read.
        ASSERT_EQ(iface->childCount(), 1);
        EXPECT_EQ(iface->child(0)->object(), static_cast<QObject *>(popup->view()));
    }

    // A choice changes the value, never the name.
    auto *hotkey = Window()->findChild<PreviewPopup *>(QStringLiteral("general.hotkey"));
    Choose(hotkey, 1);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(hotkey);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Keyboard shortcut"));
    EXPECT_EQ(iface->text(QAccessible::Value), hotkey->itemText(1));
}

TEST_F(PreferencesAccessibleNames, ControlsWithoutALabelOfTheirOwnAreNamedByWhatTheySet)
{
    Settings::SetSectionOrder({ 1, 2 });
    Build();
    const auto nameOf = [this](const char *objectName) {
        QWidget *widget = Find(QString::fromLatin1(objectName));
        return widget ? QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(nameOf("general.holdSlider"), "Long right-click hold time (ms)");
    EXPECT_EQ(nameOf("appearance.themeBackground"), "Background tint");
    EXPECT_EQ(nameOf("appearance.themeAccent"), "Accent");
    EXPECT_EQ(nameOf("sections.row.Clipboard.expanded"), "Clipboard: Expanded");
    EXPECT_EQ(nameOf("sections.row.Snippets.expanded"), "Snippets: Expanded");
    EXPECT_EQ(nameOf("sections.row.Snippets.columns"), "Snippets: Columns");
    EXPECT_EQ(nameOf("snippets.table"), "Snippets");
    EXPECT_EQ(nameOf("snippets.name"), "Name");
    EXPECT_EQ(nameOf("snippets.text"), "Text (pasted on click)");
    EXPECT_EQ(nameOf("websites.url"), "URL");
    EXPECT_EQ(nameOf("timer.table"), "Countdown presets");
    // The visible texts stay as they were.
    EXPECT_EQ(Find<QAbstractButton>("sections.row.Clipboard.expanded")->text(), "Expanded");
    EXPECT_EQ(Find<QLabel>("general.mouseButtonLabel")->text(), "Extra mouse button");
}

TEST_F(PreferencesAccessibleNames, TheFieldsOfTheTabsQuestionsAreNamedByTheirQuestion)
{
    FakeDialogs dialogs;
    Build();
    QStringList names;
    dialogs.OnAlert = [&names](const DialogService::Alert &alert) {
        ASSERT_NE(alert.Accessory, nullptr);
        QList<QWidget *> controls { alert.Accessory };
        controls << alert.Accessory->findChildren<QWidget *>();
        for (QWidget *control : controls) {
            if (qobject_cast<QLineEdit *>(control) || qobject_cast<QComboBox *>(control))
                names << QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
        }
    };
    dialogs.Answer = DialogService::FirstButton + 1;
    Click(Find<QAbstractButton>("timer.add"));
    EXPECT_EQ(names, (QStringList { "Duration", "Duration unit" }));
}
