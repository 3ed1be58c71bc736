/*
 * Creates the fixed-frame controls every preferences tab builds its page from; each factory
 * parents its widget to the given page, sets one of the window fonts and places it at a set frame.
 * Tables use a TwoColumnTableSource as their model. EnableDragReorder stores the row-move callback
 * on that source and turns on internal drag moves, and MakeListTable chains MakeTable, the frame
 * and reordering. The remaining helpers read a single-selection table's row, ask the dialog
 * service for one path, pick a path's display name, cut a text to a one-line cell preview, and
 * bump panel data before raising the theme-changed notice.
 */
#include "UI/Preferences/PreferencesControls.h"

#include "Services/PanelData.h"
#include "Services/ThemeService.h"
#include "UI/Widgets/PreviewPopup.h"
#include "UI/Widgets/RoundedButton.h"
#include "UI/Widgets/StaticLabel.h"
#include "UI/Widgets/WindowFonts.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>

namespace {

// Counted in UTF-16 units, since Preview compares it with QString::size(); a 61-unit line keeps 60
// units plus the ellipsis.
constexpr int PreviewLength = 60;

}

StaticLabel *PreferencesControls::SectionLabel(QWidget *parent, const QString &text, int y)
{
    auto *label = new StaticLabel(text, 20, y, 880, 16, parent);
    label->setFont(WindowFonts::Heading());
    return label;
}

StaticLabel *PreferencesControls::HintLabel(QWidget *parent, const QString &text, int y)
{
    auto *label = new StaticLabel(text, 20, y, 880, 14, parent);
    label->setFont(WindowFonts::Small());
    UseSecondaryColor(label);
    return label;
}

void PreferencesControls::UseSecondaryColor(QWidget *widget)
{
    QPalette palette = widget->palette();
    // Borrows the palette's placeholder colour as the text colour; the palette is copied from the
    // widget first, so every other role keeps its current value.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    widget->setPalette(palette);
}

QLineEdit *PreferencesControls::MakeTextField(QWidget *parent, const QString &objectName, const QString &placeholder,
                                              int x, int y, int width, int height)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setFont(WindowFonts::System());
    field->setPlaceholderText(placeholder);
    field->setGeometry(x, y, width, height);
    return field;
}

StaticLabel *PreferencesControls::FieldLabel(QWidget *parent, const QString &text, int x, int y, int width)
{
    auto *label = new StaticLabel(text, x, y, width, 14, parent);
    label->setFont(WindowFonts::Small());
    return label;
}

PreviewPopup *PreferencesControls::MakePopup(QWidget *parent, const QStringList &titles, int y)
{
    auto *popup = new PreviewPopup(parent);
    popup->setFont(WindowFonts::Small());
    popup->addItems(titles);
    // Only y varies, so every pop-up a tab makes lines up in one column at x = 170.
    popup->setGeometry(170, y, 130, 24);
    return popup;
}

QCheckBox *PreferencesControls::MakeCheckbox(QWidget *parent, const QString &objectName, const QString &title, int x,
                                             int y, int width, bool on)
{
    auto *box = new QCheckBox(title, parent);
    box->setObjectName(objectName);
    box->setFont(WindowFonts::Small());
    box->setGeometry(x, y, width, 20);
    box->setChecked(on);
    return box;
}

RoundedButton *PreferencesControls::MakeButton(QWidget *parent, const QString &title, int x, int y, int width,
                                               int height)
{
    auto *button = new RoundedButton(title, parent);
    button->setFont(WindowFonts::Small());
    button->setGeometry(x, y, width, height);
    return button;
}

