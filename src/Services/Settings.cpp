#include "Services/Settings.h"

#include "Services/CountdownTimerService.h"
#include "Services/PanelData.h"
#include "Services/TextNumbers.h"
#include "Services/ThemeService.h"
#include "platform/Bundle.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"

#include <QHash>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace {

using Definition = Settings::Definition;
using Kind = Definition::Kind;
using Rule = Definition::Rule;
using Notice = Settings::Notice;
using Notices = Settings::Notices;

// What a change of a panel look setting reaches: the sections it draws and the look-changed notice.
constexpr Notices PanelAndLook = Notices(Notice::PanelSections) | Notice::Look;

thread_local int t_groupDepth = 0;
thread_local Notices t_heldNotices;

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
    if (t_groupDepth > 0) {
        t_heldNotices |= notices;
        return;
    }
    if (notices & Notice::PanelSections)
        PanelData::Bump();
    // Their listeners live on the GUI thread; a write from elsewhere reaches them through a post.
    if (const Notices gui = notices & (Notices(Notice::Look) | Notice::Countdown)) {
        if (MainThread::IsCurrent())
            RaiseGuiNotices(gui);
        else
            MainThread::Post([gui] { RaiseGuiNotices(gui); });
    }
    Q_EMIT Settings::Shared().Changed(notices);
}

void RaiseFor(const QString &key) { Raise(Settings::Find(key).Notify); }

Definition Heard(Definition row, Notices notices)
{
    row.Notify = notices;
    return row;
}

UserDefaults &Store() { return UserDefaults::Standard(); }

const QChar LineFeed(u'\n');

Definition Switch(const char *key, bool defaultValue)
{
    Definition row;
    row.Key = QString::fromLatin1(key);
    row.Type = Kind::Bool;
    row.Default = defaultValue ? 1 : 0;
    return row;
}

Definition Number(const char *key, Kind type, double defaultValue, Rule rule = Rule::AsStored, double minimum = 0,
                  double maximum = 0, bool clampOnWrite = false)
{
    Definition row;
    row.Key = QString::fromLatin1(key);
    row.Type = type;
    row.Default = defaultValue;
    row.ReadRule = rule;
    row.Minimum = minimum;
    row.Maximum = maximum;
    row.ClampOnWrite = clampOnWrite;
    return row;
}

Definition Text(const char *key, const QString &defaultText = {})
{
    Definition row;
    row.Key = QString::fromLatin1(key);
    row.Type = Kind::Text;
    row.DefaultText = defaultText;
    return row;
}

Definition Color(const char *key, RgbaColor defaultColor)
{
    Definition row;
    row.Key = QString::fromLatin1(key);
    row.Type = Kind::Color;
    row.DefaultColor = defaultColor;
    return row;
}

Definition Encoded(const char *key)
{
    Definition row;
    row.Key = QString::fromLatin1(key);
    row.Type = Kind::Encoded;
    return row;
}

double ApplyReadRule(const Definition &row, double value)
{
    switch (row.ReadRule) {
    case Rule::AsStored:
        return value;
    case Rule::NonPositiveIsDefault:
        return value <= 0 ? row.Default : value;
    case Rule::ZeroIsDefault:
        return value == 0 ? row.Default : value;
    case Rule::OutsideRangeIsDefault:
        return value >= row.Minimum && value <= row.Maximum ? value : row.Default;
    case Rule::Clamped:
        return value <= 0 ? row.Default : std::clamp(value, row.Minimum, row.Maximum);
    }
    return value;
}

double ApplyWriteRule(const Definition &row, double value)
{
    if (!row.ClampOnWrite)
        return value;
    // A NaN would pass std::clamp unchanged; it reads as the default anyway, so store the default instead.
    return std::isnan(value) ? row.Default : std::clamp(value, row.Minimum, row.Maximum);
}

// Switches that default to true: absent reads true, anything present goes through the typed reader.
bool ReadBool(const QString &key)
{
    const Definition &row = Settings::Find(key);
    if (row.Default != 0 && !Store().ObjectForKey(key))
        return true;
    return Store().BoolForKey(key);
}

int ReadInt(const QString &key)
{
    const double stored = static_cast<int32_t>(Store().IntegerForKey(key));
    return static_cast<int>(ApplyReadRule(Settings::Find(key), stored));
}

