/*
 * Keeps the program's preferences in the user defaults store through one table row per key. Each
 * row gives the key's store text, kind, default, read and write rules, and the notices a change
 * raises. ReadBool, ReadInt, ReadFloat and ReadText, which sit behind most getters, ask the
 * preview map first, then the store, and apply the row's read rule; other getters parse stored
 * text and supply their own fallback. Every setter writes the store, synchronizes it to disk, then
 * raises the row's notices; a ChangeGroup holds those notices until the outermost group ends.
 * Lists, colours, hotkeys and favorites travel as text through paired Parse and Format functions.
 */
#include "Services/Settings.h"

#include "Services/CountdownTimerService.h"
#include "Services/PanelData.h"
#include "Services/StorageFailures.h"
#include "Services/TextNumbers.h"
#include "Services/ThemeService.h"
#include "platform/Bundle.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"

#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace {

using Definition = Settings::Definition;
using Key = Settings::Key;
using Kind = Definition::Kind;
using Rule = Definition::Rule;
using Notice = Settings::Notice;
using Notices = Settings::Notices;

// What a change of a panel look setting reaches: the sections it draws and the look-changed notice.
constexpr Notices PanelAndLook = Notices(Notice::PanelSections) | Notice::Look;

// Per thread, so a ChangeGroup held on one thread never delays the notices of writes made on
// another.
thread_local int t_groupDepth = 0;
// The union of the notices raised on this thread inside open groups. The outermost group's end
// raises them all at once.
thread_local Notices t_heldNotices;

// Reached only on the GUI thread, either directly or through a post from Raise.
void RaiseGuiNotices(Notices notices)
{
    if (notices & Notice::Look)
        ThemeService::RaiseChanged();
    if (notices & Notice::Countdown)
        CountdownTimerService::Shared().RaiseChanged();
}

void Raise(Notices notices)
{
    if (!notices)
        return;
    // Inside a group, notices only accumulate: two writes of look settings in one group give a
    // single Look notice and one Changed emission when the group ends.
    if (t_groupDepth > 0) {
        t_heldNotices |= notices;
        return;
    }
    // Bump runs on the writer's thread, before the GUI listeners and the Changed signal.
    if (notices & Notice::PanelSections)
        PanelData::Bump();
    // Their listeners live on the GUI thread; a write from elsewhere reaches them through a post.
    if (const Notices gui = notices & (Notices(Notice::Look) | Notice::Countdown)) {
        if (MainThread::IsCurrent())
            RaiseGuiNotices(gui);
        else
            MainThread::Post([gui] { RaiseGuiNotices(gui); });
    }
    // Carries every bit raised, and is emitted on the writer's thread even when the GUI listeners
    // were posted.
    Q_EMIT Settings::Shared().Changed(notices);
}

// Raises exactly the notices that the key's table row carries.
void RaiseFor(Key key) { Raise(Settings::Find(key).Notify); }

// Takes the row by value and returns it with its notices set, so table entries read as Heard(row,
// notices).
Definition Heard(Definition row, Notices notices)
{
    row.Notify = notices;
    return row;
}

UserDefaults &Store() { return UserDefaults::Standard(); }

// A write that does not reach the disk stays in memory: it is reported, and the next write or quitting writes it.
void Synchronize()
{
    UserDefaults &store = Store();
    UserDefaults::SynchronizeFailure failure;
    std::optional<QString> error;
    // A failure that names a folder reports the fixed folder text; otherwise the store's own
    // reason is reported.
    if (!store.Synchronize(&failure)) {
        // The report names the folder itself: a reason written to stand above its folder would point at nothing.
        error = failure.Folder.isEmpty() ? failure.Reason : QStringLiteral("cannot create the folder");
        // An empty reason still yields a message, so a failed write is never reported without one.
        if (error->isEmpty())
            error = QStringLiteral("the preferences could not be saved");
    }
    // Called after every write, for the folder and path of the store's file, with no error when
    // synchronizing worked.
    StorageFailures::Report(QFileInfo(store.FilePath()).absolutePath(), store.FilePath(), error);
}

// The store key text of a name, taken from its table row.
const QString &KeyText(Key key) { return Settings::Find(key).KeyText; }

// Separates the entries of list settings. Writers remove or replace it inside entries, so one
// entry can never become two lines.
const QChar LineFeed(u'\n');

// The fields every kind shares; the helpers below add the default and rules for their kind.
Definition Row(Key name, const char *keyText, Kind type)
{
    Definition row;
    row.Name = name;
    row.KeyText = QString::fromLatin1(keyText);
    row.Type = type;
    return row;
}

// A switch keeps its default as 1 or 0 in the numeric Default, which ReadBool tests against 0.
Definition Switch(Key name, const char *keyText, bool defaultValue)
{
    Definition row = Row(name, keyText, Kind::Bool);
    row.Default = defaultValue ? 1 : 0;
    return row;
}

// Minimum and maximum are read only by the OutsideRangeIsDefault and Clamped rules and by
// clampOnWrite. The hold-time row's 100..1000 go unused by its NonPositiveIsDefault rule.
Definition Number(Key name, const char *keyText, Kind type, double defaultValue, Rule rule = Rule::AsStored,
                  double minimum = 0, double maximum = 0, bool clampOnWrite = false)
{
    Definition row = Row(name, keyText, type);
    row.Default = defaultValue;
    row.ReadRule = rule;
    row.Minimum = minimum;
    row.Maximum = maximum;
    row.ClampOnWrite = clampOnWrite;
    return row;
}

