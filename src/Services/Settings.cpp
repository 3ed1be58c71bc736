#include "Services/Settings.h"

#include "Services/TextNumbers.h"
#include "platform/UserDefaults.h"

#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace {

UserDefaults &Store() { return UserDefaults::Standard(); }

const QChar LineFeed(u'\n');

bool ReadBool(const QString &key) { return Store().BoolForKey(key); }

// Five switches default to true: absent reads true, anything present goes through the typed reader.
bool ReadBoolDefaultTrue(const QString &key)
{
    return Store().ObjectForKey(key) ? Store().BoolForKey(key) : true;
}

int ReadInt(const QString &key) { return static_cast<int32_t>(Store().IntegerForKey(key)); }
float ReadFloat(const QString &key) { return Store().FloatForKey(key); }
std::optional<QString> ReadString(const QString &key) { return Store().StringForKey(key); }

void WriteBool(const QString &key, bool value)
{
    Store().SetBool(key, value);
    Store().Synchronize();
}

void WriteInt(const QString &key, int value)
{
    Store().SetInteger(key, value);
    Store().Synchronize();
}

void WriteFloat(const QString &key, float value)
{
    Store().SetFloat(key, value);
    Store().Synchronize();
}

void WriteString(const QString &key, const QString &value)
{
    Store().SetString(key, value);
    Store().Synchronize();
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

const RgbaColor DefaultGradientStart { 1.0f, 0.37f, 0.23f, 0.88f };
const RgbaColor DefaultGradientEnd { 1.0f, 0.58f, 0.0f, 0.88f };
const RgbaColor DefaultThemeBackground { 0.12f, 0.12f, 0.18f, 0.55f };
const RgbaColor DefaultThemeAccent { 0.54f, 0.71f, 0.98f, 1.0f };

// Per-section column entries "kind:columns".
std::optional<int> ColumnsOfEntry(const QString &entry, int kind)
{
    const QStringList parts = entry.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    const auto entryKind = TextNumbers::ParseInt32(parts[0]);
    const auto columns = TextNumbers::ParseInt32(parts[1]);
    if (!entryKind || *entryKind != kind || !columns || *columns < 1 || *columns > 3)
        return std::nullopt;
    return columns;
}

}

const QStringList &Settings::AllKeys()
{
    static const QStringList keys {
        QStringLiteral("Trigger.LongRightClick"),
        QStringLiteral("Trigger.LongRightClickHoldMs"),
        QStringLiteral("Trigger.MouseButton"),
        QStringLiteral("Trigger.Hotkey"),
        QStringLiteral("Trigger.HotkeyShowsActions"),
        QStringLiteral("Trigger.HotkeyAtCursor"),
        QStringLiteral("Panel.DefaultExpandedSections"),
        QStringLiteral("Panel.FontName"),
        QStringLiteral("Panel.FontSize"),
        QStringLiteral("Panel.RailStyle"),
        QStringLiteral("Panel.RailImage"),
        QStringLiteral("Panel.RailHorizontal"),
        QStringLiteral("Panel.RailHidden"),
        QStringLiteral("Panel.RailGradientFlipped"),
        QStringLiteral("Panel.CustomGradientStart"),
        QStringLiteral("Panel.CustomGradientEnd"),
        QStringLiteral("Panel.CustomThemeBackground"),
        QStringLiteral("Panel.CustomThemeAccent"),
        QStringLiteral("Panel.CustomThemeIsDark"),
        QStringLiteral("Panel.SectionOrder"),
        QStringLiteral("Panel.ThemeName"),
        QStringLiteral("Panel.SectionRowMajor"),
        QStringLiteral("Panel.ShowDigitHints"),
        QStringLiteral("Panel.SectionColumns"),
        QStringLiteral("Panel.SubsectionColumns"),
        QStringLiteral("Panel.SubsectionRowMajor"),
        QStringLiteral("Panel.SectionSubColumns"),
        QStringLiteral("Panel.UserWidth"),
        QStringLiteral("Panel.UserHeight"),
        QStringLiteral("Panel.PaletteWidth"),
        QStringLiteral("Panel.PaletteHeight"),
        QStringLiteral("Panel.Opacity"),
        QStringLiteral("Panel.NoOpenAnimation"),
        QStringLiteral("Panel.CursorAnchor"),
        QStringLiteral("Panel.RailIconSize"),
        QStringLiteral("Panel.Favourites"),
        QStringLiteral("Clipboard.MaxItems"),
        QStringLiteral("Lists.Urls"),
        QStringLiteral("Lists.Folders"),
        QStringLiteral("Lists.ShowTrashInFolders"),
        QStringLiteral("Lists.OpenFoldersInDunmarrow"),
        QStringLiteral("Lists.Apps"),
        QStringLiteral("Timer.Presets"),
        QStringLiteral("Timer.SoundPath"),
        QStringLiteral("Timer.SoundSeconds"),
        QStringLiteral("Timer.HideMenuCountdown"),
        QStringLiteral("Update.NoNotifications"),
        QStringLiteral("Update.IgnoredVersion"),
        QStringLiteral("Update.LastCheck"),
        QStringLiteral("Update.NextTimeToCheckUpdates"),
        QStringLiteral("App.WelcomeShown"),
    };
    return keys;
}

