/*
 * Checks how Settings reads and writes its keyed values through the standard UserDefaults store
 * under the fixture's temporary home. The first tests cover defaults on an empty store, range
 * rules applied on every read, setters that clamp while keeping the node type, and the plain-text
 * encodings used for hotkeys, colours, section orders, favourites, websites, folders, apps and
 * timer presets. Later tests cover lookups in the key table, in-memory previews that shadow stored
 * values without writing them, and the change notices. Settings raises these notices itself, and
 * PanelData, ThemeService and CountdownTimerService re-announce them as their own Changed signals.
 */
#include "TempHome.h"

#include "Services/CountdownTimerService.h"
#include "Services/PanelData.h"
#include "Services/Settings.h"
#include "Services/ThemeService.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>

namespace {

class SettingsTest : public TempHomeTest
{
protected:
    // Settings reads from this same shared store, so a node written through Put is what the next
    // getter sees.
    UserDefaults &Store() { return UserDefaults::Standard(); }
    // Put bypasses Settings entirely, so tests can plant malformed or wrongly typed nodes that no
    // setter would ever write.
    void Put(const char *key, const PlistValue &value) { Store().SetValue(QString::fromLatin1(key), value); }
    void PutText(const char *key, const QString &text) { Put(key, PlistValue::FromString(text)); }
    // Gives the raw node, or nullopt when the key is absent; callers dereference it directly, so
    // they only use it after a write to that key.
    std::optional<PlistValue> Stored(const char *key) { return Store().ObjectForKey(QString::fromLatin1(key)); }
};

TEST_F(SettingsTest, AFreshStoreReadsTheDefaults)
{
    // The definition table holds 51 keys; adding or removing a key means changing this count.
    EXPECT_EQ(Settings::AllKeys().size(), 51);
    // Numbers and switches (1 for true) read from a store that holds nothing.
    const struct
    {
        const char *key;
        // A double-returning std::function lets bool, int and float getters share one column; a
        // true switch compares as 1.
        std::function<double()> read;
        double expected;
    } rows[] = {
        { "Trigger.LongRightClick", Settings::TriggerLongRightClick, 1 },
        { "Trigger.LongRightClickHoldMs", Settings::TriggerLongRightClickHoldMs, 300 },
        { "Trigger.MouseButton", Settings::TriggerMouseButton, 0 },
        { "Trigger.HotkeyShowsActions", Settings::HotkeyShowsActions, 0 },
        { "Trigger.HotkeyAtCursor", Settings::HotkeyShowsAtCursor, 0 },
        { "Panel.FontSize", Settings::PanelFontSize, 13 },
        { "Panel.Opacity", Settings::PanelOpacity, 100 },
        { "Panel.NoOpenAnimation", Settings::PanelNoOpenAnimation, 1 },
        { "Panel.RailHorizontal", Settings::RailHorizontal, 1 },
        { "Panel.CustomThemeIsDark", Settings::CustomThemeIsDark, 1 },
        { "Lists.ShowTrashInFolders", Settings::ShowTrashInFolders, 1 },
        { "Clipboard.MaxItems", Settings::ClipboardMaxItems, 50 },
        { "Timer.SoundSeconds", Settings::TimerSoundSeconds, 10 },
        { "Panel.SectionColumns", Settings::SectionColumns, 1 },
        { "Panel.SubsectionColumns", Settings::SubsectionColumns, 1 },
        { "Panel.CursorAnchor", Settings::PanelCursorAnchor, 0 },
        { "Panel.RailIconSize", Settings::RailIconSize, 32 },
        { "Panel.PaletteWidth", Settings::PaletteWidth, 704 },
        { "Panel.PaletteHeight", Settings::PaletteHeight, 344 },
        { "Panel.UserWidth", Settings::PanelUserWidth, 0 },
    };
    // Streaming the key into the failure message names the row that differs.
    for (const auto &row : rows)
        EXPECT_EQ(row.read(), row.expected) << row.key;
    // {-1, 0} is also the value every unparsable hotkey text falls back to in HotkeyEncoding.
    EXPECT_EQ(Settings::TriggerHotkey(), (Settings::Hotkey { -1, 0 }));
    EXPECT_EQ(Settings::ThemeName(), QStringLiteral("Default"));
    EXPECT_EQ(Settings::PanelFontName(), QString());
    EXPECT_EQ(Settings::TimerPresets(), (QList<int> { 5, 10, 15, 25, 45, 60 }));
    EXPECT_EQ(Settings::SectionOrder(), (QList<int> { 1, 2, 4, 8, 16, 32, 64 }));
    EXPECT_TRUE(Settings::Favorites().isEmpty());
    EXPECT_TRUE(Settings::ListUrls().isEmpty());
    EXPECT_TRUE(Settings::ListApps().isEmpty());
    EXPECT_EQ(Settings::LastUpdateCheck(), std::nullopt);
    EXPECT_EQ(Settings::NextTimeToCheckUpdates(), std::nullopt);
    EXPECT_EQ(Settings::CustomGradientStart(), (RgbaColor { 1.0f, 0.37f, 0.23f, 0.88f }));
    EXPECT_EQ(Settings::CustomGradientEnd(), (RgbaColor { 1.0f, 0.58f, 0.0f, 0.88f }));
    EXPECT_EQ(Settings::CustomThemeBackground(), (RgbaColor { 0.12f, 0.12f, 0.18f, 0.55f }));
    EXPECT_EQ(Settings::CustomThemeAccent(), (RgbaColor { 0.54f, 0.71f, 0.98f, 1.0f }));
    // Default folders are computed from the home directory rather than stored: the home itself,
    // then Desktop, Documents and Downloads beneath it.
    const QString homeDir = home.Home();
    EXPECT_EQ(Settings::ListFolders(),
              (QStringList { homeDir, homeDir + QStringLiteral("/Desktop"), homeDir + QStringLiteral("/Documents"),
                             homeDir + QStringLiteral("/Downloads") }));
    // Reading never writes.
    EXPECT_TRUE(Store().PersistentDomain().empty());
}

TEST_F(SettingsTest, DefaultFoldersFollowTheDesktopsOwnFolders)
{
    // Plants the XDG user-dirs file in the fixture's config folder, where Settings looks up the
    // desktop folder and expands $HOME to the fixture's home.
    QDir().mkpath(home.Config());
    QFile dirs(home.Config() + QStringLiteral("/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    dirs.close();
    // Index 1 is the desktop entry, second after the home folder; value() yields an empty string
    // instead of failing if the list is shorter.
    EXPECT_EQ(Settings::ListFolders().value(1), home.Home() + QStringLiteral("/Schreibtisch"));
}

TEST_F(SettingsTest, RangeRulesApplyOnRead)
{
    // One stored node and what its getter must return; the getter's result is compared as a double
    // whatever its real type.
    struct Row
    {
        const char *key;
        PlistValue stored;
        std::function<double()> read;
        double expected;
    };
    const auto real = [](double v) { return PlistValue::FromReal(v); };
    const auto integer = [](int64_t v) { return PlistValue::FromInteger(v); };
    // Infinity and NaN check that non-finite reals are rejected rather than clamped.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Out-of-range values split two ways: font size 25 clamps to 20 and 8 to 10, but zero,
    // negatives, NaN and infinity give the default 13; opacity 50 or 101 gives 100 while 85.9
    // truncates to 85; timer sound keeps negatives and only zero falls back to 10; text "450"
    // parses as a number; and (1 << 32) | 7 = 4294967303 reads as 7, its low 32 bits.
    const std::vector<Row> rows {
        { "Panel.FontSize", real(25), Settings::PanelFontSize, 20 },
        { "Panel.FontSize", real(8), Settings::PanelFontSize, 10 },
        { "Panel.FontSize", real(-3), Settings::PanelFontSize, 13 },
        { "Panel.FontSize", real(0), Settings::PanelFontSize, 13 },
        { "Panel.FontSize", real(nan), Settings::PanelFontSize, 13 },
        { "Panel.FontSize", real(inf), Settings::PanelFontSize, 13 },
        { "Panel.Opacity", integer(50), Settings::PanelOpacity, 100 },
        { "Panel.Opacity", integer(85), Settings::PanelOpacity, 85 },
        { "Panel.Opacity", integer(0), Settings::PanelOpacity, 100 },
        { "Panel.Opacity", integer(101), Settings::PanelOpacity, 100 },
        { "Panel.Opacity", real(85.9), Settings::PanelOpacity, 85 },
        { "Panel.SectionColumns", integer(4), Settings::SectionColumns, 1 },
        { "Panel.SectionColumns", integer(0), Settings::SectionColumns, 1 },
        { "Panel.SectionColumns", integer(3), Settings::SectionColumns, 3 },
        { "Panel.SubsectionColumns", integer(4), Settings::SubsectionColumns, 1 },
        { "Panel.SubsectionColumns", integer(2), Settings::SubsectionColumns, 2 },
        { "Panel.CursorAnchor", integer(7), Settings::PanelCursorAnchor, 0 },
        { "Panel.CursorAnchor", integer(-1), Settings::PanelCursorAnchor, 0 },
        { "Panel.CursorAnchor", integer(3), Settings::PanelCursorAnchor, 3 },
        { "Panel.PaletteWidth", real(100), Settings::PaletteWidth, 480 },
        { "Panel.PaletteWidth", real(5000), Settings::PaletteWidth, 1200 },
        { "Panel.PaletteWidth", real(0), Settings::PaletteWidth, 704 },
        { "Panel.PaletteWidth", real(inf), Settings::PaletteWidth, 704 },
        { "Panel.PaletteHeight", real(299), Settings::PaletteHeight, 300 },
        { "Panel.PaletteHeight", real(901), Settings::PaletteHeight, 900 },
        { "Panel.PaletteHeight", real(0), Settings::PaletteHeight, 344 },
        { "Panel.UserWidth", real(nan), Settings::PanelUserWidth, 0 },
        { "Timer.SoundSeconds", integer(0), Settings::TimerSoundSeconds, 10 },
        { "Timer.SoundSeconds", integer(-1), Settings::TimerSoundSeconds, -1 },
        { "Timer.SoundSeconds", integer(-7), Settings::TimerSoundSeconds, -7 },
        { "Trigger.LongRightClickHoldMs", integer(0), Settings::TriggerLongRightClickHoldMs, 300 },
        { "Trigger.LongRightClickHoldMs", integer(-5), Settings::TriggerLongRightClickHoldMs, 300 },
        { "Trigger.LongRightClickHoldMs", PlistValue::FromString(QStringLiteral("450")),
          Settings::TriggerLongRightClickHoldMs, 450 },
        { "Panel.RailIconSize", integer(0), Settings::RailIconSize, 32 },
        { "Clipboard.MaxItems", integer(0), Settings::ClipboardMaxItems, 50 },
        { "Clipboard.MaxItems", integer(int64_t(1) << 32 | 7), Settings::ClipboardMaxItems, 7 },
    };
    // Each row overwrites the key, so rows for the same key do not depend on one another; the
    // trace labels which key failed.
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.key) + " row");
        Put(row.key, row.stored);
        EXPECT_EQ(row.read(), row.expected);
    }
}