// ReadText returns the default text only when the store has no string for the key.
Definition Text(Key name, const char *keyText, const QString &defaultText = {})
{
    Definition row = Row(name, keyText, Kind::Text);
    row.DefaultText = defaultText;
    return row;
}

// Colour rows are stored as text, and their default lives apart from the numeric Default.
Definition Color(Key name, const char *keyText, RgbaColor defaultColor)
{
    Definition row = Row(name, keyText, Kind::Color);
    row.DefaultColor = defaultColor;
    return row;
}

// No default: the getter of an encoded setting parses its stored text and supplies its own
// fallback.
Definition Encoded(Key name, const char *keyText) { return Row(name, keyText, Kind::Encoded); }

// The previews of the preferences window, by name; read by the getters of any thread.
std::mutex g_previewMutex;
// Only ReadBool, ReadInt, ReadFloat and ReadText consult this map. Colours, hotkeys, lists and
// favorites read through ReadString and never see a preview.
std::map<Key, QVariant> g_previews;

std::optional<QVariant> PreviewOf(Key key)
{
    std::lock_guard lock(g_previewMutex);
    const auto it = g_previews.find(key);
    // A copy of the value leaves the lock, so the caller never touches the map unlocked.
    return it == g_previews.end() ? std::nullopt : std::optional<QVariant>(it->second);
}

// Examples: a hold time stored as 0 reads 300, and 5000 reads 5000. Section columns stored as 4
// read 1. Timer sound seconds stored as 0 read 10, and -5 reads -5.
double ApplyReadRule(const Definition &row, double value)
{
    switch (row.ReadRule) {
    case Rule::AsStored: return value;
    case Rule::NonPositiveIsDefault: return value <= 0 ? row.Default : value;
    case Rule::ZeroIsDefault: return value == 0 ? row.Default : value;
    case Rule::OutsideRangeIsDefault: return value >= row.Minimum && value <= row.Maximum ? value : row.Default;
    // Zero and below take the default before clamping: a font size stored as 25 reads 20, 8 reads
    // 10, and 0 reads 13.
    case Rule::Clamped: return value <= 0 ? row.Default : std::clamp(value, row.Minimum, row.Maximum);
    }
    // Reached only by a Rule value outside the cases listed.
    return value;
}

double ApplyWriteRule(const Definition &row, double value)
{
    // Only the font size and opacity rows clamp on write: opacity 50 is stored as 70 and font size
    // 25 as 20. Other numbers are stored as given.
    if (!row.ClampOnWrite)
        return value;
    // A NaN would pass std::clamp unchanged; it reads as the default anyway, so store the default instead.
    return std::isnan(value) ? row.Default : std::clamp(value, row.Minimum, row.Maximum);
}

// Switches that default to true: absent reads true, anything present goes through the typed reader.
bool ReadBool(Key key)
{
    // A preview answers before the store, using QVariant's own conversion to bool.
    if (const std::optional<QVariant> previewed = PreviewOf(key))
        return previewed->toBool();
    const Definition &row = Settings::Find(key);
    // Presence is tested only for a switch that defaults to true. A false default goes straight to
    // BoolForKey, even when the key is absent.
    if (row.Default != 0 && !Store().ObjectForKey(row.KeyText))
        return true;
    return Store().BoolForKey(row.KeyText);
}

int ReadInt(Key key)
{
    if (const std::optional<QVariant> previewed = PreviewOf(key))
        return previewed->toInt();
    const Definition &row = Settings::Find(key);
    // The store's integer is cast to int32_t before the read rule sees it.
    const double stored = static_cast<int32_t>(Store().IntegerForKey(row.KeyText));
    return static_cast<int>(ApplyReadRule(row, stored));
}

float ReadFloat(Key key)
{
    // A previewed value skips the read rule: a previewed font size of 25 reads 25, while a stored
    // 25 reads 20. ReadInt previews behave the same way.
    if (const std::optional<QVariant> previewed = PreviewOf(key))
        return previewed->toFloat();
    const Definition &row = Settings::Find(key);
    return static_cast<float>(ApplyReadRule(row, Store().FloatForKey(row.KeyText)));
}

// Raw store text: no preview, no default, and nothing when the key is absent.
std::optional<QString> ReadString(Key key) { return Store().StringForKey(KeyText(key)); }

QString ReadText(Key key)
{
    if (const std::optional<QVariant> previewed = PreviewOf(key))
        return previewed->toString();
    // Previewed text, even empty text, wins over both the store and the default.
    return ReadString(key).value_or(Settings::Find(key).DefaultText);
}

void WriteBool(Key key, bool value)
{
    // Every writer stores, synchronizes, then raises, so a listener that reads the setting back
    // already gets the new value.
    Store().SetBool(KeyText(key), value);
    Synchronize();
    RaiseFor(key);
}

void WriteInt(Key key, int value)
{
    const Definition &row = Settings::Find(key);
    // The write rule works in double, but a clamped int stays whole, so the cast back loses
    // nothing.
    Store().SetInteger(row.KeyText, static_cast<int>(ApplyWriteRule(row, value)));
    Synchronize();
    RaiseFor(key);
}