float ReadFloat(const QString &key)
{
    return static_cast<float>(ApplyReadRule(Settings::Find(key), Store().FloatForKey(key)));
}

std::optional<QString> ReadString(const QString &key) { return Store().StringForKey(key); }
QString ReadText(const QString &key) { return ReadString(key).value_or(Settings::Find(key).DefaultText); }

void WriteBool(const QString &key, bool value)
{
    Store().SetBool(key, value);
    Store().Synchronize();
    RaiseFor(key);
}

void WriteInt(const QString &key, int value)
{
    Store().SetInteger(key, static_cast<int>(ApplyWriteRule(Settings::Find(key), value)));
    Store().Synchronize();
    RaiseFor(key);
}

void WriteFloat(const QString &key, float value)
{
    Store().SetFloat(key, static_cast<float>(ApplyWriteRule(Settings::Find(key), value)));
    Store().Synchronize();
    RaiseFor(key);
}

void WriteString(const QString &key, const QString &value)
{
    Store().SetString(key, value);
    Store().Synchronize();
    RaiseFor(key);
}

QStringList NonEmptyLines(const QString &text) { return text.split(LineFeed, Qt::SkipEmptyParts); }

QList<int> ParseIntList(const QString &text)
{
    QList<int> values;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (const auto value = TextNumbers::ParseInt32(part))
            values.append(*value);
    }
    return values;
}

QString FormatIntList(const QList<int> &values)
{
    QStringList parts;
    parts.reserve(values.size());
    for (int value : values)
        parts.append(TextNumbers::FormatInt(value));
    return parts.join(QLatin1Char(','));
}

QList<int> DefaultSectionOrder() { return { 1, 2, 4, 8, 16, 32, 64 }; }
QList<int> DefaultTimerPresets() { return { 5, 10, 15, 25, 45, 60 }; }

// A per-section column count takes the range of the shared one.
bool IsSubsectionColumnCount(int columns)
{
    const Definition &row = Settings::Find(u"Panel.SubsectionColumns");
    return columns >= row.Minimum && columns <= row.Maximum;
}

