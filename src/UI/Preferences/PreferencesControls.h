#pragma once

#include "UI/Preferences/TwoColumnTableSource.h"
#include "platform/DialogService.h"

#include <QComboBox>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>

class PreviewPopup;
class QCheckBox;
class QLineEdit;
class QTableView;
class QWidget;
class RoundedButton;
class StaticLabel;

// The small control factories every preferences tab builds with. Frames are (x, y, width, height) inside the
// tab's page.
class PreferencesControls
{
public:
    // A heading at (20, y), 880 × 16.
    static StaticLabel *SectionLabel(QWidget *parent, const QString &text, int y);
    // A secondary-coloured small note at (20, y), 880 × 14.
    static StaticLabel *HintLabel(QWidget *parent, const QString &text, int y);
    // A small label at (x, y), width × 14.
    static StaticLabel *FieldLabel(QWidget *parent, const QString &text, int x, int y, int width);
    // A small pop-up at (170, y), 130 × 24, with nothing explicitly selected.
    static PreviewPopup *MakePopup(QWidget *parent, const QStringList &titles, int y);
    // A small check box of the given frame width (20 high).
    static QCheckBox *MakeCheckbox(QWidget *parent, const QString &objectName, const QString &title, int x, int y,
                                   int width, bool on);
    // A text field in the windows' 13 px text.
    static QLineEdit *MakeTextField(QWidget *parent, const QString &objectName, const QString &placeholder, int x,
                                    int y, int width, int height);
    // Text in the secondary label colour.
    static void UseSecondaryColor(QWidget *widget);
    // A small rounded button.
    static RoundedButton *MakeButton(QWidget *parent, const QString &title, int x, int y, int width, int height);

    // A table over `source` with the columns "a" (140 wide) and "b" (720 wide); the caller gives it its frame.
    static QTableView *MakeTable(QWidget *parent, TwoColumnTableSource *source, const QString &firstTitle,
                                 const QString &secondTitle);
    static void EnableDragReorder(QTableView *table, TwoColumnTableSource *source, std::function<void(int, int)> move);
    // A list's table at its frame, its rows dragged to a new place by `move`.
    static QTableView *MakeListTable(QWidget *parent, const QString &objectName, TwoColumnTableSource *source,
                                     const QString &firstTitle, const QString &secondTitle, const QRect &frame,
                                     std::function<void(int, int)> move);
    struct ListButtons
    {
        RoundedButton *Add = nullptr;
        RoundedButton *Remove = nullptr;
    };
    // The add button at (14, y) and "Remove Selected" at (158, y), each 140 × 24.
    static ListButtons AddListButtons(QWidget *container, const QString &addTitle, std::function<void()> onAdd,
                                      std::function<void()> onRemove, int y);
    // The selected row of a single-selection table, or -1.
    static int SelectedRow(const QTableView *table);
    // Takes the entry at `from` out and puts it at `to` (its index afterwards); false, changing nothing, when
    // either is not an index of the list.
    template <typename List>
    static bool MoveEntry(List &list, int from, int to)
    {
        const int count = static_cast<int>(list.size());
        if (from < 0 || from >= count || to < 0 || to >= count)
            return false;
        const auto first = list.begin();
        if (from < to)
            std::rotate(first + from, first + from + 1, first + to + 1);
        else
            std::rotate(first + to, first + from, first + from + 1);
        return true;
    }
    // Removes the entry at `row`; false, changing nothing, when it is not an index of the list.
    template <typename List>
    static bool RemoveEntry(List &list, int row)
    {
        if (row < 0 || row >= static_cast<int>(list.size()))
            return false;
        list.erase(list.begin() + row);
        return true;
    }
    // One existing file or a path to save to, through the dialog service; none when cancelled.
    static std::optional<QString> ChooseOnePath(const DialogService::FileChoice &choice);

    // The name a path is listed under: its last component, or the whole path when that is empty ("/", "/x/").
    static QString DisplayNameOfPath(const QString &path);

    // Runs `store` with the option table's row the user chose in the pop-up (choices only, never selections
    // made by code). The table must outlive the pop-up (the option tables are static).
    template <typename Option, typename Store>
    static void OnChoice(QComboBox *popup, const QList<Option> &options, Store store)
    {
        QObject::connect(popup, &QComboBox::activated, popup, [&options, store](int index) {
            if (index >= 0 && index < options.size())
                store(options[index]);
        });
    }

    // A change the panel must show: every section is marked changed, then the theme-changed notice (which
    // shows the panel beside the window).
    static void BumpAndNotify();

    // One line of a text for a table cell: CRs dropped, LFs as spaces, cut after 60 UTF-16 units with "…"
    // (never inside a surrogate pair).
    static QString Preview(const QString &text);
};