void WriteFloat(Key key, float value)
{
    const Definition &row = Settings::Find(key);
    // Clamping on write keeps the stored font size in 10..20, the same range its read rule clamps
    // to.
    Store().SetFloat(row.KeyText, static_cast<float>(ApplyWriteRule(row, value)));
    Synchronize();
    RaiseFor(key);
}

void WriteString(Key key, const QString &value)
{
    Store().SetString(KeyText(key), value);
    Synchronize();
    RaiseFor(key);
}

// Empty lines are dropped: two entries with a blank line between them give two, and empty text
// gives none.
QStringList NonEmptyLines(const QString &text) { return text.split(LineFeed, Qt::SkipEmptyParts); }

// Empty parts and parts that ParseInt32 rejects are dropped: "1,,x,4" gives {1, 4}.
QList<int> ParseIntList(const QString &text)
{
    QList<int> values;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (const auto value = TextNumbers::ParseInt32(part))
            values.append(*value);
    }
    return values;
}

// Joined by commas with no spaces: {5, 10} gives "5,10", and an empty list gives empty text.
QString FormatIntList(const QList<int> &values)
{
    QStringList parts;
    parts.reserve(values.size());
    for (int value : values)
        parts.append(TextNumbers::FormatInt(value));
    return parts.join(QLatin1Char(','));
}

// The seven section kind values in ascending order, as PanelSectionKind numbers them.
QList<int> DefaultSectionOrder() { return { 1, 2, 4, 8, 16, 32, 64 }; }
// The fallback when no stored preset is positive.
QList<int> DefaultTimerPresets() { return { 5, 10, 15, 25, 45, 60 }; }

// A per-section column count takes the range of the shared one.
bool IsSubsectionColumnCount(int columns)
{
    // Reads the range from the shared row, so both settings accept the same 1..3.
    const Definition &row = Settings::Find(Settings::Key::SubsectionColumns);
    return columns >= row.Minimum && columns <= row.Maximum;
}

// Per-section column entries "kind:columns".
std::optional<int> ColumnsOfEntry(const QString &entry, int kind)
{
    // For kind 16, "16:2" gives 2; "16:4" (outside 1..3), "16:2:1", "8:2" and "x:2" give none.
    const QStringList parts = entry.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    const auto entryKind = TextNumbers::ParseInt32(parts[0]);
    const auto columns = TextNumbers::ParseInt32(parts[1]);
    if (!entryKind || *entryKind != kind || !columns || !IsSubsectionColumnCount(*columns))
        return std::nullopt;
    return columns;
}

}

namespace {

// Stops the program at the first row whose name number differs from its index. It returns true
// only so that a static can be initialised once.
bool EachRowInItsPlace(const QList<Definition> &rows)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (static_cast<qsizetype>(rows.at(i).Name) != i)
            qFatal("Settings: the row of \"%s\" is out of place", qPrintable(rows.at(i).KeyText));
    }
    return true;
}

}

