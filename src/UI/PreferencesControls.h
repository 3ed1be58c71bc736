#pragma once

#include "UI/TwoColumnTableSource.h"

#include <QComboBox>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class PreviewPopup;
class QCheckBox;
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
    // A small rounded button.
    static RoundedButton *MakeButton(QWidget *parent, const QString &title, int x, int y, int width, int height);

    // A table over `source` with the columns "a" (140 wide) and "b" (720 wide); the caller gives it its frame.
    static QTableView *MakeTable(QWidget *parent, TwoColumnTableSource *source, const QString &firstTitle,
                                 const QString &secondTitle);
    static void EnableDragReorder(QTableView *table, TwoColumnTableSource *source,
                                  std::function<void(int, int)> move);
    // The add button at (14, y) and "Remove Selected" at (158, y), each 140 × 24.
    static void AddListButtons(QWidget *container, const QString &addTitle, std::function<void()> onAdd,
                               std::function<void()> onRemove, int y);

    // Runs `store` with the option table's row the user chose in the pop-up (choices only, never selections
    // made by code). The table must outlive the pop-up (the option tables are static).
    template<typename Option, typename Store>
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
