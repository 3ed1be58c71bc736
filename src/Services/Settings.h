#pragma once

#include "Services/Favorite.h"
#include "Services/RgbaColor.h"

#include <QFlags>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

// The typed gateway to the preferences. Every property reads the standard user defaults on each call, applying
// its default and range rule, unless a live preview stands in for it (SetPreview); every setter writes and
// synchronizes at once. Callable from any thread.
class Settings : public QObject
{
    Q_OBJECT
public:
    // A Carbon virtual key code and modifier mask, stored unchanged; a key code below 0 means no hot key.
    struct Hotkey
    {
        int KeyCode = -1;
        int Modifiers = 0;
        bool operator==(const Hotkey &) const = default;
    };
    // A website of the Websites list: (name, URL).
    using Website = std::pair<QString, QString>;

    // Who must hear that a stored value changed. A setter raises its row's notices after writing.
    enum class Notice : unsigned {
        // Every section of the panel is marked changed (PanelData).
        PanelSections = 1u << 0,
        // The look-changed notice (ThemeService), which also shows the panel beside the preferences.
        Look = 1u << 1,
        // The countdown's changed notice, which redraws the tray title.
        Countdown = 1u << 2,
        // The ways to open the panel are set up again: only the receivers of Changed hear it.
        Triggers = 1u << 3,
    };
    Q_DECLARE_FLAGS(Notices, Notice)

    // Every stored setting by name, in table order, named after its getter. The text of its key in the
    // preferences file is written once, in its row of the table.
    enum class Key {
        TriggerLongRightClick,
        TriggerLongRightClickHoldMs,
        TriggerMouseButton,
        TriggerHotkey,
        HotkeyShowsActions,
        HotkeyShowsAtCursor,
        DefaultExpandedSections,
        PanelFontName,
        PanelFontSize,
        RailStyle,
        RailImageName,
        RailHorizontal,
        RailHidden,
        RailGradientFlipped,
        CustomGradientStart,
        CustomGradientEnd,
        CustomThemeBackground,
        CustomThemeAccent,
        CustomThemeIsDark,
        SectionOrder,
        ThemeName,
        SectionRowMajor,
        ShowDigitHints,
        SectionColumns,
        SubsectionColumns,
        SubsectionRowMajor,
        SectionSubColumns,
        PanelUserWidth,
        PanelUserHeight,
        PaletteWidth,
        PaletteHeight,
        PanelOpacity,
        PanelNoOpenAnimation,
        PanelCursorAnchor,
        RailIconSize,
        Favorites,
        ClipboardMaxItems,
        ListUrls,
        ListFolders,
        ShowTrashInFolders,
        OpenFoldersInDunmarrow,
        ListApps,
        TimerPresets,
        TimerSoundPath,
        TimerSoundSeconds,
        TimerHideMenuCountdown,
        NoUpdateReminders,
        IgnoredUpdateVersion,
        LastUpdateCheck,
        NextTimeToCheckUpdates,
        WelcomeShown,
    };

    // One stored setting, declared once: its name and key, the kind of value, its default, the range the
    // preferences offer for it, how a stored number that breaks the rules reads, whether a setter clamps into the
    // range, and who must hear that it changed. Keys whose text needs more than that (favorites, websites,
    // section order, per-section columns, hot key, presets, the folder and app lists) are Encoded: their reader
    // and writer below are the codec.
    struct Definition
    {
        enum class Kind { Bool, Int, Float, Text, Color, Encoded };
        // How a stored number reads. AsStored: as it is. NonPositiveIsDefault: absent, zero or negative reads the
        // default. ZeroIsDefault: absent or zero reads the default. OutsideRangeIsDefault: anything outside
        // [Minimum, Maximum] reads the default. Clamped: absent, zero or negative reads the default, anything else
        // is clamped into the range.
        enum class Rule { AsStored, NonPositiveIsDefault, ZeroIsDefault, OutsideRangeIsDefault, Clamped };