const QList<Settings::Definition> &Settings::Table()
{
    // Rows stand in Key order, because Find reads a key's row at the index given by its number. A
    // row out of place stops the program on the first call.
    static const QList<Definition> rows {
        Heard(Switch(Key::TriggerLongRightClick, "Trigger.LongRightClick", true), Notice::Triggers),
        // The preferences offer 100 to 1000 ms; a hand-edited value outside still reads as stored.
        Number(Key::TriggerLongRightClickHoldMs, "Trigger.LongRightClickHoldMs", Kind::Int, 300,
               Rule::NonPositiveIsDefault, 100, 1000),
        Heard(Number(Key::TriggerMouseButton, "Trigger.MouseButton", Kind::Int, 0), Notice::Triggers),
        Heard(Encoded(Key::TriggerHotkey, "Trigger.Hotkey"), Notice::Triggers),
        Switch(Key::HotkeyShowsActions, "Trigger.HotkeyShowsActions", false),
        Switch(Key::HotkeyShowsAtCursor, "Trigger.HotkeyAtCursor", false),
        Number(Key::DefaultExpandedSections, "Panel.DefaultExpandedSections", Kind::Int, 0),
        Heard(Text(Key::PanelFontName, "Panel.FontName"), PanelAndLook),
        Heard(Number(Key::PanelFontSize, "Panel.FontSize", Kind::Float, 13, Rule::Clamped, 10, 20, true), PanelAndLook),
        Heard(Text(Key::RailStyle, "Panel.RailStyle"), PanelAndLook),
        Heard(Text(Key::RailImageName, "Panel.RailImage"), PanelAndLook),
        Heard(Switch(Key::RailHorizontal, "Panel.RailHorizontal", true), PanelAndLook),
        Heard(Switch(Key::RailHidden, "Panel.RailHidden", false), PanelAndLook),
        Heard(Switch(Key::RailGradientFlipped, "Panel.RailGradientFlipped", false), PanelAndLook),
        Heard(Color(Key::CustomGradientStart, "Panel.CustomGradientStart", { 1.0f, 0.37f, 0.23f, 0.88f }),
              PanelAndLook),
        Heard(Color(Key::CustomGradientEnd, "Panel.CustomGradientEnd", { 1.0f, 0.58f, 0.0f, 0.88f }), PanelAndLook),
        // The theme is heard through ThemeService::SetTheme, which every change of the look goes through.
        Color(Key::CustomThemeBackground, "Panel.CustomThemeBackground", { 0.12f, 0.12f, 0.18f, 0.55f }),
        Color(Key::CustomThemeAccent, "Panel.CustomThemeAccent", { 0.54f, 0.71f, 0.98f, 1.0f }),
        Switch(Key::CustomThemeIsDark, "Panel.CustomThemeIsDark", true),
        // Its writers differ in what they mark: adding a file turns the Files section on and marks only it.
        Encoded(Key::SectionOrder, "Panel.SectionOrder"),
        Text(Key::ThemeName, "Panel.ThemeName", QStringLiteral("Default")),
        Heard(Switch(Key::SectionRowMajor, "Panel.SectionRowMajor", false), PanelAndLook),
        Heard(Switch(Key::ShowDigitHints, "Panel.ShowDigitHints", false), PanelAndLook),
        Heard(Number(Key::SectionColumns, "Panel.SectionColumns", Kind::Int, 1, Rule::OutsideRangeIsDefault, 1, 3),
              PanelAndLook),
        Heard(
            Number(Key::SubsectionColumns, "Panel.SubsectionColumns", Kind::Int, 1, Rule::OutsideRangeIsDefault, 1, 3),
            PanelAndLook),
        Heard(Switch(Key::SubsectionRowMajor, "Panel.SubsectionRowMajor", false), PanelAndLook),
        Heard(Encoded(Key::SectionSubColumns, "Panel.SectionSubColumns"), PanelAndLook),
        Number(Key::PanelUserWidth, "Panel.UserWidth", Kind::Float, 0),
        Number(Key::PanelUserHeight, "Panel.UserHeight", Kind::Float, 0),
        Number(Key::PaletteWidth, "Panel.PaletteWidth", Kind::Float, 704, Rule::Clamped, 480, 1200),
        Number(Key::PaletteHeight, "Panel.PaletteHeight", Kind::Float, 344, Rule::Clamped, 300, 900),
        Heard(Number(Key::PanelOpacity, "Panel.Opacity", Kind::Int, 100, Rule::OutsideRangeIsDefault, 70, 100, true),
              PanelAndLook),
        Switch(Key::PanelNoOpenAnimation, "Panel.NoOpenAnimation", true),
        Number(Key::PanelCursorAnchor, "Panel.CursorAnchor", Kind::Int, 0, Rule::OutsideRangeIsDefault, 0, 3),
        Heard(Number(Key::RailIconSize, "Panel.RailIconSize", Kind::Int, 32, Rule::NonPositiveIsDefault), PanelAndLook),
        Encoded(Key::Favorites, "Panel.Favourites"),
        Number(Key::ClipboardMaxItems, "Clipboard.MaxItems", Kind::Int, 50, Rule::NonPositiveIsDefault),
        Heard(Encoded(Key::ListUrls, "Lists.Urls"), Notice::PanelSections),
        // The folder and app lists tell their own listeners: the panel's own removal of a missing entry marks only
        // its section, every other writer marks them all.
        Encoded(Key::ListFolders, "Lists.Folders"),
        Heard(Switch(Key::ShowTrashInFolders, "Lists.ShowTrashInFolders", true), Notice::PanelSections),
        Switch(Key::OpenFoldersInDunmarrow, "Lists.OpenFoldersInDunmarrow", false),
        Encoded(Key::ListApps, "Lists.Apps"),
        Heard(Encoded(Key::TimerPresets, "Timer.Presets"), Notice::PanelSections),
        Text(Key::TimerSoundPath, "Timer.SoundPath"),
        Number(Key::TimerSoundSeconds, "Timer.SoundSeconds", Kind::Int, 10, Rule::ZeroIsDefault),
        Heard(Switch(Key::TimerHideMenuCountdown, "Timer.HideMenuCountdown", false), Notice::Countdown),
        Switch(Key::NoUpdateReminders, "Update.NoNotifications", false),
        Text(Key::IgnoredUpdateVersion, "Update.IgnoredVersion"),
        Text(Key::LastUpdateCheck, "Update.LastCheck"),
        Text(Key::NextTimeToCheckUpdates, "Update.NextTimeToCheckUpdates"),
        Switch(Key::WelcomeShown, "App.WelcomeShown", false),
    };
    // Find answers a name by its place in the table.
    [[maybe_unused]] static const bool inOrder = EachRowInItsPlace(rows);
    return rows;
}

const Settings::Definition &Settings::Find(Key key)
{
    const QList<Definition> &rows = Table();
    // A key's number is its row's index: Key 0 reads row 0.
    const auto at = static_cast<qsizetype>(key);
    // Never another row: a reader given the wrong rule would misread and a writer would clamp to the wrong range.
    if (at < 0 || at >= rows.size())
        qFatal("Settings: no row for key number %lld", static_cast<long long>(at));
    return rows.at(at);
}

// Groups nest on a thread: each constructor deepens the count and each destructor reduces it, and
// only the last group to end raises.
Settings::ChangeGroup::ChangeGroup() { ++t_groupDepth; }

Settings::ChangeGroup::~ChangeGroup()
{
    // An inner group's end raises nothing. The outermost one empties the held set before raising
    // it, so writes made by listeners during that raise go out at once.
    if (--t_groupDepth > 0)
        return;
    Raise(std::exchange(t_heldNotices, Notices()));
}