// Per-section column entries "kind:columns".
std::optional<int> ColumnsOfEntry(const QString &entry, int kind)
{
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

const QList<Settings::Definition> &Settings::Table()
{
    static const QList<Definition> rows {
        Heard(Switch("Trigger.LongRightClick", true), Notice::Triggers),
        // The preferences offer 100 to 1000 ms; a hand-edited value outside still reads as stored.
        Number("Trigger.LongRightClickHoldMs", Kind::Int, 300, Rule::NonPositiveIsDefault, 100, 1000),
        Heard(Number("Trigger.MouseButton", Kind::Int, 0), Notice::Triggers),
        Heard(Encoded("Trigger.Hotkey"), Notice::Triggers),
        Switch("Trigger.HotkeyShowsActions", false),
        Switch("Trigger.HotkeyAtCursor", false),
        Number("Panel.DefaultExpandedSections", Kind::Int, 0),
        Heard(Text("Panel.FontName"), PanelAndLook),
        Heard(Number("Panel.FontSize", Kind::Float, 13, Rule::Clamped, 10, 20, true), PanelAndLook),
        Heard(Text("Panel.RailStyle"), PanelAndLook),
        Heard(Text("Panel.RailImage"), PanelAndLook),
        Heard(Switch("Panel.RailHorizontal", true), PanelAndLook),
        Heard(Switch("Panel.RailHidden", false), PanelAndLook),
        Heard(Switch("Panel.RailGradientFlipped", false), PanelAndLook),
        Heard(Color("Panel.CustomGradientStart", { 1.0f, 0.37f, 0.23f, 0.88f }), PanelAndLook),
        Heard(Color("Panel.CustomGradientEnd", { 1.0f, 0.58f, 0.0f, 0.88f }), PanelAndLook),
        // The theme is heard through ThemeService::SetTheme, which every change of the look goes through.
        Color("Panel.CustomThemeBackground", { 0.12f, 0.12f, 0.18f, 0.55f }),
        Color("Panel.CustomThemeAccent", { 0.54f, 0.71f, 0.98f, 1.0f }),
        Switch("Panel.CustomThemeIsDark", true),
        // Its writers differ in what they mark: adding a file turns the Files section on and marks only it.
        Encoded("Panel.SectionOrder"),
        Text("Panel.ThemeName", QStringLiteral("Default")),
        Heard(Switch("Panel.SectionRowMajor", false), PanelAndLook),
        Heard(Switch("Panel.ShowDigitHints", false), PanelAndLook),
        Heard(Number("Panel.SectionColumns", Kind::Int, 1, Rule::OutsideRangeIsDefault, 1, 3), PanelAndLook),
        Heard(Number("Panel.SubsectionColumns", Kind::Int, 1, Rule::OutsideRangeIsDefault, 1, 3), PanelAndLook),
        Heard(Switch("Panel.SubsectionRowMajor", false), PanelAndLook),
        Heard(Encoded("Panel.SectionSubColumns"), PanelAndLook),
        Number("Panel.UserWidth", Kind::Float, 0),
        Number("Panel.UserHeight", Kind::Float, 0),
        Number("Panel.PaletteWidth", Kind::Float, 704, Rule::Clamped, 480, 1200),
        Number("Panel.PaletteHeight", Kind::Float, 344, Rule::Clamped, 300, 900),
        Heard(Number("Panel.Opacity", Kind::Int, 100, Rule::OutsideRangeIsDefault, 70, 100, true), PanelAndLook),
        Switch("Panel.NoOpenAnimation", true),
        Number("Panel.CursorAnchor", Kind::Int, 0, Rule::OutsideRangeIsDefault, 0, 3),
        Heard(Number("Panel.RailIconSize", Kind::Int, 32, Rule::NonPositiveIsDefault), PanelAndLook),
        Encoded("Panel.Favourites"),
        Number("Clipboard.MaxItems", Kind::Int, 50, Rule::NonPositiveIsDefault),
        Heard(Encoded("Lists.Urls"), Notice::PanelSections),
        // The folder and app lists tell their own listeners: the panel's own removal of a missing entry marks only
        // its section, every other writer marks them all.
        Encoded("Lists.Folders"),
        Heard(Switch("Lists.ShowTrashInFolders", true), Notice::PanelSections),
        Switch("Lists.OpenFoldersInDunmarrow", false),
        Encoded("Lists.Apps"),
        Heard(Encoded("Timer.Presets"), Notice::PanelSections),
        Text("Timer.SoundPath"),
        Number("Timer.SoundSeconds", Kind::Int, 10, Rule::ZeroIsDefault),
        Heard(Switch("Timer.HideMenuCountdown", false), Notice::Countdown),
        Switch("Update.NoNotifications", false),
        Text("Update.IgnoredVersion"),
        Text("Update.LastCheck"),
        Text("Update.NextTimeToCheckUpdates"),
        Switch("App.WelcomeShown", false),
    };
    return rows;
}

const Settings::Definition &Settings::Find(QStringView key)
{
    static const QHash<QString, qsizetype> index = [] {
        QHash<QString, qsizetype> byKey;
        for (qsizetype i = 0; i < Table().size(); ++i)
            byKey.insert(Table().at(i).Key, i);
        return byKey;
    }();
    const qsizetype at = index.value(key.toString(), -1);
    Q_ASSERT_X(at >= 0, "Settings::Find", "a key that is not in the table");
    return Table().at(at < 0 ? 0 : at);
}

Settings::ChangeGroup::ChangeGroup() { ++t_groupDepth; }

Settings::ChangeGroup::~ChangeGroup()
{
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

void Settings::ResetForTesting() { disconnect(&Shared(), &Settings::Changed, nullptr, nullptr); }

const QStringList &Settings::AllKeys()
{
    static const QStringList keys = [] {
        QStringList all;
        for (const Definition &row : Table())
            all.append(row.Key);
        return all;
    }();
    return keys;
}

namespace {

RgbaColor ReadColor(const QString &key) { return Settings::GetColor(key, Settings::Find(key).DefaultColor); }

}

// ---- Trigger.

bool Settings::TriggerLongRightClick() { return ReadBool(QStringLiteral("Trigger.LongRightClick")); }
void Settings::SetTriggerLongRightClick(bool value) { WriteBool(QStringLiteral("Trigger.LongRightClick"), value); }

int Settings::TriggerLongRightClickHoldMs() { return ReadInt(QStringLiteral("Trigger.LongRightClickHoldMs")); }
void Settings::SetTriggerLongRightClickHoldMs(int value) { WriteInt(QStringLiteral("Trigger.LongRightClickHoldMs"), value); }

int Settings::TriggerMouseButton() { return ReadInt(QStringLiteral("Trigger.MouseButton")); }
void Settings::SetTriggerMouseButton(int value) { WriteInt(QStringLiteral("Trigger.MouseButton"), value); }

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
    return TextNumbers::FormatInt(value.KeyCode) + QLatin1Char(':') + TextNumbers::FormatInt(value.Modifiers);
}

Settings::Hotkey Settings::TriggerHotkey() { return ParseHotkey(ReadString(QStringLiteral("Trigger.Hotkey"))); }
void Settings::SetTriggerHotkey(Hotkey value) { WriteString(QStringLiteral("Trigger.Hotkey"), FormatHotkey(value)); }

bool Settings::HotkeyShowsActions() { return ReadBool(QStringLiteral("Trigger.HotkeyShowsActions")); }
void Settings::SetHotkeyShowsActions(bool value) { WriteBool(QStringLiteral("Trigger.HotkeyShowsActions"), value); }
bool Settings::HotkeyShowsAtCursor() { return ReadBool(QStringLiteral("Trigger.HotkeyAtCursor")); }
void Settings::SetHotkeyShowsAtCursor(bool value) { WriteBool(QStringLiteral("Trigger.HotkeyAtCursor"), value); }

// ---- Panel.

int Settings::DefaultExpandedSections() { return ReadInt(QStringLiteral("Panel.DefaultExpandedSections")); }
void Settings::SetDefaultExpandedSections(int value) { WriteInt(QStringLiteral("Panel.DefaultExpandedSections"), value); }

QString Settings::PanelFontName() { return ReadText(QStringLiteral("Panel.FontName")); }
void Settings::SetPanelFontName(const QString &value) { WriteString(QStringLiteral("Panel.FontName"), value); }

float Settings::PanelFontSize() { return ReadFloat(QStringLiteral("Panel.FontSize")); }
void Settings::SetPanelFontSize(float value) { WriteFloat(QStringLiteral("Panel.FontSize"), value); }

QString Settings::RailStyle() { return ReadText(QStringLiteral("Panel.RailStyle")); }
void Settings::SetRailStyle(const QString &value) { WriteString(QStringLiteral("Panel.RailStyle"), value); }
QString Settings::RailImageName() { return ReadText(QStringLiteral("Panel.RailImage")); }
void Settings::SetRailImageName(const QString &value) { WriteString(QStringLiteral("Panel.RailImage"), value); }

bool Settings::RailHorizontal() { return ReadBool(QStringLiteral("Panel.RailHorizontal")); }
void Settings::SetRailHorizontal(bool value) { WriteBool(QStringLiteral("Panel.RailHorizontal"), value); }
bool Settings::RailHidden() { return ReadBool(QStringLiteral("Panel.RailHidden")); }
void Settings::SetRailHidden(bool value) { WriteBool(QStringLiteral("Panel.RailHidden"), value); }
bool Settings::RailGradientFlipped() { return ReadBool(QStringLiteral("Panel.RailGradientFlipped")); }
void Settings::SetRailGradientFlipped(bool value) { WriteBool(QStringLiteral("Panel.RailGradientFlipped"), value); }

RgbaColor Settings::CustomGradientStart() { return ReadColor(QStringLiteral("Panel.CustomGradientStart")); }
RgbaColor Settings::CustomGradientEnd() { return ReadColor(QStringLiteral("Panel.CustomGradientEnd")); }
RgbaColor Settings::CustomThemeBackground() { return ReadColor(QStringLiteral("Panel.CustomThemeBackground")); }
RgbaColor Settings::CustomThemeAccent() { return ReadColor(QStringLiteral("Panel.CustomThemeAccent")); }

bool Settings::CustomThemeIsDark() { return ReadBool(QStringLiteral("Panel.CustomThemeIsDark")); }
void Settings::SetCustomThemeIsDark(bool value) { WriteBool(QStringLiteral("Panel.CustomThemeIsDark"), value); }

QList<int> Settings::ParseSectionOrder(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return DefaultSectionOrder();
    // A set of the kinds seen: a hand-edited order of many thousand numbers must not cost quadratic time.
    QList<int> order;
    QSet<int> seen;
    for (int value : ParseIntList(*text)) {
        if (!seen.contains(value)) {
            seen.insert(value);
            order.append(value);
        }
    }
    return order;
}

QString Settings::FormatSectionOrder(const QList<int> &value) { return FormatIntList(value); }

QList<int> Settings::SectionOrder() { return ParseSectionOrder(ReadString(QStringLiteral("Panel.SectionOrder"))); }
void Settings::SetSectionOrder(const QList<int> &value) { WriteString(QStringLiteral("Panel.SectionOrder"), FormatSectionOrder(value)); }

QString Settings::ThemeName() { return ReadText(QStringLiteral("Panel.ThemeName")); }
void Settings::SetThemeName(const QString &value) { WriteString(QStringLiteral("Panel.ThemeName"), value); }

bool Settings::SectionRowMajor() { return ReadBool(QStringLiteral("Panel.SectionRowMajor")); }
void Settings::SetSectionRowMajor(bool value) { WriteBool(QStringLiteral("Panel.SectionRowMajor"), value); }
bool Settings::ShowDigitHints() { return ReadBool(QStringLiteral("Panel.ShowDigitHints")); }
void Settings::SetShowDigitHints(bool value) { WriteBool(QStringLiteral("Panel.ShowDigitHints"), value); }

int Settings::SectionColumns() { return ReadInt(QStringLiteral("Panel.SectionColumns")); }
void Settings::SetSectionColumns(int value) { WriteInt(QStringLiteral("Panel.SectionColumns"), value); }

int Settings::SubsectionColumns() { return ReadInt(QStringLiteral("Panel.SubsectionColumns")); }
void Settings::SetSubsectionColumns(int value) { WriteInt(QStringLiteral("Panel.SubsectionColumns"), value); }

bool Settings::SubsectionRowMajor() { return ReadBool(QStringLiteral("Panel.SubsectionRowMajor")); }
void Settings::SetSubsectionRowMajor(bool value) { WriteBool(QStringLiteral("Panel.SubsectionRowMajor"), value); }

float Settings::PanelUserWidth() { return ReadFloat(QStringLiteral("Panel.UserWidth")); }
void Settings::SetPanelUserWidth(float value) { WriteFloat(QStringLiteral("Panel.UserWidth"), value); }
float Settings::PanelUserHeight() { return ReadFloat(QStringLiteral("Panel.UserHeight")); }
void Settings::SetPanelUserHeight(float value) { WriteFloat(QStringLiteral("Panel.UserHeight"), value); }

float Settings::PaletteWidth() { return ReadFloat(QStringLiteral("Panel.PaletteWidth")); }
void Settings::SetPaletteWidth(float value) { WriteFloat(QStringLiteral("Panel.PaletteWidth"), value); }

float Settings::PaletteHeight() { return ReadFloat(QStringLiteral("Panel.PaletteHeight")); }
void Settings::SetPaletteHeight(float value) { WriteFloat(QStringLiteral("Panel.PaletteHeight"), value); }

int Settings::PanelOpacity() { return ReadInt(QStringLiteral("Panel.Opacity")); }
void Settings::SetPanelOpacity(int value) { WriteInt(QStringLiteral("Panel.Opacity"), value); }

bool Settings::PanelNoOpenAnimation() { return ReadBool(QStringLiteral("Panel.NoOpenAnimation")); }
void Settings::SetPanelNoOpenAnimation(bool value) { WriteBool(QStringLiteral("Panel.NoOpenAnimation"), value); }

int Settings::PanelCursorAnchor() { return ReadInt(QStringLiteral("Panel.CursorAnchor")); }
void Settings::SetPanelCursorAnchor(int value) { WriteInt(QStringLiteral("Panel.CursorAnchor"), value); }

int Settings::RailIconSize() { return ReadInt(QStringLiteral("Panel.RailIconSize")); }
void Settings::SetRailIconSize(int value) { WriteInt(QStringLiteral("Panel.RailIconSize"), value); }

QList<Favorite> Settings::ParseFavorites(const QString &text)
{
    QList<Favorite> favorites;
    for (const QString &line : NonEmptyLines(text)) {
        const qsizetype firstBar = line.indexOf(QLatin1Char('|'));
        if (firstBar < 0)
            continue;
        const qsizetype secondBar = line.indexOf(QLatin1Char('|'), firstBar + 1);
        if (secondBar < 0)
            continue;
        const QString target = line.mid(secondBar + 1);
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
        name.remove(QLatin1Char('|'));
        name.replace(LineFeed, QLatin1Char(' '));
        QString target = favorite.Target;
        target.remove(LineFeed);
        lines.append(FavoriteTypeName(favorite.Type) + QLatin1Char('|') + name + QLatin1Char('|') + target);
    }
    return lines.join(LineFeed);
}

QList<Favorite> Settings::Favorites() { return ParseFavorites(ReadString(QStringLiteral("Panel.Favourites")).value_or(QString())); }
void Settings::SetFavorites(const QList<Favorite> &value) { WriteString(QStringLiteral("Panel.Favourites"), FormatFavorites(value)); }

// ---- Clipboard.

int Settings::ClipboardMaxItems() { return ReadInt(QStringLiteral("Clipboard.MaxItems")); }
void Settings::SetClipboardMaxItems(int value) { WriteInt(QStringLiteral("Clipboard.MaxItems"), value); }

// ---- Lists.

QList<Settings::Website> Settings::ListUrls()
{
    QList<Website> websites;
    for (const QString &line : NonEmptyLines(ReadString(QStringLiteral("Lists.Urls")).value_or(QString()))) {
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
        QString cleanName = name;
        cleanName.remove(QLatin1Char('|'));
        cleanName.replace(LineFeed, QLatin1Char(' '));
        QString cleanUrl = url;
        cleanUrl.remove(LineFeed);
        lines.append(cleanName + QLatin1Char('|') + cleanUrl);
    }
    WriteString(QStringLiteral("Lists.Urls"), lines.join(LineFeed));
}

QStringList Settings::ListFolders()
{
    const QString key = QStringLiteral("Lists.Folders");
    if (!Store().ObjectForKey(key)) {
        // The desktop's own folders (user-dirs.dirs), which are $HOME/Desktop and so on when it names none.
        return {
            QStandardPaths::writableLocation(QStandardPaths::HomeLocation),
            QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
        };
    }
    return NonEmptyLines(ReadString(key).value_or(QString()));
}
void Settings::SetListFolders(const QStringList &value) { WriteString(QStringLiteral("Lists.Folders"), value.join(LineFeed)); }

bool Settings::ShowTrashInFolders() { return ReadBool(QStringLiteral("Lists.ShowTrashInFolders")); }
void Settings::SetShowTrashInFolders(bool value) { WriteBool(QStringLiteral("Lists.ShowTrashInFolders"), value); }
bool Settings::OpenFoldersInDunmarrow() { return ReadBool(QStringLiteral("Lists.OpenFoldersInDunmarrow")); }
void Settings::SetOpenFoldersInDunmarrow(bool value) { WriteBool(QStringLiteral("Lists.OpenFoldersInDunmarrow"), value); }

QStringList Settings::ListApps() { return NonEmptyLines(ReadString(QStringLiteral("Lists.Apps")).value_or(QString())); }
void Settings::SetListApps(const QStringList &value) { WriteString(QStringLiteral("Lists.Apps"), value.join(LineFeed)); }

// ---- Timer.

QList<int> Settings::TimerPresets()
{
    QList<int> presets;
    const QString text = ReadString(QStringLiteral("Timer.Presets")).value_or(QString());
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int value = TextNumbers::ParseInt32(part).value_or(0);
        if (value > 0)
            presets.append(value);
    }
    return presets.isEmpty() ? DefaultTimerPresets() : presets;
}
void Settings::SetTimerPresets(const QList<int> &value) { WriteString(QStringLiteral("Timer.Presets"), FormatIntList(value)); }