        Settings::Key Name = Settings::Key::TriggerLongRightClick;
        // As the preferences file holds it ("Panel.FontSize").
        QString KeyText;
        Kind Type = Kind::Bool;
        // Numbers and switches (1 for true); text and colours have their own.
        double Default = 0;
        double Minimum = 0;
        double Maximum = 0;
        Rule ReadRule = Rule::AsStored;
        bool ClampOnWrite = false;
        QString DefaultText;
        RgbaColor DefaultColor;
        Notices Notify;
    };

    // Holds back the notices of the setters this thread runs while it lives, and raises each of them once when
    // the outermost group ends: values that change together are heard as one change.
    class ChangeGroup
    {
    public:
        ChangeGroup();
        ~ChangeGroup();
        ChangeGroup(const ChangeGroup &) = delete;
        ChangeGroup &operator=(const ChangeGroup &) = delete;
    };

    // The object whose Changed follows every raise of notices; it is never destroyed.
    static Settings &Shared();
    // Disconnects every receiver of Changed and ends every preview.
    static void ResetForTesting();
    // Writes the preferences when a change has not reached the disk yet (quitting).
    static void SaveIfUnsaved();

    // Every setting, in the seven families "Trigger.", "Panel.", "Clipboard.", "Lists.", "Timer.", "Update." and
    // "App.", in the order of Key.
    static const QList<Definition> &Table();
    // The row of a name. A name the table lacks ends the program with a message, in every build.
    static const Definition &Find(Key key);
    // Every stored key's text, in table order.
    static const QStringList &AllKeys();

    // Live preview: while the preferences window shows a choice under the pointer, the getter of a switch, number
    // or text answers the previewed value in place of the stored one, used as it is (no default or range rule: a
    // previewed size of 40 stays 40; a previewed "" font name means the system font). Nothing is stored and no
    // notice is raised: the caller tells the panel. Set on the GUI thread; the getters read it from any thread.
    static void SetPreview(Key key, const QVariant &value);
    // Whether a preview of the key was set (it is not any more).
    static bool EndPreview(Key key);
    static bool IsPreviewed(Key key);

    // Trigger.
    static bool TriggerLongRightClick();
    static void SetTriggerLongRightClick(bool value);
    static int TriggerLongRightClickHoldMs();
    static void SetTriggerLongRightClickHoldMs(int value);
    static int TriggerMouseButton();
    static void SetTriggerMouseButton(int value);
    static Hotkey TriggerHotkey();
    static void SetTriggerHotkey(Hotkey value);
    static bool HotkeyShowsActions();
    static void SetHotkeyShowsActions(bool value);
    static bool HotkeyShowsAtCursor();
    static void SetHotkeyShowsAtCursor(bool value);

    // Panel.
    static int DefaultExpandedSections();
    static void SetDefaultExpandedSections(int value);
    static QString PanelFontName();
    static void SetPanelFontName(const QString &value);
    static float PanelFontSize();
    static void SetPanelFontSize(float value);
    static QString RailStyle();
    static void SetRailStyle(const QString &value);
    static QString RailImageName();
    static void SetRailImageName(const QString &value);
    static bool RailHorizontal();
    static void SetRailHorizontal(bool value);
    static bool RailHidden();
    static void SetRailHidden(bool value);
    static bool RailGradientFlipped();
    static void SetRailGradientFlipped(bool value);
    static RgbaColor CustomGradientStart();
    static RgbaColor CustomGradientEnd();
    static RgbaColor CustomThemeBackground();
    static RgbaColor CustomThemeAccent();
    static bool CustomThemeIsDark();
    static void SetCustomThemeIsDark(bool value);
    static QList<int> SectionOrder();
    static void SetSectionOrder(const QList<int> &value);
    static QString ThemeName();
    static void SetThemeName(const QString &value);
    static bool SectionRowMajor();
    static void SetSectionRowMajor(bool value);
    static bool ShowDigitHints();
    static void SetShowDigitHints(bool value);
    static int SectionColumns();
    static void SetSectionColumns(int value);
    static int SubsectionColumns();
    static void SetSubsectionColumns(int value);
    static bool SubsectionRowMajor();
    static void SetSubsectionRowMajor(bool value);
    static float PanelUserWidth();
    static void SetPanelUserWidth(float value);
    static float PanelUserHeight();
    static void SetPanelUserHeight(float value);
    static float PaletteWidth();
    static void SetPaletteWidth(float value);
    static float PaletteHeight();
    static void SetPaletteHeight(float value);
    static int PanelOpacity();
    static void SetPanelOpacity(int value);
    static bool PanelNoOpenAnimation();
    static void SetPanelNoOpenAnimation(bool value);
    static int PanelCursorAnchor();
    static void SetPanelCursorAnchor(int value);
    static int RailIconSize();
    static void SetRailIconSize(int value);
    static QList<Favorite> Favorites();
    static void SetFavorites(const QList<Favorite> &value);