TEST_F(SettingsTest, SettersClampAndKeepTheNodeType)
{
    // The font-size setter clamps into 10 to 20 and stores a Real node, so 8 is written as 10.0
    // and 40 as 20.0.
    Settings::SetPanelFontSize(8);
    EXPECT_EQ(Stored("Panel.FontSize")->type(), PlistValue::Type::Real);
    EXPECT_EQ(Stored("Panel.FontSize")->realValue(), 10.0);
    Settings::SetPanelFontSize(40);
    EXPECT_EQ(Stored("Panel.FontSize")->realValue(), 20.0);
    // Opacity is clamped into 70 to 100 on write and stored as an Integer node: 50 becomes 70 and
    // 120 becomes 100.
    Settings::SetPanelOpacity(50);
    EXPECT_EQ(Stored("Panel.Opacity")->type(), PlistValue::Type::Integer);
    EXPECT_EQ(Stored("Panel.Opacity")->integerValue(), 70);
    Settings::SetPanelOpacity(120);
    EXPECT_EQ(Stored("Panel.Opacity")->integerValue(), 100);
    // This setter stores 4 as given, yet the getter's range rule turns it into the default 1 on
    // read.
    Settings::SetSectionColumns(4);
    EXPECT_EQ(Stored("Panel.SectionColumns")->integerValue(), 4);
    EXPECT_EQ(Settings::SectionColumns(), 1);
    // Switches are stored as Bool nodes.
    Settings::SetRailHidden(true);
    EXPECT_EQ(Stored("Panel.RailHidden")->type(), PlistValue::Type::Bool);

    // Every setter synchronizes at once: a second store on the same file sees the values.
    UserDefaults second(Store().FilePath());
    EXPECT_EQ(second.IntegerForKey(QStringLiteral("Panel.Opacity")), 100);
    EXPECT_TRUE(second.BoolForKey(QStringLiteral("Panel.RailHidden")));
}