Settings &Settings::Shared()
{
    // Never destroyed: a receiver that goes after static destruction still disconnects from a live sender.
    static Settings *const instance = new Settings;
    return *instance;
}

void Settings::ResetForTesting()
{
    // Drops every connection to Changed and every preview; an open group's depth and held notices
    // stay as they are.
    disconnect(&Shared(), &Settings::Changed, nullptr, nullptr);
    std::lock_guard lock(g_previewMutex);
    g_previews.clear();
}

// Replaces any earlier preview of the key. It writes nothing and raises no notice, so listeners
// hear nothing from a preview alone.
void Settings::SetPreview(Key key, const QVariant &value)
{
    std::lock_guard lock(g_previewMutex);
    g_previews.insert_or_assign(key, value);
}

// True when a preview was removed; like SetPreview, it raises nothing.
bool Settings::EndPreview(Key key)
{
    std::lock_guard lock(g_previewMutex);
    return g_previews.erase(key) > 0;
}

bool Settings::IsPreviewed(Key key)
{
    std::lock_guard lock(g_previewMutex);
    return g_previews.count(key) > 0;
}

const QStringList &Settings::AllKeys()
{
    // Every key text in table order, gathered once on the first call.
    static const QStringList keys = [] {
        QStringList all;
        for (const Definition &row : Table())
            all.append(row.KeyText);
        return all;
    }();
    return keys;
}

namespace {

// Text that is absent or does not parse gives the row's default colour.
RgbaColor ReadColor(Key key) { return Settings::GetColor(key, Settings::Find(key).DefaultColor); }

}

// ---- Trigger.

bool Settings::TriggerLongRightClick() { return ReadBool(Key::TriggerLongRightClick); }
void Settings::SetTriggerLongRightClick(bool value) { WriteBool(Key::TriggerLongRightClick, value); }

int Settings::TriggerLongRightClickHoldMs() { return ReadInt(Key::TriggerLongRightClickHoldMs); }
// No clamp on write: 5000 is stored and reads back as 5000.
void Settings::SetTriggerLongRightClickHoldMs(int value) { WriteInt(Key::TriggerLongRightClickHoldMs, value); }

int Settings::TriggerMouseButton() { return ReadInt(Key::TriggerMouseButton); }
void Settings::SetTriggerMouseButton(int value) { WriteInt(Key::TriggerMouseButton, value); }

// The text is "keyCode:modifiers": "65:4" gives {65, 4}, while absent or empty text, "65", "65:x"
// and "1:2:3" give a default Hotkey.
Settings::Hotkey Settings::ParseHotkey(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return {};
    const QStringList parts = text->split(QLatin1Char(':'));
    if (parts.size() != 2)
        return {};
    const auto keyCode = TextNumbers::ParseInt32(parts[0]);
    const auto modifiers = TextNumbers::ParseInt32(parts[1]);
    if (!keyCode || !modifiers)
        return {};
    return { *keyCode, *modifiers };
}

QString Settings::FormatHotkey(Hotkey value)
{
    // Inverse of ParseHotkey: {65, 4} gives "65:4".
    return TextNumbers::FormatInt(value.KeyCode) + QLatin1Char(':') + TextNumbers::FormatInt(value.Modifiers);
}

// Reads stored text only; a preview of this key is never read.
Settings::Hotkey Settings::TriggerHotkey() { return ParseHotkey(ReadString(Key::TriggerHotkey)); }
void Settings::SetTriggerHotkey(Hotkey value) { WriteString(Key::TriggerHotkey, FormatHotkey(value)); }

bool Settings::HotkeyShowsActions() { return ReadBool(Key::HotkeyShowsActions); }
void Settings::SetHotkeyShowsActions(bool value) { WriteBool(Key::HotkeyShowsActions, value); }
bool Settings::HotkeyShowsAtCursor() { return ReadBool(Key::HotkeyShowsAtCursor); }
void Settings::SetHotkeyShowsAtCursor(bool value) { WriteBool(Key::HotkeyShowsAtCursor, value); }

// ---- Panel.

int Settings::DefaultExpandedSections() { return ReadInt(Key::DefaultExpandedSections); }
void Settings::SetDefaultExpandedSections(int value) { WriteInt(Key::DefaultExpandedSections, value); }

QString Settings::PanelFontName() { return ReadText(Key::PanelFontName); }
void Settings::SetPanelFontName(const QString &value) { WriteString(Key::PanelFontName, value); }

float Settings::PanelFontSize() { return ReadFloat(Key::PanelFontSize); }
// A written 25 is stored as 20, and 8 as 10.
void Settings::SetPanelFontSize(float value) { WriteFloat(Key::PanelFontSize, value); }

QString Settings::RailStyle() { return ReadText(Key::RailStyle); }
void Settings::SetRailStyle(const QString &value) { WriteString(Key::RailStyle, value); }
QString Settings::RailImageName() { return ReadText(Key::RailImageName); }
void Settings::SetRailImageName(const QString &value) { WriteString(Key::RailImageName, value); }

bool Settings::RailHorizontal() { return ReadBool(Key::RailHorizontal); }
void Settings::SetRailHorizontal(bool value) { WriteBool(Key::RailHorizontal, value); }
bool Settings::RailHidden() { return ReadBool(Key::RailHidden); }
void Settings::SetRailHidden(bool value) { WriteBool(Key::RailHidden, value); }
bool Settings::RailGradientFlipped() { return ReadBool(Key::RailGradientFlipped); }
void Settings::SetRailGradientFlipped(bool value) { WriteBool(Key::RailGradientFlipped, value); }

