/*
 * Checks that every visible, named control on each preferences tab sits at its designed frame,
 * stays inside its parent, overlaps no sibling, and fits its text in the window font. The expected
 * frame comes from three sources tried in order: section-row parts by name suffix, then the
 * learn-more note and link measured from their fonts, then the fixed Frames table. A named control
 * found in none of them fails. CheckTree recurses through containers, though not into scroll areas
 * or line edits, and counts each control it checks so the tests can require a total. A second test
 * applies the same checks to the accessory views of the timer-add and file-rename alerts.
 */
#include "PrefsFixture.h"

#include "FakeDesktop.h"

#include "Services/FileStore.h"
#include "Services/Settings.h"
#include "UI/Preferences/PreferencesWindowController.h"
#include "UI/Widgets/LinkButton.h"
#include "UI/Widgets/RoundedButton.h"
#include "UI/Widgets/WindowFonts.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include <map>

namespace {

// Every control's frame inside its parent, as the window's design gives it (General with the trigger note).
const std::map<QString, QRect> &Frames()
{
    // Built once on first use. Keys are object names, and each rect is x, y, width, height in the
    // parent's coordinates. The General entries match the layout with the trigger note, as
    // Build(false) gives, which puts the launch heading at 200 and reminders at 428.
    static const std::map<QString, QRect> frames {
        // General.
        { "general.heading.show", { 20, 16, 880, 16 } },
        { "general.longRightClick", { 20, 42, 150, 20 } },
        { "general.holdSlider", { 170, 40, 160, 24 } },
        { "general.holdLabel", { 340, 44, 60, 14 } },
        { "general.mouseButtonLabel", { 20, 76, 150, 14 } },
        { "general.mouseButton", { 170, 72, 130, 24 } },
        { "general.hotkeyLabel", { 20, 108, 150, 14 } },
        { "general.hotkey", { 170, 104, 130, 24 } },
        { "general.accessibilityNote", { 20, 140, 880, 14 } },
        { "general.accessibilityButton", { 14, 158, 230, 24 } },
        { "general.heading.launch", { 20, 200, 880, 16 } },
        { "general.cursorAnchorLabel", { 20, 228, 150, 14 } },
        { "general.cursorAnchor", { 170, 224, 130, 24 } },
        { "general.hotkeyAtCursor", { 20, 256, 400, 20 } },
        { "general.hotkeyShowsActions", { 20, 282, 400, 20 } },
        { "general.animate", { 20, 308, 280, 20 } },
        { "general.heading.startup", { 20, 344, 880, 16 } },
        { "general.loginItem", { 20, 366, 280, 20 } },
        { "general.heading.updates", { 20, 406, 880, 16 } },
        { "general.updateReminders", { 20, 428, 260, 20 } },
        // Appearance.
        { "appearance.themeLabel", { 20, 20, 150, 14 } },
        { "appearance.theme", { 170, 16, 130, 24 } },
        { "appearance.customColorsLabel", { 20, 56, 150, 14 } },
        { "appearance.themeBackground", { 170, 48, 44, 26 } },
        { "appearance.themeAccent", { 222, 48, 44, 26 } },
        { "appearance.dark", { 278, 52, 70, 20 } },
        { "appearance.opacityLabel", { 20, 90, 150, 14 } },
        { "appearance.opacity", { 170, 86, 130, 24 } },
        { "appearance.fontLabel", { 20, 122, 150, 14 } },
        { "appearance.font", { 170, 118, 130, 24 } },
        { "appearance.chooseFont", { 308, 118, 90, 24 } },
        { "appearance.digitHints", { 170, 152, 280, 20 } },
        { "appearance.columnsLabel", { 20, 180, 150, 14 } },
        { "appearance.columns", { 170, 176, 130, 24 } },
        { "appearance.heading.rail", { 20, 216, 880, 16 } },
        { "appearance.showRail", { 20, 242, 280, 20 } },
        { "appearance.iconSizeLabel", { 20, 274, 150, 14 } },
        { "appearance.iconSize", { 170, 270, 130, 24 } },
        { "appearance.orientationLabel", { 20, 306, 150, 14 } },
        { "appearance.orientation", { 170, 302, 130, 24 } },
        { "appearance.railStyleLabel", { 20, 338, 150, 14 } },
        { "appearance.railStyle", { 170, 334, 130, 24 } },
        { "appearance.railImageLabel", { 20, 370, 150, 14 } },
        { "appearance.railImage", { 170, 366, 130, 24 } },
        { "appearance.gradientLabel", { 20, 406, 150, 14 } },
        { "appearance.gradientStart", { 170, 398, 44, 26 } },
        { "appearance.gradientEnd", { 222, 398, 44, 26 } },
        { "appearance.flipGradient", { 170, 434, 220, 20 } },
        // Sections.
        { "sections.heading", { 20, 16, 880, 16 } },
        { "sections.hint", { 20, 38, 880, 14 } },
        { "sections.rows", { 20, 62, 880, 214 } },
        { "sections.rowMajor", { 20, 288, 340, 20 } },
        { "sections.subRowMajor", { 20, 314, 340, 20 } },
        { "sections.subColumnsLabel", { 20, 348, 160, 14 } },
        { "sections.subColumns", { 190, 344, 130, 25 } },
        { "sections.applyAll", { 330, 344, 170, 26 } },
        // Clipboard.
        { "clipboard.heading", { 20, 16, 880, 16 } },
        { "clipboard.sizeLabel", { 20, 46, 150, 14 } },
        { "clipboard.size", { 170, 42, 130, 24 } },
        { "clipboard.hint", { 20, 74, 880, 14 } },
        // Snippets.
        { "snippets.table", { 20, 16, 880, 150 } },
        { "snippets.nameLabel", { 20, 180, 140, 14 } },
        { "snippets.name", { 20, 196, 180, 22 } },
        { "snippets.textLabel", { 20, 226, 240, 14 } },
        { "snippets.text", { 20, 242, 880, 100 } },
        { "snippets.add", { 14, 352, 140, 24 } },
        { "snippets.remove", { 158, 352, 140, 24 } },
        { "snippets.hint", { 20, 384, 880, 14 } },
        // Websites.
        { "websites.table", { 20, 16, 880, 200 } },
        { "websites.nameLabel", { 20, 230, 140, 14 } },
        { "websites.name", { 20, 246, 150, 22 } },
        { "websites.urlLabel", { 182, 230, 200, 14 } },
        { "websites.url", { 182, 246, 718, 22 } },
        { "websites.add", { 14, 282, 140, 24 } },
        { "websites.remove", { 158, 282, 140, 24 } },
        { "websites.hint", { 20, 314, 880, 14 } },
        // Folders and Apps.
        { "folders.table", { 20, 16, 880, 260 } },
        { "folders.add", { 14, 290, 140, 24 } },
        { "folders.remove", { 158, 290, 140, 24 } },
        { "folders.showTrash", { 20, 324, 280, 20 } },
        { "folders.openInDunmarrow", { 20, 348, 300, 20 } },
        { "folders.trashHint", { 20, 372, 880, 14 } },
        { "folders.dunmarrowHint", { 20, 392, 880, 14 } },
        { "apps.table", { 20, 16, 880, 260 } },
        { "apps.add", { 14, 290, 140, 24 } },
        { "apps.remove", { 158, 290, 140, 24 } },
        // Files.
        { "files.table", { 20, 16, 880, 260 } },
        { "files.add", { 14, 290, 140, 24 } },
        { "files.remove", { 158, 290, 140, 24 } },
        { "files.rename", { 306, 290, 110, 24 } },
        // Timer.
        { "timer.heading.presets", { 20, 16, 880, 16 } },
        { "timer.table", { 20, 40, 880, 180 } },
        { "timer.add", { 14, 226, 140, 24 } },
        { "timer.remove", { 158, 226, 140, 24 } },
        { "timer.heading.finished", { 20, 270, 880, 16 } },
        { "timer.soundLabel", { 20, 298, 150, 14 } },
        { "timer.soundName", { 420, 298, 180, 14 } },
        { "timer.durationLabel", { 20, 328, 150, 14 } },
        { "timer.duration", { 170, 324, 130, 24 } },
        { "timer.chooseSound", { 170, 294, 115, 24 } },
        { "timer.useNotification", { 290, 294, 125, 24 } },
        { "timer.heading.tray", { 20, 366, 880, 16 } },
        { "timer.showInTray", { 20, 388, 300, 20 } },
        // Backup.
        { "backup.heading.export", { 20, 16, 880, 16 } },
        { "backup.exportHint", { 20, 38, 880, 14 } },
        { "backup.historyHint", { 20, 56, 880, 14 } },
        { "backup.export", { 20, 80, 160, 26 } },
        { "backup.heading.import", { 20, 136, 880, 16 } },
        { "backup.importHint", { 20, 158, 880, 14 } },
        { "backup.import", { 20, 182, 160, 26 } },
        // The accessory views of the alerts.
        { "alert.duration", { 0, 1, 120, 24 } },
        { "alert.unit", { 126, 0, 100, 25 } },
        { "alert.name", { 0, 0, 240, 24 } },
    };
    return frames;
}

// The frame of a section row's part, for rows named "sections.row.<Title>[.part]".
std::optional<QRect> SectionRowFrame(const QWidget *widget)
{
    const QString name = widget->objectName();
    // Names outside the section rows fall through to the next source.
    if (!name.startsWith(QLatin1String("sections.row.")))
        return std::nullopt;
    // The part suffixes are checked before the plain row, so a part never gets the row's frame.
    if (name.endsWith(QLatin1String(".toggle")))
        return QRect(0, 2, 160, 20);
    if (name.endsWith(QLatin1String(".expanded")))
        return QRect(180, 2, 140, 20);
    if (name.endsWith(QLatin1String(".columns")))
        return QRect(340, 1, 110, 24);
    if (name.endsWith(QLatin1String(".handle")))
        return QRect(852, 3, 24, 16);
    // A whole row is 880 × 30 at x 0, but its y is taken from the widget itself, so only the x,
    // width and height of a row are checked; the sibling overlap test still keeps rows apart.
    return QRect(0, widget->y(), 880, 30);
}

// The learn-more note is as wide as its text at (20, 412); the link follows it one space later, as wide as its
// own text.
std::optional<QRect> FittedFrame(const QWidget *widget)
{
    // Each widget is measured in its own font, since the note and the link may use different
    // fonts.
    const QFontMetrics metrics(widget->font());
    const QString name = widget->objectName();
    if (name == QLatin1String("folders.learnMore")) {
        const auto *label = qobject_cast<const QLabel *>(widget);
        // The note is exactly as wide as its text and 14 high, anchored at (20, 412).
        return QRect(20, 412, metrics.horizontalAdvance(label->text()), 14);
    }
    if (name == QLatin1String("folders.dunmarrowLink")) {
        const auto *note = widget->parentWidget()->findChild<QLabel *>(QStringLiteral("folders.learnMore"));
        const QFontMetrics noteMetrics(note->font());
        // The link starts one space past the note's end, using the note's font. For example, a
        // note 300 px wide with a 4 px space puts the link at x = 20 + 300 + 4 = 324.
        const int x
            = 20 + noteMetrics.horizontalAdvance(note->text()) + noteMetrics.horizontalAdvance(QLatin1Char(' '));
        const auto *link = qobject_cast<const QAbstractButton *>(widget);
        // Width and height both come from the link's own font, so its height follows the font
        // rather than a fixed 14.
        return QRect(x, 412, metrics.horizontalAdvance(link->text()), metrics.height());
    }
    return std::nullopt;
}

// Texts that elide by design: the sound's file name and table cells.
bool Elides(const QWidget *widget) { return widget->objectName() == QLatin1String("timer.soundName"); }

class PreferencesLayout : public PrefsFixture
{
protected:
    // The text's room inside the control and the texts it must show.
    void CheckTextFits(QWidget *widget)
    {
        const QString name = widget->objectName();
        QStyle *style = widget->style();
        const QFontMetrics metrics(widget->font());
        // The casts are tried in order and the first match wins, so each widget is checked by one
        // branch only.
        if (auto *box = qobject_cast<QCheckBox *>(widget)) {
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            // The room for a checkbox's text is the style's contents area, which lies past the
            // indicator box.
            const QRect room = style->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            EXPECT_LE(metrics.horizontalAdvance(box->text()), room.width()) << name.toStdString();
            EXPECT_LE(metrics.height(), box->height()) << name.toStdString();
        } else if (auto *popup = qobject_cast<QComboBox *>(widget)) {
            QStyleOptionComboBox option;
            option.initFrom(popup);
            // The field is measured as non-editable, matching how these popups show their items.
            option.editable = false;
            const QRect room = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, popup);
            // Every item must fit, not only the current one, since any of them can be chosen.
            for (int i = 0; i < popup->count(); ++i) {
                const QString text = popup->itemText(i);
                // The font item naming a custom font is meant to be elided.
                if (text.startsWith(QLatin1String("Custom: ")))
                    continue;
                EXPECT_LE(metrics.horizontalAdvance(text), room.width())
                    << name.toStdString() << ": " << text.toStdString();
            }
            EXPECT_LE(metrics.height(), popup->height()) << name.toStdString();
        } else if (auto *button = qobject_cast<RoundedButton *>(widget)) {
            // The button's margin is taken off the bevel width. For example, a 140 px bevel with a
            // 6 px margin leaves 134 px for the text.
            const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
            EXPECT_LE(metrics.horizontalAdvance(button->text()), button->BevelRect().width() - margin)
                << name.toStdString();
            EXPECT_LE(metrics.height(), button->height()) << name.toStdString();
        } else if (auto *field = qobject_cast<QLineEdit *>(widget)) {
            // The frame width is taken off both sides and 4 px more. For example, a 180 px field
            // with a 1 px frame leaves 180 − 2 − 4 = 174 px for the placeholder.
            const int room = field->width() - 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field) - 4;
            EXPECT_LE(metrics.horizontalAdvance(field->placeholderText()), room) << name.toStdString();
            EXPECT_LE(metrics.height(), field->height()) << name.toStdString();
            // Text fields must render at a 13 px font.
            EXPECT_EQ(QFontInfo(field->font()).pixelSize(), 13) << name.toStdString();
        } else if (auto *link = qobject_cast<LinkButton *>(widget)) {
            EXPECT_LE(metrics.horizontalAdvance(link->text()), link->width()) << name.toStdString();
            EXPECT_LE(metrics.height(), link->height()) << name.toStdString();
        } else if (auto *label = qobject_cast<QLabel *>(widget)) {
            EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width()) << name.toStdString();
            EXPECT_LE(metrics.height(), label->height()) << name.toStdString();
            // Labels must be plain text, so their text is shown as written and never parsed as
            // markup.
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << name.toStdString();
        }
    }

    void CheckTree(QWidget *parent, const QRect &bounds)
    {
        QList<QWidget *> children;
        // Only direct children are collected here; deeper levels are handled by the recursive
        // call.
        for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // Hidden and unnamed children are skipped, such as a note absent in the trusted layout
            // or a widget's own unnamed internals.
            if (!child->isHidden() && !child->objectName().isEmpty())
                children << child;
        }
        for (QWidget *child : children) {
            const QString name = child->objectName();
            SCOPED_TRACE(name.toStdString());
            // The three sources are tried in order, so a name that matches an earlier source never
            // reaches the Frames table.
            std::optional<QRect> expected = SectionRowFrame(child);
            if (!expected)
                expected = FittedFrame(child);
            if (!expected) {
                const auto it = Frames().find(name);
                if (it != Frames().end())
                    expected = it->second;
            }
            if (!expected) {
                ADD_FAILURE() << "no frame for " << name.toStdString();
                continue;
            }
            EXPECT_EQ(child->geometry(), *expected);
            // The child's frame must lie within the parent's own rect, which is given in the
            // parent's coordinates.
            EXPECT_TRUE(bounds.contains(child->geometry())) << "outside its parent";
            if (!Elides(child))
                CheckTextFits(child);
            // Counted even when its frame or text check fails, so the totals measure coverage and
            // not success.
            ++checked;
            // Tables and text views are filled by their own contents.
            if (!qobject_cast<QAbstractScrollArea *>(child) && !qobject_cast<QLineEdit *>(child))
                CheckTree(child, child->rect());
        }
        // Every pair of checked siblings is compared. Frames that only touch do not intersect, and
        // the table leaves small gaps anyway, as with snippets.add ending at x 153 and
        // snippets.remove starting at 158.
        for (int i = 0; i < children.size(); ++i) {
            for (int j = i + 1; j < children.size(); ++j) {
                EXPECT_FALSE(children[i]->geometry().intersects(children[j]->geometry()))
                    << children[i]->objectName().toStdString() << " overlaps "
                    << children[j]->objectName().toStdString();
            }
        }
    }

    int checked = 0;
};

}