// ---- Trigger.

bool Settings::TriggerLongRightClick() { return ReadBoolDefaultTrue(QStringLiteral("Trigger.LongRightClick")); }
void Settings::SetTriggerLongRightClick(bool value) { WriteBool(QStringLiteral("Trigger.LongRightClick"), value); }

int Settings::TriggerLongRightClickHoldMs()
{
    const int value = ReadInt(QStringLiteral("Trigger.LongRightClickHoldMs"));
    return value <= 0 ? 300 : value;
}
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

QString Settings::PanelFontName() { return ReadString(QStringLiteral("Panel.FontName")).value_or(QString()); }
void Settings::SetPanelFontName(const QString &value) { WriteString(QStringLiteral("Panel.FontName"), value); }

float Settings::PanelFontSize()
{
    const float value = ReadFloat(QStringLiteral("Panel.FontSize"));
    if (value <= 0)
        return 13;
    return std::clamp(value, 10.0f, 20.0f);
}
void Settings::SetPanelFontSize(float value)
{
    // A NaN would pass std::clamp unchanged; it reads as absent (13) anyway, so store the default instead.
    WriteFloat(QStringLiteral("Panel.FontSize"), std::isnan(value) ? 13.0f : std::clamp(value, 10.0f, 20.0f));
}

QString Settings::RailStyle() { return ReadString(QStringLiteral("Panel.RailStyle")).value_or(QString()); }
void Settings::SetRailStyle(const QString &value) { WriteString(QStringLiteral("Panel.RailStyle"), value); }
QString Settings::RailImageName() { return ReadString(QStringLiteral("Panel.RailImage")).value_or(QString()); }
void Settings::SetRailImageName(const QString &value) { WriteString(QStringLiteral("Panel.RailImage"), value); }

bool Settings::RailHorizontal() { return ReadBoolDefaultTrue(QStringLiteral("Panel.RailHorizontal")); }
void Settings::SetRailHorizontal(bool value) { WriteBool(QStringLiteral("Panel.RailHorizontal"), value); }
bool Settings::RailHidden() { return ReadBool(QStringLiteral("Panel.RailHidden")); }
void Settings::SetRailHidden(bool value) { WriteBool(QStringLiteral("Panel.RailHidden"), value); }
bool Settings::RailGradientFlipped() { return ReadBool(QStringLiteral("Panel.RailGradientFlipped")); }
void Settings::SetRailGradientFlipped(bool value) { WriteBool(QStringLiteral("Panel.RailGradientFlipped"), value); }

RgbaColor Settings::CustomGradientStart() { return GetColor(QStringLiteral("Panel.CustomGradientStart"), DefaultGradientStart); }
RgbaColor Settings::CustomGradientEnd() { return GetColor(QStringLiteral("Panel.CustomGradientEnd"), DefaultGradientEnd); }
RgbaColor Settings::CustomThemeBackground() { return GetColor(QStringLiteral("Panel.CustomThemeBackground"), DefaultThemeBackground); }
RgbaColor Settings::CustomThemeAccent() { return GetColor(QStringLiteral("Panel.CustomThemeAccent"), DefaultThemeAccent); }

bool Settings::CustomThemeIsDark() { return ReadBoolDefaultTrue(QStringLiteral("Panel.CustomThemeIsDark")); }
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

QString Settings::ThemeName() { return ReadString(QStringLiteral("Panel.ThemeName")).value_or(QStringLiteral("Default")); }
void Settings::SetThemeName(const QString &value) { WriteString(QStringLiteral("Panel.ThemeName"), value); }

bool Settings::SectionRowMajor() { return ReadBool(QStringLiteral("Panel.SectionRowMajor")); }
void Settings::SetSectionRowMajor(bool value) { WriteBool(QStringLiteral("Panel.SectionRowMajor"), value); }
bool Settings::ShowDigitHints() { return ReadBool(QStringLiteral("Panel.ShowDigitHints")); }
void Settings::SetShowDigitHints(bool value) { WriteBool(QStringLiteral("Panel.ShowDigitHints"), value); }

int Settings::SectionColumns()
{
    const int value = ReadInt(QStringLiteral("Panel.SectionColumns"));
    return value >= 1 && value <= 3 ? value : 1;
}
void Settings::SetSectionColumns(int value) { WriteInt(QStringLiteral("Panel.SectionColumns"), value); }