RgbaColor Settings::CustomGradientStart() { return ReadColor(Key::CustomGradientStart); }
RgbaColor Settings::CustomGradientEnd() { return ReadColor(Key::CustomGradientEnd); }
RgbaColor Settings::CustomThemeBackground() { return ReadColor(Key::CustomThemeBackground); }
RgbaColor Settings::CustomThemeAccent() { return ReadColor(Key::CustomThemeAccent); }

bool Settings::CustomThemeIsDark() { return ReadBool(Key::CustomThemeIsDark); }
void Settings::SetCustomThemeIsDark(bool value) { WriteBool(Key::CustomThemeIsDark, value); }

QList<int> Settings::ParseSectionOrder(const std::optional<QString> &text)
{
    // Absent or empty text gives the default order. Duplicates keep their first place and
    // unparseable parts are dropped: "4,1,4,x,2" gives {4, 1, 2}.
    if (!text || text->isEmpty())
        return DefaultSectionOrder();
    // A set of the kinds seen: a hand-edited order of many thousand numbers must not cost quadratic time.
    QList<int> order;
    QSet<int> seen;
    // Numbers that are not a section kind are kept as they are.
    for (int value : ParseIntList(*text)) {
        if (!seen.contains(value)) {
            seen.insert(value);
            order.append(value);
        }
    }
    // Text with no number in it, such as "x", gives an empty order, not the default one.
    return order;
}

QString Settings::FormatSectionOrder(const QList<int> &value) { return FormatIntList(value); }

QList<int> Settings::SectionOrder() { return ParseSectionOrder(ReadString(Key::SectionOrder)); }
// Written as given; duplicates are dropped only when read.
void Settings::SetSectionOrder(const QList<int> &value) { WriteString(Key::SectionOrder, FormatSectionOrder(value)); }

QString Settings::ThemeName() { return ReadText(Key::ThemeName); }
void Settings::SetThemeName(const QString &value) { WriteString(Key::ThemeName, value); }

bool Settings::SectionRowMajor() { return ReadBool(Key::SectionRowMajor); }
void Settings::SetSectionRowMajor(bool value) { WriteBool(Key::SectionRowMajor, value); }
bool Settings::ShowDigitHints() { return ReadBool(Key::ShowDigitHints); }
void Settings::SetShowDigitHints(bool value) { WriteBool(Key::ShowDigitHints, value); }

int Settings::SectionColumns() { return ReadInt(Key::SectionColumns); }
// Written as given: 5 is stored, yet it reads back as 1.
void Settings::SetSectionColumns(int value) { WriteInt(Key::SectionColumns, value); }

int Settings::SubsectionColumns() { return ReadInt(Key::SubsectionColumns); }
void Settings::SetSubsectionColumns(int value) { WriteInt(Key::SubsectionColumns, value); }

bool Settings::SubsectionRowMajor() { return ReadBool(Key::SubsectionRowMajor); }
void Settings::SetSubsectionRowMajor(bool value) { WriteBool(Key::SubsectionRowMajor, value); }

float Settings::PanelUserWidth() { return ReadFloat(Key::PanelUserWidth); }
void Settings::SetPanelUserWidth(float value) { WriteFloat(Key::PanelUserWidth, value); }
float Settings::PanelUserHeight() { return ReadFloat(Key::PanelUserHeight); }
void Settings::SetPanelUserHeight(float value) { WriteFloat(Key::PanelUserHeight, value); }

float Settings::PaletteWidth() { return ReadFloat(Key::PaletteWidth); }
// No clamp on write: 2000 is stored and reads back as 1200.
void Settings::SetPaletteWidth(float value) { WriteFloat(Key::PaletteWidth, value); }

float Settings::PaletteHeight() { return ReadFloat(Key::PaletteHeight); }
void Settings::SetPaletteHeight(float value) { WriteFloat(Key::PaletteHeight, value); }

int Settings::PanelOpacity() { return ReadInt(Key::PanelOpacity); }
// A written 50 is stored as 70 and reads 70; a stored 50 from elsewhere would read 100.
void Settings::SetPanelOpacity(int value) { WriteInt(Key::PanelOpacity, value); }

bool Settings::PanelNoOpenAnimation() { return ReadBool(Key::PanelNoOpenAnimation); }
void Settings::SetPanelNoOpenAnimation(bool value) { WriteBool(Key::PanelNoOpenAnimation, value); }

int Settings::PanelCursorAnchor() { return ReadInt(Key::PanelCursorAnchor); }
// A stored 5 reads back as 0, the default.
void Settings::SetPanelCursorAnchor(int value) { WriteInt(Key::PanelCursorAnchor, value); }

int Settings::RailIconSize() { return ReadInt(Key::RailIconSize); }
// A stored 0 or below reads 32.
void Settings::SetRailIconSize(int value) { WriteInt(Key::RailIconSize, value); }