TEST_F(SettingsTest, DefaultTrueSwitchesTestPresenceFirst)
{
    // Each of these switches is true when its key is absent.
    const std::vector<std::pair<const char *, std::function<bool()>>> switches {
        { "Trigger.LongRightClick", Settings::TriggerLongRightClick },
        { "Panel.RailHorizontal", Settings::RailHorizontal },
        { "Panel.CustomThemeIsDark", Settings::CustomThemeIsDark },
        { "Panel.NoOpenAnimation", Settings::PanelNoOpenAnimation },
        { "Lists.ShowTrashInFolders", Settings::ShowTrashInFolders },
    };
    for (const auto &[key, read] : switches) {
        SCOPED_TRACE(key);
        // An empty array is present but not true, so it reads false: the default of true applies
        // only when the key is missing, not when its node has the wrong type.
        Put(key, PlistValue::FromArray({}));
        EXPECT_FALSE(read());
        Put(key, PlistValue::FromBool(false));
        EXPECT_FALSE(read());
        // A string "yes" counts as true.
        Put(key, PlistValue::FromString(QStringLiteral("yes")));
        EXPECT_TRUE(read());
        // Removing the key brings the default true back.
        Store().Remove(QString::fromLatin1(key));
        EXPECT_TRUE(read());
    }
}