    // Clipboard.
    static int ClipboardMaxItems();
    static void SetClipboardMaxItems(int value);

    // Lists.
    static QList<Website> ListUrls();
    static void SetListUrls(const QList<Website> &value);
    static QStringList ListFolders();
    static void SetListFolders(const QStringList &value);
    static bool ShowTrashInFolders();
    static void SetShowTrashInFolders(bool value);
    static bool OpenFoldersInDunmarrow();
    static void SetOpenFoldersInDunmarrow(bool value);
    static QStringList ListApps();
    static void SetListApps(const QStringList &value);

    // Timer.
    static QList<int> TimerPresets();
    static void SetTimerPresets(const QList<int> &value);
    static QString TimerSoundPath();
    static void SetTimerSoundPath(const QString &value);
    static int TimerSoundSeconds();
    static void SetTimerSoundSeconds(int value);
    static bool TimerHideMenuCountdown();
    static void SetTimerHideMenuCountdown(bool value);

    // Update.
    static bool NoUpdateReminders();
    static void SetNoUpdateReminders(bool value);
    static QString IgnoredUpdateVersion();
    static void SetIgnoredUpdateVersion(const QString &value);
    static std::optional<QString> LastUpdateCheck();
    static void SetLastUpdateCheck(const QString &value);
    static std::optional<QString> NextTimeToCheckUpdates();
    static void SetNextTimeToCheckUpdates(const QString &value);

    // App.
    static bool WelcomeShown();
    static void SetWelcomeShown(bool value);

    // Colours: four shortest-round-trip floats joined by ","; malformed text reads the fallback.
    static void SetColor(Key key, const RgbaColor &color);
    static RgbaColor GetColor(Key key, const RgbaColor &fallback);

    // Per-section item columns ("Panel.SectionSubColumns").
    static std::optional<int> SubsectionOverrideFor(int kind);
    static int SubsectionColumnsFor(int kind);
    static void SetSubsectionColumnsFor(int kind, std::optional<int> columns);
    static void ClearSubsectionOverrides();

    // The encodings, exposed for the settings backup and tests.
    static Hotkey ParseHotkey(const std::optional<QString> &text);
    static QString FormatHotkey(Hotkey value);
    static QList<Favorite> ParseFavorites(const QString &text);
    static QString FormatFavorites(const QList<Favorite> &value);
    // None for anything but four numbers joined by ",".
    static std::optional<RgbaColor> ParseColor(const QString &text);
    static QString FormatColor(const RgbaColor &color);
    // Absent or empty text gives the default order; repeated kinds and malformed parts are dropped.
    static QList<int> ParseSectionOrder(const std::optional<QString> &text);
    static QString FormatSectionOrder(const QList<int> &value);

Q_SIGNALS:
    // Every raise, after the panel's and the look's notices, emitted on the writing thread: a receiver living
    // there hears it at once, one on another thread through its event loop.
    void Changed(Settings::Notices notices);

private:
    Settings() = default;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Settings::Notices)
