#pragma once

#include "UI/Palette/PaletteCommand.h"

#include <QDialog>
#include <QList>

#include <optional>

class PaletteSource;
class QLineEdit;
class QTableView;

// The "Actions" window: a search field above the list of commands, narrowed and ranked as the user types. It runs
// as the application's modal window and hands the chosen command back; it never runs one itself. One palette per
// opening; its caller owns it.
class CommandPalette : public QDialog
{
    Q_OBJECT
public:
    using Command = PaletteCommand;

    explicit CommandPalette(QList<Command> commands, QWidget *parent = nullptr);
    ~CommandPalette() override;

    // Shows the palette modally and answers the chosen command, or none when it was cancelled or closed. The
    // window's size is stored either way.
    std::optional<Command> Run();

    // Ends the palette with the selected row; nothing without a valid selection.
    void Choose();
    void MoveSelection(int step);
    void Refilter();

    QLineEdit *SearchField() const { return m_field; }
    QTableView *Table() const { return m_table; }
    PaletteSource *Source() const { return m_source; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SelectRow(int row);

    PaletteSource *m_source;
    QLineEdit *m_field;
    QTableView *m_table;
    std::optional<Command> m_chosen;
};