// A package built for a system-wide install can start with update reminders off; the stored choice always wins.
TEST_F(SettingsTest, UpdateRemindersDefaultFollowsHowTheCopyWasBuiltAndInstalled)
{
    // SelfUpdatingFolder sets an application folder path; SystemInstallNotices is the build-time
    // choice; Stored is the user's saved value or nullopt; NoReminders is the expected result.
    struct Row
    {
        bool SelfUpdatingFolder;
        bool SystemInstallNotices;
        std::optional<bool> Stored;
        bool NoReminders;
    };
    // clang-format off
    const Row rows[] = {
        { false, true, std::nullopt, false },
        { false, false, std::nullopt, true },
        { true, false, std::nullopt, false },
        { true, true, std::nullopt, false },
        { false, false, false, false },
        { false, true, true, true },
    };
    // clang-format on
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.SelfUpdatingFolder << row.SystemInstallNotices
                                        << row.Stored.has_value());
        // A path stands in place of the bundle's folder only in rows that want one; the others
        // clear it with nullopt.
        Bundle::SetApplicationFolderForTesting(row.SelfUpdatingFolder ? std::optional(QStringLiteral("/a/Tavrenk.app"))
                                                                      : std::nullopt);
        Bundle::SetSystemInstallUpdateNoticesForTesting(row.SystemInstallNotices);
        // Rows without a stored choice remove the key so the previous row's value does not carry
        // over.
        if (row.Stored)
            Settings::SetNoUpdateReminders(*row.Stored);
        else
            Store().Remove(QStringLiteral("Update.NoNotifications"));
        EXPECT_EQ(Settings::NoUpdateReminders(), row.NoReminders);
    }
    // Both bundle overrides are cleared after the loop so later tests do not inherit them.
    Bundle::SetSystemInstallUpdateNoticesForTesting(std::nullopt);
    Bundle::ResetApplicationFolderForTesting();
}

TEST_F(SettingsTest, HotkeyEncoding)
{
    // A hotkey is stored as text "keycode:modifiers" and parses back to the same pair.
    Settings::SetTriggerHotkey({ 49, 256 });
    EXPECT_EQ(Stored("Trigger.Hotkey")->stringValue(), QStringLiteral("49:256"));
    EXPECT_EQ(Settings::TriggerHotkey(), (Settings::Hotkey { 49, 256 }));
    Settings::SetTriggerHotkey({ -1, 0 });
    EXPECT_EQ(Stored("Trigger.Hotkey")->stringValue(), QStringLiteral("-1:0"));

    // Whitespace around either number and a leading sign are accepted; anything other than exactly
    // two integer fields, or a number outside int range such as 99999999999, falls back to {-1,
    // 0}.
    const std::vector<std::pair<QString, Settings::Hotkey>> rows {
        { QStringLiteral(" 49 : 256 "), { 49, 256 } },
        { QStringLiteral("+49:-2"), { 49, -2 } },
        { QStringLiteral("49"), { -1, 0 } },
        { QStringLiteral("1:2:3"), { -1, 0 } },
        { QStringLiteral("a:b"), { -1, 0 } },
        { QStringLiteral("49:"), { -1, 0 } },
        { QStringLiteral("99999999999:1"), { -1, 0 } },
        { QString(), { -1, 0 } },
    };
    for (const auto &[text, expected] : rows) {
        SCOPED_TRACE(text.toStdString());
        PutText("Trigger.Hotkey", text);
        EXPECT_EQ(Settings::TriggerHotkey(), expected);
    }
}

TEST_F(SettingsTest, ColourEncoding)
{
    // A colour is stored as four comma-separated components in shortest form, as in
    // "1,0.37,0.23,0.88".
    Settings::SetColor(Settings::Key::CustomGradientStart, { 1.0f, 0.37f, 0.23f, 0.88f });
    EXPECT_EQ(Stored("Panel.CustomGradientStart")->stringValue(), QStringLiteral("1,0.37,0.23,0.88"));
    // Read while the key is still absent, so this is the accent's built-in default that every
    // malformed row must give back.
    const RgbaColor fallback = Settings::CustomThemeAccent();
    // Spaces, exponents, signs and negative zero are accepted; three or five fields, an empty
    // field, a non-number, NaN or infinity all yield the default.
    const std::vector<std::pair<QString, RgbaColor>> rows {
        { QStringLiteral("1, 0.5, 0.25, 1"), { 1.0f, 0.5f, 0.25f, 1.0f } },
        { QStringLiteral("1e0,0,0,1"), { 1.0f, 0.0f, 0.0f, 1.0f } },
        { QStringLiteral(" +0.5 ,-0,0,1"), { 0.5f, -0.0f, 0.0f, 1.0f } },
        { QStringLiteral("1,0.5,0.25"), fallback },
        { QStringLiteral("1,,0.5,1"), fallback },
        { QStringLiteral("1,x,0,1"), fallback },
        { QStringLiteral("NaN,0,0,1"), fallback },
        { QStringLiteral("inf,0,0,1"), fallback },
        { QStringLiteral("0,37,0,0,1"), fallback },
        { QString(), fallback },
    };
    for (const auto &[text, expected] : rows) {
        SCOPED_TRACE(text.toStdString());
        PutText("Panel.CustomThemeAccent", text);
        EXPECT_EQ(Settings::CustomThemeAccent(), expected);
    }
}