QString Settings::TimerSoundPath() { return ReadText(QStringLiteral("Timer.SoundPath")); }
void Settings::SetTimerSoundPath(const QString &value) { WriteString(QStringLiteral("Timer.SoundPath"), value); }

int Settings::TimerSoundSeconds() { return ReadInt(QStringLiteral("Timer.SoundSeconds")); }
void Settings::SetTimerSoundSeconds(int value) { WriteInt(QStringLiteral("Timer.SoundSeconds"), value); }

bool Settings::TimerHideMenuCountdown() { return ReadBool(QStringLiteral("Timer.HideMenuCountdown")); }
void Settings::SetTimerHideMenuCountdown(bool value) { WriteBool(QStringLiteral("Timer.HideMenuCountdown"), value); }

// ---- Update.

bool Settings::NoUpdateReminders()
{
    const QString key = QStringLiteral("Update.NoNotifications");
    return Store().ObjectForKey(key) ? Store().BoolForKey(key) : !Bundle::UpdateNoticesByDefault();
}
void Settings::SetNoUpdateReminders(bool value) { WriteBool(QStringLiteral("Update.NoNotifications"), value); }
QString Settings::IgnoredUpdateVersion() { return ReadText(QStringLiteral("Update.IgnoredVersion")); }
void Settings::SetIgnoredUpdateVersion(const QString &value) { WriteString(QStringLiteral("Update.IgnoredVersion"), value); }
std::optional<QString> Settings::LastUpdateCheck() { return ReadString(QStringLiteral("Update.LastCheck")); }
void Settings::SetLastUpdateCheck(const QString &value) { WriteString(QStringLiteral("Update.LastCheck"), value); }
std::optional<QString> Settings::NextTimeToCheckUpdates() { return ReadString(QStringLiteral("Update.NextTimeToCheckUpdates")); }
void Settings::SetNextTimeToCheckUpdates(const QString &value) { WriteString(QStringLiteral("Update.NextTimeToCheckUpdates"), value); }