TEST_F(PreferencesLayout, EveryControlSitsAtItsFrameAndItsTextFits)
{
    // Fails early with the package to install when the window font face is missing, since every
    // text measurement depends on it.
    ASSERT_TRUE(WindowFonts::FaceAvailable()) << "install " << WindowFonts::FacePackage.toStdString();
    // A font outside the options, so that the extra item exists and is exempt.
    Settings::SetPanelFontName(QStringLiteral("DejaVuSerif"));
    // Built with the trigger note, the same layout the Frames table describes.
    Settings::SetPanelFontSize(15);
    Build(false);
    EXPECT_EQ(QFontInfo(WindowFonts::Small()).family(), WindowFonts::Face);
    for (int i = 0; i < prefs->TabView->count(); ++i) {
        // Each tab is made current before it is checked, so its page is laid out at its real size.
        prefs->TabView->setCurrentIndex(i);
        QWidget *page = prefs->TabView->widget(i);
        SCOPED_TRACE(prefs->TabView->tabText(i).toStdString());
        // Every page must be at least 901 × 455, so the frames in the table have room.
        EXPECT_GE(page->width(), 901);
        EXPECT_GE(page->height(), 455);
        CheckTree(page, page->rect());
    }
    // At least 147 controls must be checked across all tabs.
    EXPECT_GE(checked, 147);
    QTabBar *bar = prefs->TabView->tabBar();
    // The last tab must end within the tab bar, and the bar within the tab view.
    EXPECT_LE(bar->tabRect(bar->count() - 1).right(), bar->width());
    EXPECT_LE(bar->geometry().right(), prefs->TabView->width());
    for (int i = 0; i < bar->count(); ++i)
        EXPECT_EQ(QFontInfo(bar->font()).pixelSize(), 13);
}