TEST_F(SettingsTest, SectionOrderEncoding)
{
    // Duplicates, non-numbers and empty fields are dropped and the first occurrence keeps its
    // place, so "4, 4,x,,2" gives {4, 2}; only an empty text gives the default order, while "x"
    // gives an empty list; values outside the default set such as 128 or -3 are kept.
    const std::vector<std::pair<QString, QList<int>>> rows {
        { QStringLiteral("4, 4,x,,2"), { 4, 2 } },
        { QString(), { 1, 2, 4, 8, 16, 32, 64 } },
        { QStringLiteral("x"), {} },
        { QStringLiteral("128,1"), { 128, 1 } },
        { QStringLiteral(" -3 ,64"), { -3, 64 } },
    };
    for (const auto &[text, expected] : rows) {
        SCOPED_TRACE(text.toStdString());
        PutText("Panel.SectionOrder", text);
        EXPECT_EQ(Settings::SectionOrder(), expected);
    }
    // The setter joins the list with commas and no spaces.
    Settings::SetSectionOrder({ 64, 1, 2 });
    EXPECT_EQ(Stored("Panel.SectionOrder")->stringValue(), QStringLiteral("64,1,2"));
}

TEST_F(SettingsTest, PerSectionColumns)
{
    // Overrides are "section:columns" pairs; when a section repeats, the last pair wins, so 8
    // reads as 2.
    PutText("Panel.SectionSubColumns", QStringLiteral("8:5,8:2"));
    EXPECT_EQ(Settings::SubsectionOverrideFor(8), 2);
    EXPECT_EQ(Settings::SubsectionColumnsFor(8), 2);
    // A section without a pair has no override.
    EXPECT_EQ(Settings::SubsectionOverrideFor(4), std::nullopt);

    // Clearing a section removes each of its pairs and leaves every other entry, junk included, in
    // its original order.
    PutText("Panel.SectionSubColumns", QStringLiteral("8:2,16:2,junk,8:3,1:3"));
    Settings::SetSubsectionColumnsFor(8, std::nullopt);
    EXPECT_EQ(Stored("Panel.SectionSubColumns")->stringValue(), QStringLiteral("16:2,junk,1:3"));
    Settings::SetSubsectionColumnsFor(1, std::nullopt);
    EXPECT_EQ(Stored("Panel.SectionSubColumns")->stringValue(), QStringLiteral("16:2,junk"));
    // A count of 4 leaves the text unchanged, while 3 is appended as a new pair.
    Settings::SetSubsectionColumnsFor(2, 4);
    EXPECT_EQ(Stored("Panel.SectionSubColumns")->stringValue(), QStringLiteral("16:2,junk"));
    Settings::SetSubsectionColumnsFor(2, 3);
    EXPECT_EQ(Stored("Panel.SectionSubColumns")->stringValue(), QStringLiteral("16:2,junk,2:3"));
    EXPECT_EQ(Settings::SubsectionColumnsFor(2), 3);

    // With no override for section 4, the per-section read falls back to the global subsection
    // column count.
    Settings::SetSubsectionColumns(2);
    EXPECT_EQ(Settings::SubsectionColumnsFor(4), 2);
    // Clearing writes an empty string rather than removing the key, so Stored still finds a node.
    Settings::ClearSubsectionOverrides();
    EXPECT_EQ(Stored("Panel.SectionSubColumns")->stringValue(), QString());
}

