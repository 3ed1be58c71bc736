/*
 * Builds the Actions dialog: a search field over a two-column table of titles and shortcuts,
 * backed by a PaletteSource. The field keeps the keyboard focus, and its event filter turns Up,
 * Down, Return, Enter and Escape into MoveSelection, Choose and reject. Every text change runs
 * Refilter, which re-ranks the source and selects its first row. Run sizes and centres the window,
 * blocks in exec, saves the size, and answers m_chosen only when Choose ended the loop with
 * done(1).
 */
#include "UI/Palette/CommandPalette.h"

#include "Services/Settings.h"
#include "UI/Palette/PaletteRanking.h"
#include "UI/Palette/PaletteSource.h"
#include "UI/Widgets/ShortcutCell.h"
#include "UI/Widgets/WindowFonts.h"
#include "platform/WindowFocus.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int Margin = 16;
constexpr int FieldHeight = 24;
constexpr int RowHeight = 22;
constexpr int ShortcutWidth = 76;

}

CommandPalette::CommandPalette(QList<Command> commands, QWidget *parent)
    : QDialog(parent)
    , m_source(new PaletteSource(std::move(commands), this))
    , m_field(new QLineEdit(this))
    , m_table(new QTableView(this))
{
    setWindowTitle(QStringLiteral("Actions"));
    // CustomizeWindowHint with only the title and close hints leaves the window without minimize
    // and maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    // Window-modal without a parent window blocks no other window of ours: the tray icon and its menu stay usable
    // while the palette's loop runs, and "Actions" there closes it again.
    setWindowModality(Qt::WindowModal);
    setSizeGripEnabled(false);
    setFont(WindowFonts::System());
    const Settings::Definition &widthRow = Settings::Find(Settings::Key::PaletteWidth);
    const Settings::Definition &heightRow = Settings::Find(Settings::Key::PaletteHeight);
    // The size range comes from the settings definitions, and resize below stays inside it, so a
    // stored size that is out of range opens clamped.
    setMinimumSize(static_cast<int>(widthRow.Minimum), static_cast<int>(heightRow.Minimum));
    setMaximumSize(static_cast<int>(widthRow.Maximum), static_cast<int>(heightRow.Maximum));
    resize(static_cast<int>(std::lround(Settings::PaletteWidth())),
           static_cast<int>(std::lround(Settings::PaletteHeight())));

    m_field->setPlaceholderText(QStringLiteral("Type an action…"));
    m_field->setFixedHeight(FieldHeight);
    m_field->setFont(WindowFonts::System());
    // Lets eventFilter see the field's keys before the line edit does.
    m_field->installEventFilter(this);

    m_table->setModel(m_source);
    m_table->setFont(WindowFonts::System());
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(RowHeight);
    m_table->verticalHeader()->setMinimumSectionSize(RowHeight);
    m_table->setShowGrid(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setWordWrap(false);
    // The table never takes the focus, so clicking in it leaves typing in the field.
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    m_table->horizontalHeader()->resizeSection(1, ShortcutWidth);
    m_table->setItemDelegateForColumn(1, new ShortcutCell(m_table));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Margin, Margin, Margin, Margin);
    layout->setSpacing(8);
    layout->addWidget(m_field);
    layout->addWidget(m_table, 1);

    connect(m_field, &QLineEdit::textChanged, this, &CommandPalette::Refilter);
    // Choose reads the selection, so the clicked row is selected before Choose runs.
    connect(m_table, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!index.isValid())
            return;
        SelectRow(index.row());
        Choose();
    });
}

CommandPalette::~CommandPalette() = default;

std::optional<CommandPalette::Command> CommandPalette::Run()
{
    m_chosen.reset();
    Refilter();
    // Deferred to the event loop, after the window is shown; the timer is tied to the field, so it
    // is dropped if the field is gone.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); });

    // Uses the screen under the pointer, else the primary screen; with neither, the window keeps
    // its position.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = frameGeometry();
        // frameGeometry includes the title bar, so the whole window is centred in the screen's
        // usable area.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    // The hot key comes in on another X connection, so Qt's own activation request may carry a stale time that a
    // window manager with focus-stealing prevention refuses; ask again as a pager would, with the current time.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            WindowFocus::ActivateOwnWindow(windowHandle());
    });
    show();
    raise();
    activateWindow();
    // Blocks in a nested event loop. Choose ends it with 1, while Escape, reject and the close
    // button give QDialog::Rejected (0).
    const int code = exec();

    Settings::SetPaletteWidth(static_cast<float>(width()));
    Settings::SetPaletteHeight(static_cast<float>(height()));
    hide();
    // Only done(1) from Choose answers a command.
    if (code != 1)
        return std::nullopt;
    return m_chosen;
}

void CommandPalette::Choose()
{
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    if (selected.size() != 1)
        return;
    const int row = selected.first().row();
    // A row outside the source's current count is ignored rather than passed to At.
    if (row < 0 || row >= m_source->Count())
        return;
    m_chosen = m_source->At(row);
    done(1);
}

void CommandPalette::MoveSelection(int step)
{
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    // With no selection this is none, and NextSelection then starts at the first or last row.
    const std::optional<int> current = selected.isEmpty() ? std::nullopt : std::optional<int>(selected.first().row());
    // Example: with 5 rows and the last one selected, +1 keeps row 4, because the selection stops
    // at the ends and never wraps.
    if (const auto next = PaletteRanking::NextSelection(current, m_source->Count(), step))
        SelectRow(*next);
}

void CommandPalette::Refilter()
{
    m_source->Refilter(m_field->text());
    // With no matches nothing is selected here, and Choose's count check makes Enter do nothing.
    if (m_source->Count() > 0)
        SelectRow(0);
}

void CommandPalette::SelectRow(int row)
{
    const QModelIndex index = m_source->index(row, 0);
    m_table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_table->scrollTo(index);
}

bool CommandPalette::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        // Handled keys return true, so the line edit never processes them; Escape rejects, so exec
        // answers 0.
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Down: MoveSelection(+1); return true;
        case Qt::Key_Up: MoveSelection(-1); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: Choose(); return true;
        case Qt::Key_Escape: reject(); return true;
        default: break;
        }
    }
    // The dialog's own default-button and Escape handling must not see these either.
    if (watched == m_field && event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Up
            || key == Qt::Key_Down) {
            // Accepting the override claims the key for the field, so it arrives as the KeyPress
            // handled above.
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