QList<Favorite> Settings::ParseFavorites(const QString &text)
{
    QList<Favorite> favorites;
    // Lines are "type|name|target". The name sits between the first two bars and the target is
    // everything after the second, so "Type|Docs|a|b" has the target "a|b".
    for (const QString &line : NonEmptyLines(text)) {
        const qsizetype firstBar = line.indexOf(QLatin1Char('|'));
        if (firstBar < 0)
            continue;
        const qsizetype secondBar = line.indexOf(QLatin1Char('|'), firstBar + 1);
        if (secondBar < 0)
            continue;
        const QString target = line.mid(secondBar + 1);
        // Lines with fewer than two bars, an empty target, or a type that ParseFavoriteType
        // rejects are skipped; an empty name is kept.
        if (target.isEmpty())
            continue;
        const auto type = ParseFavoriteType(line.left(firstBar));
        if (!type)
            continue;
        Favorite favorite;
        favorite.Type = *type;
        favorite.Name = line.mid(firstBar + 1, secondBar - firstBar - 1);
        favorite.Target = target;
        favorites.append(favorite);
    }
    return favorites;
}

QString Settings::FormatFavorites(const QList<Favorite> &value)
{
    QStringList lines;
    lines.reserve(value.size());
    for (const Favorite &favorite : value) {
        QString name = favorite.Name;
        // Bars are stripped from the name and line feeds become spaces, so parsing finds the same
        // two separators. The target keeps its bars, since the parser takes everything after the
        // second bar.
        name.remove(QLatin1Char('|'));
        name.replace(LineFeed, QLatin1Char(' '));
        QString target = favorite.Target;
        target.remove(LineFeed);
        lines.append(FavoriteTypeName(favorite.Type) + QLatin1Char('|') + name + QLatin1Char('|') + target);
    }
    return lines.join(LineFeed);
}

QList<Favorite> Settings::Favorites() { return ParseFavorites(ReadString(Key::Favorites).value_or(QString())); }
void Settings::SetFavorites(const QList<Favorite> &value) { WriteString(Key::Favorites, FormatFavorites(value)); }

// ---- Clipboard.

int Settings::ClipboardMaxItems() { return ReadInt(Key::ClipboardMaxItems); }
void Settings::SetClipboardMaxItems(int value) { WriteInt(Key::ClipboardMaxItems, value); }

// ---- Lists.

QList<Settings::Website> Settings::ListUrls()
{
    QList<Website> websites;
    for (const QString &line : NonEmptyLines(ReadString(Key::ListUrls).value_or(QString()))) {
        // Lines are "name|url", split at the first bar. A bar at index 0 (empty name), no bar at
        // all, or a bar at the end (empty url) skips the line; the url may hold more bars.
        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        if (bar <= 0 || bar == line.size() - 1)
            continue;
        websites.append({ line.left(bar), line.mid(bar + 1) });
    }
    return websites;
}

void Settings::SetListUrls(const QList<Website> &value)
{
    QStringList lines;
    lines.reserve(value.size());
    for (const auto &[name, url] : value) {
        // Names lose their bars, so the first bar still splits the name from the url on reading.
        QString cleanName = name;
        cleanName.remove(QLatin1Char('|'));
        cleanName.replace(LineFeed, QLatin1Char(' '));
        QString cleanUrl = url;
        cleanUrl.remove(LineFeed);
        lines.append(cleanName + QLatin1Char('|') + cleanUrl);
    }
    WriteString(Key::ListUrls, lines.join(LineFeed));
}

QStringList Settings::ListFolders()
{
    // Only an absent key gives the standard folders. A stored empty text reads as an empty list,
    // so a cleared list stays cleared.
    if (!Store().ObjectForKey(KeyText(Key::ListFolders))) {
        // The desktop's own folders (user-dirs.dirs), which are $HOME/Desktop and so on when it names none.
        return {
            QStandardPaths::writableLocation(QStandardPaths::HomeLocation),
            QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
        };
    }
    return NonEmptyLines(ReadString(Key::ListFolders).value_or(QString()));
}
void Settings::SetListFolders(const QStringList &value) { WriteString(Key::ListFolders, value.join(LineFeed)); }

bool Settings::ShowTrashInFolders() { return ReadBool(Key::ShowTrashInFolders); }
void Settings::SetShowTrashInFolders(bool value) { WriteBool(Key::ShowTrashInFolders, value); }
bool Settings::OpenFoldersInDunmarrow() { return ReadBool(Key::OpenFoldersInDunmarrow); }
void Settings::SetOpenFoldersInDunmarrow(bool value) { WriteBool(Key::OpenFoldersInDunmarrow, value); }

QStringList Settings::ListApps() { return NonEmptyLines(ReadString(Key::ListApps).value_or(QString())); }
void Settings::SetListApps(const QStringList &value) { WriteString(Key::ListApps, value.join(LineFeed)); }

// ---- Timer.

QList<int> Settings::TimerPresets()
{
    QList<int> presets;
    const QString text = ReadString(Key::TimerPresets).value_or(QString());
    // Unparseable, zero and negative parts are dropped: "5,0,20" gives {5, 20}, while "0,abc,-5"
    // or no text gives the defaults.
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int value = TextNumbers::ParseInt32(part).value_or(0);
        if (value > 0)
            presets.append(value);
    }
    return presets.isEmpty() ? DefaultTimerPresets() : presets;
}
// Written as given; an empty list reads back as the defaults.
void Settings::SetTimerPresets(const QList<int> &value) { WriteString(Key::TimerPresets, FormatIntList(value)); }