TEST_F(SettingsTest, FavoritesEncoding)
{
    // Each line is "Type|Name|Path", with everything after the second bar kept as the path. Lines
    // with an empty path, only two fields, a lower-case type name or nothing at all are dropped. A
    // numeric type is taken as is, and spaces around the type are trimmed.
    PutText("Panel.Favourites",
            QStringLiteral("Url|Site|https://a.test/?q=a|b\nUrl||\nApp|x\napp|x|/y\n7|n|/t\n\n Folder |Docs|/home/d\n"
                           "Separator||-"));
    const QList<Favorite> read = Settings::Favorites();
    ASSERT_EQ(read.size(), 4);
    EXPECT_EQ(read[0],
              (Favorite { QStringLiteral("Site"), QStringLiteral("https://a.test/?q=a|b"), FavoriteType::Url }));
    EXPECT_EQ(read[1], (Favorite { QStringLiteral("n"), QStringLiteral("/t"), static_cast<FavoriteType>(7) }));
    EXPECT_EQ(read[2], (Favorite { QStringLiteral("Docs"), QStringLiteral("/home/d"), FavoriteType::Folder }));
    // A separator keeps its empty name because its path "-" is not empty.
    EXPECT_EQ(read[3], (Favorite { QString(), QStringLiteral("-"), FavoriteType::Separator }));

    // Writing back rejoins the kept rows, normalising " Folder " to "Folder" and keeping 7 as a
    // number.
    Settings::SetFavorites(read);
    EXPECT_EQ(Stored("Panel.Favourites")->stringValue(),
              QStringLiteral("Url|Site|https://a.test/?q=a|b\n7|n|/t\nFolder|Docs|/home/d\nSeparator||-"));

    // Before writing, bars are removed from names and newlines become spaces, while newlines are
    // simply removed from paths, giving "ab c" and "/pq".
    Settings::SetFavorites({ { QStringLiteral("a|b\nc"), QStringLiteral("/p\nq"), FavoriteType::App } });
    EXPECT_EQ(Stored("Panel.Favourites")->stringValue(), QStringLiteral("App|ab c|/pq"));
    // An empty list is stored as an empty string.
    Settings::SetFavorites({});
    EXPECT_EQ(Stored("Panel.Favourites")->stringValue(), QString());
}

TEST_F(SettingsTest, WebsitesFoldersAppsAndPresets)
{
    // Each line is "Name|Url"; a line with no bar, an empty name or an empty url is dropped, and
    // further bars stay in the url.
    PutText("Lists.Urls", QStringLiteral("|x\nx|\nx\na|b|c\nNews|https://n.test"));
    EXPECT_EQ(Settings::ListUrls(),
              (QList<Settings::Website> { { QStringLiteral("a"), QStringLiteral("b|c") },
                                          { QStringLiteral("News"), QStringLiteral("https://n.test") } }));
    // Names lose bars and turn newlines into spaces; urls lose newlines.
    Settings::SetListUrls({ { QStringLiteral("A|B\nC"), QStringLiteral("https://x\n.test") } });
    EXPECT_EQ(Stored("Lists.Urls")->stringValue(), QStringLiteral("AB C|https://x.test"));

    // A stored empty folder list reads as empty, not as the defaults.
    Settings::SetListFolders({});
    EXPECT_TRUE(Settings::ListFolders().isEmpty());
    Settings::SetListFolders({ QStringLiteral("/a"), QStringLiteral("/b c") });
    EXPECT_EQ(Settings::ListFolders(), (QStringList { QStringLiteral("/a"), QStringLiteral("/b c") }));
    // Only removing the key brings back the four default folders.
    Store().Remove(QStringLiteral("Lists.Folders"));
    EXPECT_EQ(Settings::ListFolders().size(), 4);

    // One app path per line; blank lines are skipped.
    PutText("Lists.Apps", QStringLiteral("\n/usr/share/applications/a.desktop\n\n"));
    EXPECT_EQ(Settings::ListApps(), (QStringList { QStringLiteral("/usr/share/applications/a.desktop") }));

    // Presets that are zero, negative or not numbers are dropped, and a list left empty reads as
    // the defaults.
    PutText("Timer.Presets", QStringLiteral("0,-5,w"));
    EXPECT_EQ(Settings::TimerPresets(), (QList<int> { 5, 10, 15, 25, 45, 60 }));
    // Unlike the section order, presets keep duplicates and their order.
    PutText("Timer.Presets", QStringLiteral("10,10, 3"));
    EXPECT_EQ(Settings::TimerPresets(), (QList<int> { 10, 10, 3 }));
    Settings::SetTimerPresets({ 1, 90 });
    EXPECT_EQ(Stored("Timer.Presets")->stringValue(), QStringLiteral("1,90"));
}

TEST_F(SettingsTest, EachNameFindsItsOwnRowAndEachKeyIsWrittenOnce)
{
    std::set<QString> keys;
    // Comparing addresses shows Find returns the table's own row for each name, so no two rows
    // share a name; the set catches any key text written twice.
    for (const Settings::Definition &row : Settings::Table()) {
        EXPECT_EQ(&Settings::Find(row.Name), &row) << row.KeyText.toStdString();
        EXPECT_TRUE(keys.insert(row.KeyText).second) << row.KeyText.toStdString();
    }
    EXPECT_EQ(Settings::Find(Settings::Key::PanelFontSize).KeyText, QStringLiteral("Panel.FontSize"));
    EXPECT_EQ(Settings::Find(Settings::Key::WelcomeShown).KeyText, QStringLiteral("App.WelcomeShown"));
}

