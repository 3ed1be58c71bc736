/*
 * Holds the fixed tables behind the preferences pop-ups. Each accessor builds its list on first
 * call, as a function-local static that C++ initialises once, and returns a const reference to it.
 * A caller fills a pop-up with TitlesOf and finds the row for a stored value with IndexOfValue.
 * Row order is display order, and IndexOfValue falls back to row 0 for an unknown value, so the
 * first entry of each list is also the default that is shown.
 */
#include "UI/Preferences/PreferencesOptions.h"

#include "Services/PanelSectionKind.h"

namespace {

// Turns an enum kind into a plain int so that SectionOptions can keep its kinds in IntOption rows.
int KindValue(PanelSectionKind kind) { return static_cast<int>(kind); }

}

const QList<int> &PreferencesOptions::ClipboardSizeOptions()
{
    // Plain ints without titles, so this list cannot go to TitlesOf or IndexOfValue, which read
    // Title and Value.
    static const QList<int> options { 10, 25, 50, 100, 200 };
    return options;
}

const QList<PreferencesOptions::IntOption> &PreferencesOptions::CursorAnchorOptions()
{
    // The value stored is the number here, not the row, so reordering these rows changes only the
    // display order.
    static const QList<IntOption> options {
        { QStringLiteral("First favorite icon"), 0 },
        { QStringLiteral("Panel center"), 1 },
        { QStringLiteral("First section"), 2 },
        { QStringLiteral("Top section center"), 3 },
    };
    return options;
}

const QList<PreferencesOptions::IntOption> &PreferencesOptions::ColumnOptions()
{
    // Each value equals the count its title names.
    static const QList<IntOption> options {
        { QStringLiteral("One"), 1 },
        { QStringLiteral("Two"), 2 },
        { QStringLiteral("Three"), 3 },
    };
    return options;
}

const QList<PreferencesOptions::IntOption> &PreferencesOptions::OpacityOptions()
{
    // Stronger rows carry smaller values; a stored 85, which no row has, makes IndexOfValue show
    // row 0, "None".
    static const QList<IntOption> options {
        { QStringLiteral("None"), 100 },
        { QStringLiteral("Subtle"), 90 },
        { QStringLiteral("Medium"), 80 },
        { QStringLiteral("Strong"), 70 },
    };
    return options;
}

const QList<PreferencesOptions::BoolOption> &PreferencesOptions::RailOrientationOptions()
{
    // A bool matches one of the two rows in every case, so IndexOfValue never needs its row-0
    // fallback here.
    static const QList<BoolOption> options {
        { QStringLiteral("Vertical (left)"), false },
        { QStringLiteral("Horizontal (top)"), true },
    };
    return options;
}

const QList<PreferencesOptions::IntOption> &PreferencesOptions::RailIconSizeOptions()
{
    // Ascending sizes whose values repeat the pixel counts in their titles; a stored 30 is in no
    // row and shows as "Tiny (20 px)".
    static const QList<IntOption> options {
        { QStringLiteral("Tiny (20 px)"), 20 },        { QStringLiteral("Small (24 px)"), 24 },
        { QStringLiteral("Compact (28 px)"), 28 },     { QStringLiteral("Medium (32 px)"), 32 },
        { QStringLiteral("Comfortable (36 px)"), 36 }, { QStringLiteral("Large (40 px)"), 40 },
        { QStringLiteral("Extra Large (48 px)"), 48 }, { QStringLiteral("Huge (56 px)"), 56 },
    };
    return options;
}

// FontOption has no Value member, so IndexOfValue cannot take this list; the int sizes are widened
// to the float Size field.
const QList<PreferencesOptions::FontOption> &PreferencesOptions::FontOptions()
{
    // The names are stored values, shared with settings written on other systems; Fonts::WithName maps them.
    static const QList<FontOption> options {
        { QStringLiteral("System 12"), QString(), 12 },
        { QStringLiteral("System 13"), QString(), 13 },
        { QStringLiteral("System 14"), QString(), 14 },
        { QStringLiteral("System 16"), QString(), 16 },
        { QStringLiteral("SF Mono 12"), QStringLiteral("SFMono-Regular"), 12 },
        { QStringLiteral("Menlo 12"), QStringLiteral("Menlo-Regular"), 12 },
        { QStringLiteral("Avenir Next 13"), QStringLiteral("AvenirNext-Regular"), 13 },
    };
    return options;
}

// The stored number is one less than the number in the title: "Button 4" stores 3.
const QList<PreferencesOptions::IntOption> &PreferencesOptions::MouseButtonOptions()
{
    // Button numbers as the trigger layer stores them (0 = none); it maps them to X buttons.
    static const QList<IntOption> options {
        { QStringLiteral("Off"), 0 },      { QStringLiteral("Button 4"), 3 }, { QStringLiteral("Button 5"), 4 },
        { QStringLiteral("Button 6"), 5 }, { QStringLiteral("Button 7"), 6 },
    };
    return options;
}

// Combined rows add their masks: Super+Alt is 4096 + 2048 = 6144, Ctrl+Alt is 256 + 2048 = 2304;
// "Off" has key -1 and no mask.
const QList<PreferencesOptions::HotkeyOption> &PreferencesOptions::HotkeyOptions()
{
    // Key code 49 is Space; masks: 2048 Alt, 4096 Super, 256 Ctrl (the stored modifier numbering).
    static const QList<HotkeyOption> options {
        { QStringLiteral("Off"), { -1, 0 } },
        { QStringLiteral("Alt+Space"), { 49, 2048 } },
        { QStringLiteral("Super+Space"), { 49, 4096 } },
        { QStringLiteral("Super+Alt+Space"), { 49, 6144 } },
        { QStringLiteral("Ctrl+Alt+Space"), { 49, 2304 } },
    };
    return options;
}

const QList<PreferencesOptions::IntOption> &PreferencesOptions::SoundDurationOptions()
{
    // -1 marks playing the file once; every other value is in seconds, so "2 min" stores 120.
    static const QList<IntOption> options {
        { QStringLiteral("Once (file length)"), -1 },
        { QStringLiteral("3 s"), 3 },
        { QStringLiteral("5 s"), 5 },
        { QStringLiteral("10 s"), 10 },
        { QStringLiteral("15 s"), 15 },
        { QStringLiteral("30 s"), 30 },
        { QStringLiteral("1 min"), 60 },
        { QStringLiteral("2 min"), 120 },
        { QStringLiteral("5 min"), 300 },
    };
    return options;
}

const QList<PreferencesOptions::IntOption> &PreferencesOptions::SectionOptions()
{
    // The values follow PanelSectionKind's numbering and change with it; titles need not match the
    // enum names, as "Websites" stands for Urls.
    static const QList<IntOption> options {
        { QStringLiteral("Clipboard"), KindValue(PanelSectionKind::Clipboard) },
        { QStringLiteral("Snippets"), KindValue(PanelSectionKind::Snippets) },
        { QStringLiteral("Websites"), KindValue(PanelSectionKind::Urls) },
        { QStringLiteral("Folders"), KindValue(PanelSectionKind::Folders) },
        { QStringLiteral("Apps"), KindValue(PanelSectionKind::Apps) },
        { QStringLiteral("Files"), KindValue(PanelSectionKind::Files) },
        { QStringLiteral("Timer"), KindValue(PanelSectionKind::Timer) },
    };
    return options;
}