QTableView *PreferencesControls::MakeTable(QWidget *parent, TwoColumnTableSource *source, const QString &firstTitle,
                                           const QString &secondTitle)
{
    auto *table = new QTableView(parent);
    source->SetHeaders(firstTitle, secondTitle);
    table->setModel(source);
    table->setFrameShape(QFrame::StyledPanel);
    table->setFont(WindowFonts::Small());
    table->horizontalHeader()->setFont(WindowFonts::Small());
    // The hidden vertical header still sets the rows: its fixed 20 px section size is each row's
    // height.
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(20);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The two widths add to 860; with the horizontal scroll bar off, text past a column's width is
    // elided on the right rather than scrolled to, and Interactive lets the user drag the column
    // edges.
    table->setColumnWidth(0, 140);
    table->setColumnWidth(1, 720);
    table->setAlternatingRowColors(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cells are shown, never edited in place (a double-click would otherwise edit).
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    table->setShowGrid(false);
    // The columns fill the width; only a long list scrolls.
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return table;
}

void PreferencesControls::EnableDragReorder(QTableView *table, TwoColumnTableSource *source,
                                            std::function<void(int, int)> move)
{
    // Assigning replaces any callback the source held before, so calling this twice on one source
    // keeps only the last.
    source->Move = std::move(move);
    table->setDragEnabled(true);
    table->setAcceptDrops(true);
    table->setDropIndicatorShown(true);
    // Internal moves only: a drag from another view or program is refused before the model sees it.
    table->setDragDropMode(QAbstractItemView::InternalMove);
    table->setDefaultDropAction(Qt::MoveAction);
}

QTableView *PreferencesControls::MakeListTable(QWidget *parent, const QString &objectName, TwoColumnTableSource *source,
                                               const QString &firstTitle, const QString &secondTitle,
                                               const QRect &frame, std::function<void(int, int)> move)
{
    QTableView *table = MakeTable(parent, source, firstTitle, secondTitle);
    table->setObjectName(objectName);
    table->setGeometry(frame);
    EnableDragReorder(table, source, std::move(move));
    return table;
}

std::optional<QString> PreferencesControls::ChooseOnePath(const DialogService::FileChoice &choice)
{
    const std::optional<QStringList> chosen = DialogService::Shared().ChoosePaths(choice);
    // Cancel, an empty list and an empty first path all give nullopt; when several paths come
    // back, only the first is kept.
    if (!chosen || chosen->isEmpty() || chosen->first().isEmpty())
        return std::nullopt;
    return chosen->first();
}

PreferencesControls::ListButtons PreferencesControls::AddListButtons(QWidget *container, const QString &addTitle,
                                                                     std::function<void()> onAdd,
                                                                     std::function<void()> onRemove, int y)
{
    RoundedButton *add = MakeButton(container, addTitle, 14, y, 140, 24);
    // The lambda owns the moved callback and checks it, so a tab may pass an empty std::function;
    // the button is the connection's context, so the slot goes away with the button.
    QObject::connect(add, &QPushButton::clicked, add, [onAdd = std::move(onAdd)] {
        if (onAdd)
            onAdd();
    });
    // 158 = 14 + 140 + 4, leaving a 4 px gap after the add button.
    RoundedButton *remove = MakeButton(container, QStringLiteral("Remove Selected"), 158, y, 140, 24);
    QObject::connect(remove, &QPushButton::clicked, remove, [onRemove = std::move(onRemove)] {
        if (onRemove)
            onRemove();
    });
    return { add, remove };
}

int PreferencesControls::SelectedRow(const QTableView *table)
{
    // Without a selection model, e.g. before a model is set, the table reads as having no
    // selection; under single selection the first selected row is the only one.
    const QModelIndexList rows = table->selectionModel() ? table->selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QString PreferencesControls::DisplayNameOfPath(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // QFileInfo("/x/").fileName() is empty, so such a path is listed whole instead of as a blank
    // name.
    return name.isEmpty() ? path : name;
}

void PreferencesControls::BumpAndNotify()
{
    // Data is bumped before the notice, so anything the notice sets off finds every section
    // already marked changed.
    PanelData::Bump();
    ThemeService::RaiseChanged();
}

QString PreferencesControls::Preview(const QString &text)
{
    QString line = text;
    // CRs go before LFs become spaces, so "a\r\nb" turns into "a b" with one space, not two.
    line.remove(QLatin1Char('\r'));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (line.size() <= PreviewLength)
        return line;
    qsizetype cut = PreviewLength;
    // If index 59 holds a high surrogate, keeping 60 units would split its pair; e.g. an emoji at
    // indices 59–60 of a 70-unit line leaves 59 units plus "…".
    if (line.at(cut - 1).isHighSurrogate())
        --cut;
    return line.left(cut) + QStringLiteral("…");
}