TEST_F(SettingsTest, ANameTheTableLacksEndsTheProgramInEveryBuild)
{
    // The threadsafe style re-runs the test binary for the dying child instead of forking the
    // current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const size_t rows = Settings::Table().size();
    // A key equal to the table size is one past the last row.
    const auto beyond = static_cast<Settings::Key>(rows);
    // The abort message names the key's integer value, so both the too-large key and -1 can be
    // told apart.
    EXPECT_DEATH(Settings::Find(beyond), "no row for key number " + std::to_string(rows));
    EXPECT_DEATH(Settings::Find(static_cast<Settings::Key>(-1)), "no row for key number -1");
}

TEST_F(SettingsTest, APreviewIsReadAsItIsUntilItEnds)
{
    using Key = Settings::Key;
    Settings::SetPanelFontSize(14);
    Settings::SetPanelFontName(QStringLiteral("Menlo-Regular"));
    Settings::SetRailImageName(QStringLiteral("Alps"));
    // Snapshot of everything persisted, compared after the previews to show none of them was
    // written.
    const PlistValue::Dict stored = Store().PersistentDomain();
    // No default or range rule applies to a previewed value.
    const struct
    {
        Key key;
        QVariant preview;
        std::function<QVariant()> read;
        QVariant storedReads;
    } rows[] = {
        { Key::PanelFontSize, 40.0f, [] { return Settings::PanelFontSize(); }, 14.0f },
        { Key::PanelFontName, QString(), [] { return Settings::PanelFontName(); }, QStringLiteral("Menlo-Regular") },
        { Key::PanelOpacity, 5, [] { return Settings::PanelOpacity(); }, 100 },
        { Key::RailIconSize, 0, [] { return Settings::RailIconSize(); }, 32 },
        { Key::SectionColumns, 7, [] { return Settings::SectionColumns(); }, 1 },
        { Key::RailHorizontal, false, [] { return Settings::RailHorizontal(); }, true },
        { Key::ShowDigitHints, true, [] { return Settings::ShowDigitHints(); }, false },
        { Key::RailStyle, QStringLiteral("Custom"), [] { return Settings::RailStyle(); }, QString() },
        { Key::RailImageName, QString(), [] { return Settings::RailImageName(); }, QStringLiteral("Alps") },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(Settings::Find(row.key).KeyText.toStdString());
        EXPECT_FALSE(Settings::IsPreviewed(row.key));
        Settings::SetPreview(row.key, row.preview);
        EXPECT_TRUE(Settings::IsPreviewed(row.key));
        EXPECT_EQ(row.read(), row.preview);
        // Ending a preview reports true only the first time; a second call finds nothing to end.
        EXPECT_TRUE(Settings::EndPreview(row.key));
        EXPECT_FALSE(Settings::EndPreview(row.key));
        // Once ended, the getter returns the stored value or its default again.
        EXPECT_EQ(row.read(), row.storedReads);
    }
    // Each preview stands for its own key alone, and none is ever stored.
    Settings::SetPreview(Key::PanelFontSize, 40.0f);
    EXPECT_EQ(Settings::PanelFontName(), QStringLiteral("Menlo-Regular"));
    EXPECT_EQ(Settings::PaletteWidth(), 704.0f);
    EXPECT_TRUE(Store().PersistentDomain() == stored);
    // Resetting clears any preview still active so it cannot leak into later tests.
    Settings::ResetForTesting();
    EXPECT_FALSE(Settings::IsPreviewed(Key::PanelFontSize));
}

TEST_F(SettingsTest, MalformedValuesAreNeverRewrittenByReads)
{
    // "x" reads as an empty order and opacity 5 as 100, but the reads must leave both raw nodes
    // untouched.
    PutText("Panel.SectionOrder", QStringLiteral("x"));
    Put("Panel.Opacity", PlistValue::FromInteger(5));
    Settings::SectionOrder();
    Settings::PanelOpacity();
    EXPECT_EQ(Stored("Panel.SectionOrder")->stringValue(), QStringLiteral("x"));
    EXPECT_EQ(Stored("Panel.Opacity")->integerValue(), 5);
}

// What one change is heard as: the raised notices, and the notices each listener got.
struct Heard
{
    // Each Changed emission's flags in order; the counters count signals from the three services
    // that re-announce notices.
    QList<Settings::Notices> Raised;
    int Bumps = 0;
    int LookNotices = 0;
    int CountdownNotices = 0;
};

class SettingsNoticesTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // Using the fixture's receiver as the context object ties each connection's life to it, so
        // the lambdas never outlive the fixture.
        QObject::connect(&Settings::Shared(), &Settings::Changed, &receiver,
                         [this](Settings::Notices notices) { heard.Raised.append(notices); });
        QObject::connect(&PanelData::Shared(), &PanelData::Changed, &receiver, [this] { ++heard.Bumps; });
        QObject::connect(&ThemeService::Shared(), &ThemeService::Changed, &receiver, [this] { ++heard.LookNotices; });
        QObject::connect(&CountdownTimerService::Shared(), &CountdownTimerService::Changed, &receiver,
                         [this] { ++heard.CountdownNotices; });
    }

    // Returns what was heard so far and starts an empty record, letting each case discard notices
    // from earlier writes.
    Heard Take() { return std::exchange(heard, Heard()); }

    Heard heard;
};