QString Settings::TimerSoundPath() { return ReadText(Key::TimerSoundPath); }
void Settings::SetTimerSoundPath(const QString &value) { WriteString(Key::TimerSoundPath, value); }

int Settings::TimerSoundSeconds() { return ReadInt(Key::TimerSoundSeconds); }
void Settings::SetTimerSoundSeconds(int value) { WriteInt(Key::TimerSoundSeconds, value); }

bool Settings::TimerHideMenuCountdown() { return ReadBool(Key::TimerHideMenuCountdown); }
void Settings::SetTimerHideMenuCountdown(bool value) { WriteBool(Key::TimerHideMenuCountdown, value); }

// ---- Update.

bool Settings::NoUpdateReminders()
{
    const QString &key = KeyText(Key::NoUpdateReminders);
    // When never set, it follows the bundle's default, turned the other way round.
    return Store().ObjectForKey(key) ? Store().BoolForKey(key) : !Bundle::UpdateNoticesByDefault();
}
void Settings::SetNoUpdateReminders(bool value) { WriteBool(Key::NoUpdateReminders, value); }
QString Settings::IgnoredUpdateVersion() { return ReadText(Key::IgnoredUpdateVersion); }
void Settings::SetIgnoredUpdateVersion(const QString &value) { WriteString(Key::IgnoredUpdateVersion, value); }
std::optional<QString> Settings::LastUpdateCheck() { return ReadString(Key::LastUpdateCheck); }
void Settings::SetLastUpdateCheck(const QString &value) { WriteString(Key::LastUpdateCheck, value); }
std::optional<QString> Settings::NextTimeToCheckUpdates() { return ReadString(Key::NextTimeToCheckUpdates); }
void Settings::SetNextTimeToCheckUpdates(const QString &value) { WriteString(Key::NextTimeToCheckUpdates, value); }

// ---- App.

bool Settings::WelcomeShown() { return ReadBool(Key::WelcomeShown); }
void Settings::SetWelcomeShown(bool value) { WriteBool(Key::WelcomeShown, value); }

// ---- Colours.

QString Settings::FormatColor(const RgbaColor &color)
{
    // Red, green, blue and alpha joined by commas, each formatted through
    // TextNumbers::FormatFloat.
    return TextNumbers::FormatFloat(color.R) + QLatin1Char(',') + TextNumbers::FormatFloat(color.G) + QLatin1Char(',')
        + TextNumbers::FormatFloat(color.B) + QLatin1Char(',') + TextNumbers::FormatFloat(color.A);
}

std::optional<RgbaColor> Settings::ParseColor(const QString &text)
{
    // Needs exactly four comma-separated parts, each accepted by ParseFloat, or the result is
    // none; the values are not range-checked.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    float values[4];
    for (int i = 0; i < 4; ++i) {
        const auto value = TextNumbers::ParseFloat(parts[i]);
        if (!value)
            return std::nullopt;
        values[i] = *value;
    }
    return RgbaColor { values[0], values[1], values[2], values[3] };
}

// Goes through WriteString, so it synchronizes and raises the row's notices like any other setter.
void Settings::SetColor(Key key, const RgbaColor &color) { WriteString(key, FormatColor(color)); }

// Retries the disk write of values already in memory and reports the outcome as a write would.
void Settings::SaveIfUnsaved() { Synchronize(); }

RgbaColor Settings::GetColor(Key key, const RgbaColor &fallback)
{
    const auto text = ReadString(key);
    // No preview is read here, and unparseable stored text also gives the fallback.
    return text ? ParseColor(*text).value_or(fallback) : fallback;
}

// ---- Per-section item columns.

std::optional<int> Settings::SubsectionOverrideFor(int kind)
{
    const QString text = ReadString(Key::SectionSubColumns).value_or(QString());
    // The first valid entry for the kind wins. An entry out of range is skipped, so "16:5,16:3"
    // gives 3 for kind 16.
    for (const QString &entry : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (const auto columns = ColumnsOfEntry(entry, kind))
            return columns;
    }
    return std::nullopt;
}

// With no valid override, it returns the shared count, which does consult previews and its read
// rule.
int Settings::SubsectionColumnsFor(int kind) { return SubsectionOverrideFor(kind).value_or(SubsectionColumns()); }

void Settings::SetSubsectionColumnsFor(int kind, std::optional<int> columns)
{
    const Key key = Key::SectionSubColumns;
    // The colon keeps kinds apart: the prefix "1:" removes "1:2" but not "16:2".
    const QString prefix = TextNumbers::FormatInt(kind) + QLatin1Char(':');
    QStringList entries;
    for (const QString &entry : ReadString(key).value_or(QString()).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Every entry of this kind is removed, including duplicates and invalid ones.
        if (!entry.startsWith(prefix))
            entries.append(entry);
    }
    // No count, or a count outside 1..3, leaves the kind without an override.
    if (columns && IsSubsectionColumnCount(*columns))
        entries.append(prefix + TextNumbers::FormatInt(*columns));
    // Written and announced even when the text is unchanged.
    WriteString(key, entries.join(QLatin1Char(',')));
}

// Stores empty text rather than removing the key, so every kind then reads the shared count.
void Settings::ClearSubsectionOverrides() { WriteString(Key::SectionSubColumns, QString()); }