// ---- App.

bool Settings::WelcomeShown() { return ReadBool(QStringLiteral("App.WelcomeShown")); }
void Settings::SetWelcomeShown(bool value) { WriteBool(QStringLiteral("App.WelcomeShown"), value); }

// ---- Colours.

QString Settings::FormatColor(const RgbaColor &color)
{
    return TextNumbers::FormatFloat(color.R) + QLatin1Char(',') + TextNumbers::FormatFloat(color.G)
        + QLatin1Char(',') + TextNumbers::FormatFloat(color.B) + QLatin1Char(',') + TextNumbers::FormatFloat(color.A);
}

std::optional<RgbaColor> Settings::ParseColor(const QString &text)
{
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

void Settings::SetColor(const QString &key, const RgbaColor &color) { WriteString(key, FormatColor(color)); }

RgbaColor Settings::GetColor(const QString &key, const RgbaColor &fallback)
{
    const auto text = ReadString(key);
    return text ? ParseColor(*text).value_or(fallback) : fallback;
}

// ---- Per-section item columns.

std::optional<int> Settings::SubsectionOverrideFor(int kind)
{
    const QString text = ReadString(QStringLiteral("Panel.SectionSubColumns")).value_or(QString());
    for (const QString &entry : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (const auto columns = ColumnsOfEntry(entry, kind))
            return columns;
    }
    return std::nullopt;
}

int Settings::SubsectionColumnsFor(int kind) { return SubsectionOverrideFor(kind).value_or(SubsectionColumns()); }

void Settings::SetSubsectionColumnsFor(int kind, std::optional<int> columns)
{
    const QString key = QStringLiteral("Panel.SectionSubColumns");
    const QString prefix = TextNumbers::FormatInt(kind) + QLatin1Char(':');
    QStringList entries;
    for (const QString &entry : ReadString(key).value_or(QString()).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!entry.startsWith(prefix))
            entries.append(entry);
    }
    if (columns && IsSubsectionColumnCount(*columns))
        entries.append(prefix + TextNumbers::FormatInt(*columns));
    WriteString(key, entries.join(QLatin1Char(',')));
}

void Settings::ClearSubsectionOverrides() { WriteString(QStringLiteral("Panel.SectionSubColumns"), QString()); }