TEST_F(SettingsNoticesTest, EachSetterRaisesItsRowsNotices)
{
    using N = Settings::Notice;
    const Settings::Notices panelAndLook = Settings::Notices(N::PanelSections) | N::Look;
    // clang-format off
    const struct
    {
        const char *what;
        std::function<void()> write;
        Settings::Notices notices;
    } cases[] = {
        { "font size", [] { Settings::SetPanelFontSize(15); }, panelAndLook },
        { "opacity", [] { Settings::SetPanelOpacity(80); }, panelAndLook },
        { "gradient colour",
          [] { Settings::SetColor(Settings::Key::CustomGradientEnd, { 0.1f, 0.2f, 0.3f, 1 }); }, panelAndLook },
        { "per-section columns", [] { Settings::SetSubsectionColumnsFor(2, 3); }, panelAndLook },
        { "websites", [] { Settings::SetListUrls({ { "a", "https://a.example" } }); }, N::PanelSections },
        { "presets", [] { Settings::SetTimerPresets({ 1, 2 }); }, N::PanelSections },
        { "tray countdown", [] { Settings::SetTimerHideMenuCountdown(true); }, N::Countdown },
        { "hot key", [] { Settings::SetTriggerHotkey({ 49, 2048 }); }, N::Triggers },
        { "hold time, read when a press starts", [] { Settings::SetTriggerLongRightClickHoldMs(500); }, {} },
        { "theme name, heard through the theme service", [] { Settings::SetThemeName(QStringLiteral("Nord")); }, {} },
        { "folders, whose writers mark their own sections", [] { Settings::SetListFolders({ "/srv" }); }, {} },
        { "expanded sections, read when the panel opens", [] { Settings::SetDefaultExpandedSections(2); }, {} },
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Take();
        c.write();
        const Heard got = Take();
        // A write emits Changed once with its row's flags, or not at all when the flags are empty.
        EXPECT_EQ(got.Raised, c.notices ? QList<Settings::Notices> { c.notices } : QList<Settings::Notices> {});
        // PanelSections reaches PanelData, Look reaches ThemeService and Countdown reaches
        // CountdownTimerService, each exactly once; Triggers has no listener here.
        EXPECT_EQ(got.Bumps, c.notices.testFlag(N::PanelSections) ? 1 : 0);
        EXPECT_EQ(got.LookNotices, c.notices.testFlag(N::Look) ? 1 : 0);
        EXPECT_EQ(got.CountdownNotices, c.notices.testFlag(N::Countdown) ? 1 : 0);
    }
}

TEST_F(SettingsNoticesTest, AGroupRaisesEachNoticeOnceWhenTheOutermostEnds)
{
    {
        // Groups nest; notices gathered inside them are held until the outermost group is
        // destroyed.
        const Settings::ChangeGroup outer;
        Settings::SetPanelFontName(QStringLiteral("Menlo-Regular"));
        {
            const Settings::ChangeGroup inner;
            Settings::SetPanelFontSize(12);
            Settings::SetTimerPresets({ 3 });
        }
        // Nothing has been emitted yet, because the outer group is still open after the inner one
        // ends.
        EXPECT_TRUE(Take().Raised.isEmpty());
        Settings::SetTriggerMouseButton(4);
        // No panel section version has moved while the group is open.
        EXPECT_EQ(PanelData::VersionOf(PanelSectionKind::Clipboard), 0);
    }
    const Heard got = Take();
    using N = Settings::Notice;
    // The single emission carries the union of all four writes' notices, and each listener hears
    // it once.
    EXPECT_EQ(got.Raised, (QList<Settings::Notices> { Settings::Notices(N::PanelSections) | N::Look | N::Triggers }));
    EXPECT_EQ(got.Bumps, 1);
    EXPECT_EQ(got.LookNotices, 1);
    // Only notices are deferred; the value itself was written at once.
    EXPECT_EQ(Settings::PanelFontSize(), 12.0f);
}

TEST_F(SettingsNoticesTest, APreviewRaisesNothingOfItsOwn)
{
    // A preview changes what getters return but emits no notice of its own, neither when set nor
    // when ended.
    Settings::SetPreview(Settings::Key::PanelOpacity, 70);
    Settings::EndPreview(Settings::Key::PanelOpacity);
    const Heard got = Take();
    EXPECT_TRUE(got.Raised.isEmpty());
    EXPECT_EQ(got.Bumps, 0);
    EXPECT_EQ(got.LookNotices, 0);
}

}
