#pragma once

#include "Services/Settings.h"

#include <QList>
#include <QString>
#include <QStringList>

// The fixed choices of the preferences window's pop-ups: a pop-up lists the titles in this order and stores
// the chosen row's value. Built once, read-only, GUI thread.
class PreferencesOptions
{
public:
    struct IntOption
    {
        QString Title;
        int Value;
    };
    struct BoolOption
    {
        QString Title;
        bool Value;
    };
    struct FontOption
    {
        QString Title;
        // Empty: the system font.
        QString FontName;
        float Size;
    };
    struct HotkeyOption
    {
        QString Title;
        Settings::Hotkey Value;
    };

    // The drag type of the preferences tables' rows: the dragged row's index in decimal.
    static inline const QString RowDragType = QStringLiteral("com.morsquel.tavrenk.row");

    static const QList<int> &ClipboardSizeOptions();
    static const QList<IntOption> &CursorAnchorOptions();
    static const QList<IntOption> &ColumnOptions();
    static const QList<IntOption> &OpacityOptions();
    static const QList<BoolOption> &RailOrientationOptions();
    static const QList<IntOption> &RailIconSizeOptions();
    static const QList<FontOption> &FontOptions();
    static const QList<IntOption> &MouseButtonOptions();
    static const QList<HotkeyOption> &HotkeyOptions();
    static const QList<IntOption> &SoundDurationOptions();
    // Values are PanelSectionKind numbers; Files stands before Timer here, unlike the default stored order.
    static const QList<IntOption> &SectionOptions();

    template <typename Option>
    static QStringList TitlesOf(const QList<Option> &options)
    {
        QStringList titles;
        for (const Option &option : options)
            titles << option.Title;
        return titles;
    }

    // The first row whose value equals `value`, else 0: a stored value no row carries shows the first row.
    template <typename Option, typename Value>
    static int IndexOfValue(const QList<Option> &options, const Value &value)
    {
        for (int i = 0; i < options.size(); ++i) {
            if (options[i].Value == value)
                return i;
        }
        return 0;
    }
};