TEST_F(PreferencesLayout, TheAlertsAccessoriesSitAtTheirFramesAndTheTimerHeaderIs34High)
{
    ASSERT_TRUE(WindowFonts::FaceAvailable()) << "install " << WindowFonts::FacePackage.toStdString();
    auto list = FileStore::Load();
    // Adds one file entry so the files table has a row to select for renaming.
    list->push_back(std::make_shared<FileEntry>(
        FileEntry { QStringLiteral("notes.txt"), QStringLiteral("/srv/notes.txt"), {}, false }));
    FileStore::Save(list);
    Build();
    FakeDialogs dialogs;
    // Every alert is answered with the button after the first.
    dialogs.Answer = DialogService::FirstButton + 1;
    QList<QWidget *> accessories;
    // Runs once per alert shown; a null accessory stops the handler at once.
    dialogs.OnAlert = [&](const DialogService::Alert &alert) {
        ASSERT_NE(alert.Accessory, nullptr);
        accessories << alert.Accessory;
        // For renaming, the accessory is the text field itself, with no container around it.
        if (auto *field = qobject_cast<QLineEdit *>(alert.Accessory)) {
            // The rename field is the accessory itself.
            EXPECT_EQ(field->objectName(), "alert.name");
            EXPECT_EQ(field->geometry(), QRect(0, 0, 240, 24));
            return;
        }
        EXPECT_EQ(alert.Accessory->geometry(), QRect(0, 0, 230, 26));
        // The timer alert's accessory is a 230 × 26 container whose named children are then
        // checked like a tab's controls.
        CheckTree(alert.Accessory, alert.Accessory->rect());
    };
    Click(Find<QAbstractButton>("timer.add"));
    auto *files = Find<QTableView>("files.table");
    files->selectRow(0);
    Click(Find<QAbstractButton>("files.rename"));
    EXPECT_EQ(accessories.size(), 2);
    // Only the timer accessory's two children go through CheckTree, since the rename field returns
    // early, so exactly 2 are counted.
    EXPECT_EQ(checked, 2);
    // The timer table's header must be 34 px high.
    EXPECT_EQ(Find<QTableView>("timer.table")->horizontalHeader()->height(), 34);
}