int Settings::SubsectionColumns()
{
    const int value = ReadInt(QStringLiteral("Panel.SubsectionColumns"));
    return value >= 1 && value <= 3 ? value : 1;
}
void Settings::SetSubsectionColumns(int value) { WriteInt(QStringLiteral("Panel.SubsectionColumns"), value); }

bool Settings::SubsectionRowMajor() { return ReadBool(QStringLiteral("Panel.SubsectionRowMajor")); }
void Settings::SetSubsectionRowMajor(bool value) { WriteBool(QStringLiteral("Panel.SubsectionRowMajor"), value); }

float Settings::PanelUserWidth() { return ReadFloat(QStringLiteral("Panel.UserWidth")); }
void Settings::SetPanelUserWidth(float value) { WriteFloat(QStringLiteral("Panel.UserWidth"), value); }
float Settings::PanelUserHeight() { return ReadFloat(QStringLiteral("Panel.UserHeight")); }
void Settings::SetPanelUserHeight(float value) { WriteFloat(QStringLiteral("Panel.UserHeight"), value); }

float Settings::PaletteWidth()
{
    const float value = ReadFloat(QStringLiteral("Panel.PaletteWidth"));
    return value <= 0 ? 704.0f : std::clamp(value, 480.0f, 1200.0f);
}
void Settings::SetPaletteWidth(float value) { WriteFloat(QStringLiteral("Panel.PaletteWidth"), value); }

float Settings::PaletteHeight()
{
    const float value = ReadFloat(QStringLiteral("Panel.PaletteHeight"));
    return value <= 0 ? 344.0f : std::clamp(value, 300.0f, 900.0f);
}
void Settings::SetPaletteHeight(float value) { WriteFloat(QStringLiteral("Panel.PaletteHeight"), value); }

int Settings::PanelOpacity()
{
    const int value = ReadInt(QStringLiteral("Panel.Opacity"));
    return value >= 70 && value <= 100 ? value : 100;
}
void Settings::SetPanelOpacity(int value) { WriteInt(QStringLiteral("Panel.Opacity"), std::clamp(value, 70, 100)); }

bool Settings::PanelNoOpenAnimation() { return ReadBoolDefaultTrue(QStringLiteral("Panel.NoOpenAnimation")); }
void Settings::SetPanelNoOpenAnimation(bool value) { WriteBool(QStringLiteral("Panel.NoOpenAnimation"), value); }

int Settings::PanelCursorAnchor()
{
    const int value = ReadInt(QStringLiteral("Panel.CursorAnchor"));
    return value >= 0 && value <= 3 ? value : 0;
}
void Settings::SetPanelCursorAnchor(int value) { WriteInt(QStringLiteral("Panel.CursorAnchor"), value); }

int Settings::RailIconSize()
{
    const int value = ReadInt(QStringLiteral("Panel.RailIconSize"));
    return value <= 0 ? 32 : value;
}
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

int Settings::ClipboardMaxItems()
{
    const int value = ReadInt(QStringLiteral("Clipboard.MaxItems"));
    return value <= 0 ? 50 : value;
}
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

bool Settings::ShowTrashInFolders() { return ReadBoolDefaultTrue(QStringLiteral("Lists.ShowTrashInFolders")); }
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

QString Settings::TimerSoundPath() { return ReadString(QStringLiteral("Timer.SoundPath")).value_or(QString()); }
void Settings::SetTimerSoundPath(const QString &value) { WriteString(QStringLiteral("Timer.SoundPath"), value); }

int Settings::TimerSoundSeconds()
{
    const int value = ReadInt(QStringLiteral("Timer.SoundSeconds"));
    return value == 0 ? 10 : value;
}
void Settings::SetTimerSoundSeconds(int value) { WriteInt(QStringLiteral("Timer.SoundSeconds"), value); }

bool Settings::TimerHideMenuCountdown() { return ReadBool(QStringLiteral("Timer.HideMenuCountdown")); }
void Settings::SetTimerHideMenuCountdown(bool value) { WriteBool(QStringLiteral("Timer.HideMenuCountdown"), value); }

// ---- Update.

bool Settings::NoUpdateReminders() { return ReadBool(QStringLiteral("Update.NoNotifications")); }
void Settings::SetNoUpdateReminders(bool value) { WriteBool(QStringLiteral("Update.NoNotifications"), value); }
QString Settings::IgnoredUpdateVersion() { return ReadString(QStringLiteral("Update.IgnoredVersion")).value_or(QString()); }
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
    if (columns && *columns >= 1 && *columns <= 3)
        entries.append(prefix + TextNumbers::FormatInt(*columns));
    WriteString(key, entries.join(QLatin1Char(',')));
}

void Settings::ClearSubsectionOverrides() { WriteString(QStringLiteral("Panel.SectionSubColumns"), QString()); }
