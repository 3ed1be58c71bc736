/*
 * Holds the built-in theme catalogue and decides which theme is current: a live preview if one is
 * set, else the theme named in the settings, else the first catalogue entry. Lookups go through
 * Find, which also builds the "Custom" theme from the stored colours. SetTheme, Preview and
 * EndPreview change the preview or the stored name and then call Notify, which bumps the panel
 * data and emits Changed on the shared instance. The lookup and change calls assert that they run
 * on the main thread.
 */
#include "Services/ThemeService.h"

#include "Services/PanelData.h"
#include "Services/Settings.h"
#include "platform/MainThread.h"

#include <utility>

namespace {

// Catalogue shorthand for a background tint that carries its own alpha.
RgbaColor Tint(int red, int green, int blue, float alpha) { return RgbaColor::FromBytes(red, green, blue, alpha); }
// Catalogue accents are fully opaque.
RgbaColor Accent(int red, int green, int blue) { return RgbaColor::FromBytes(red, green, blue, 1.0f); }
PanelTheme Theme(const char *name, bool isDark, RgbaColor tint, RgbaColor accent)
{
    // Converts the literal name into the QString that PanelTheme stores.
    return PanelTheme(QString::fromUtf8(name), isDark, tint, accent);
}

// Built once, by All(). The first entry, "Default", is the fallback that Current() returns. It has
// a fully transparent tint and the symbolic desktop accent in place of a fixed colour.
QList<PanelTheme> BuildCatalogue()
{
    // Not sorted on purpose: "TavrenkOrange" sits between "Velvet" and "Zenburn".
    return {
        PanelTheme(QStringLiteral("Default"), true, RgbaColor { 0, 0, 0, 0 }, ThemeColor::SystemAccent()),
        Theme("Almond", false, Tint(245, 235, 220, 0.5f), Accent(150, 100, 60)),
        Theme("Amethyst", true, Tint(28, 20, 45, 0.55f), Accent(186, 132, 255)),
        Theme("Arctic", false, Tint(235, 242, 248, 0.45f), Accent(60, 140, 200)),
        Theme("Ayu Dark", true, Tint(13, 16, 23, 0.55f), Accent(230, 180, 80)),
        Theme("Ayu Light", false, Tint(250, 250, 250, 0.45f), Accent(85, 180, 212)),
        Theme("Blood Moon", true, Tint(35, 10, 15, 0.55f), Accent(255, 80, 90)),
        Theme("Carbon", true, Tint(20, 20, 22, 0.55f), Accent(0, 200, 255)),
        Theme("Catppuccin Latte", false, Tint(239, 241, 245, 0.45f), Accent(30, 102, 245)),
        Theme("Catppuccin Mocha", true, Tint(30, 30, 46, 0.55f), Accent(137, 180, 250)),
        Theme("Cherry Cola", true, Tint(30, 15, 18, 0.55f), Accent(255, 105, 120)),
        Theme("Cobalt2", true, Tint(25, 53, 73, 0.55f), Accent(255, 198, 0)),
        Theme("Deep Sea", true, Tint(8, 25, 40, 0.55f), Accent(0, 180, 170)),
        Theme("Dracula", true, Tint(40, 42, 54, 0.55f), Accent(255, 121, 198)),
        Theme("Ember", true, Tint(38, 20, 12, 0.55f), Accent(255, 120, 60)),
        Theme("Espresso", true, Tint(28, 20, 16, 0.55f), Accent(200, 150, 100)),
        Theme("Everforest Dark", true, Tint(45, 53, 59, 0.55f), Accent(167, 192, 128)),
        Theme("Evergreen", true, Tint(16, 32, 28, 0.55f), Accent(60, 180, 130)),
        Theme("Forest", true, Tint(30, 42, 30, 0.55f), Accent(80, 200, 80)),
        Theme("GitHub Light", false, Tint(255, 255, 255, 0.4f), Accent(3, 102, 214)),
        Theme("Grape Soda", true, Tint(35, 25, 50, 0.55f), Accent(170, 120, 255)),
        Theme("Graphite", true, Tint(33, 33, 36, 0.55f), Accent(150, 155, 165)),
        Theme("Gruvbox Dark", true, Tint(40, 40, 40, 0.55f), Accent(215, 153, 33)),
        Theme("Gruvbox Light", false, Tint(251, 241, 199, 0.45f), Accent(215, 153, 33)),
        Theme("Hologram", true, Tint(15, 20, 35, 0.55f), Accent(120, 255, 230)),
        Theme("Lagoon", true, Tint(10, 35, 45, 0.55f), Accent(80, 220, 220)),
        Theme("Lavender Night", true, Tint(30, 28, 42, 0.55f), Accent(200, 170, 255)),
        Theme("Lemonade", false, Tint(252, 248, 225, 0.5f), Accent(230, 170, 30)),
        Theme("Material Dark", true, Tint(38, 50, 56, 0.55f), Accent(128, 203, 196)),
        Theme("Material Light", false, Tint(250, 250, 250, 0.45f), Accent(0, 172, 193)),
        Theme("Midnight", true, Tint(0, 0, 0, 0.35f), Accent(180, 180, 180)),
        Theme("Mint Chocolate", true, Tint(25, 20, 18, 0.55f), Accent(140, 230, 180)),
        Theme("Mint Cream", false, Tint(235, 248, 240, 0.45f), Accent(40, 160, 120)),
        Theme("Monokai", true, Tint(39, 40, 34, 0.55f), Accent(230, 219, 116)),
        Theme("Night Owl", true, Tint(1, 22, 39, 0.55f), Accent(82, 139, 255)),
        Theme("Nord", true, Tint(46, 52, 64, 0.55f), Accent(129, 161, 193)),
        Theme("Northern Lights", true, Tint(10, 25, 30, 0.55f), Accent(120, 255, 180)),
        Theme("Obsidian", true, Tint(18, 16, 20, 0.55f), Accent(255, 215, 120)),
        Theme("Ocean", true, Tint(26, 35, 50, 0.55f), Accent(100, 200, 240)),
        Theme("One Dark", true, Tint(40, 44, 52, 0.55f), Accent(97, 175, 239)),
        Theme("Palenight", true, Tint(41, 45, 62, 0.55f), Accent(130, 170, 255)),
        Theme("Paper", false, Tint(242, 236, 216, 0.5f), Accent(160, 82, 45)),
        Theme("Peach", false, Tint(252, 238, 228, 0.5f), Accent(235, 120, 80)),
        Theme("Plum", true, Tint(40, 25, 40, 0.55f), Accent(230, 140, 200)),
        Theme("Redwood", true, Tint(35, 22, 18, 0.55f), Accent(220, 120, 90)),
        Theme("Rose Pine", true, Tint(25, 23, 36, 0.55f), Accent(196, 167, 231)),
        Theme("Rose Quartz", false, Tint(250, 238, 242, 0.5f), Accent(215, 100, 140)),
        Theme("Sky", false, Tint(232, 242, 252, 0.45f), Accent(70, 150, 235)),
        Theme("Slate Blue", true, Tint(28, 34, 48, 0.55f), Accent(110, 150, 220)),
        Theme("Soft Era", false, Tint(249, 245, 241, 0.5f), Accent(184, 149, 106)),
        Theme("Solarized Dark", true, Tint(0, 43, 54, 0.55f), Accent(42, 161, 152)),
        Theme("Solarized Light", false, Tint(253, 246, 227, 0.5f), Accent(42, 161, 152)),
        Theme("Steel", true, Tint(30, 34, 38, 0.55f), Accent(140, 170, 190)),
        Theme("Storm", true, Tint(25, 28, 35, 0.55f), Accent(255, 200, 80)),
        Theme("Sunset", true, Tint(45, 27, 0, 0.5f), Accent(255, 140, 40)),
        Theme("Synthwave", true, Tint(25, 10, 35, 0.55f), Accent(255, 60, 180)),
        Theme("Tokyo Night", true, Tint(26, 27, 38, 0.55f), Accent(125, 207, 255)),
        Theme("Tomorrow Night", true, Tint(29, 31, 33, 0.55f), Accent(129, 162, 190)),
        Theme("Velvet", true, Tint(30, 15, 30, 0.55f), Accent(220, 100, 160)),
        Theme("TavrenkOrange", true, Tint(37, 47, 63, 0.55f), Accent(244, 145, 76)),
        Theme("Zenburn", true, Tint(63, 63, 63, 0.55f), Accent(240, 223, 175)),
    };
}

// GUI-thread state.
std::optional<PanelTheme> g_preview;

// Every change path goes through here, so a theme change both marks the panel sections and tells
// the receivers of Changed, in that order.
void Notify()
{
    PanelData::Bump();
    ThemeService::RaiseChanged();
}

}

ThemeService &ThemeService::Shared()
{
    // Never destroyed: a receiver that goes after static destruction still disconnects from a live sender.
    static ThemeService *const instance = new ThemeService;
    return *instance;
}

const QList<PanelTheme> &ThemeService::All()
{
    // A function-local static is built on the first call and kept for the run, so the returned
    // reference stays valid.
    static const QList<PanelTheme> catalogue = BuildCatalogue();
    return catalogue;
}

PanelTheme ThemeService::Current()
{
    Q_ASSERT(MainThread::IsCurrent());
    // A preview outranks the stored name. A stored name that Find does not know, such as an
    // unknown name saved by SetTheme, falls through to the first theme.
    if (g_preview)
        return *g_preview;
    if (auto stored = Find(Settings::ThemeName()))
        return *stored;
    return All().front();
}

std::optional<PanelTheme> ThemeService::Find(const QString &name)
{
    Q_ASSERT(MainThread::IsCurrent());
    // The colours are read from the settings on each call, so a Custom theme reflects colour edits
    // made since the last lookup.
    if (name == QLatin1String("Custom")) {
        const bool isDark = Settings::CustomThemeIsDark();
        const RgbaColor background = Settings::CustomThemeBackground();
        const RgbaColor accent = Settings::CustomThemeAccent();
        return PanelTheme(name, isDark, background, accent);
    }
    // Linear search on the exact name; a duplicate name would resolve to its first entry in
    // catalogue order.
    for (const PanelTheme &theme : All()) {
        if (theme.Name() == name)
            return theme;
    }
    return std::nullopt;
}

void ThemeService::SetTheme(const QString &name)
{
    Q_ASSERT(MainThread::IsCurrent());
    // The preview is cleared before the name is stored, so Current() already reflects the new name
    // in the Notify that follows.
    g_preview.reset();
    Settings::SetThemeName(name);
    Notify();
}

void ThemeService::Preview(const QString &name)
{
    Q_ASSERT(MainThread::IsCurrent());
    std::optional<PanelTheme> theme = Find(name);
    // Comparing with Current() means repeated hovers over the theme already shown, or over the
    // stored one when there is no preview, send no notice.
    if (!theme || *theme == Current())
        return;
    // The preview is set only after the checks, so a failed Find leaves an existing preview in
    // place.
    g_preview = std::move(theme);
    Notify();
}

void ThemeService::EndPreview()
{
    Q_ASSERT(MainThread::IsCurrent());
    // Without a preview nothing visible changes, so no notice is sent.
    if (!g_preview)
        return;
    g_preview.reset();
    Notify();
}

void ThemeService::RaiseChanged()
{
    Q_ASSERT(MainThread::IsCurrent());
    // Emitted on the shared instance, which is the object receivers connect to.
    Q_EMIT Shared().Changed();
}

void ThemeService::ResetForTesting()
{
    g_preview.reset();
    // A null receiver and slot disconnect everything attached to Changed, so each test starts with
    // no receivers left from an earlier one.
    QObject::disconnect(&Shared(), &ThemeService::Changed, nullptr, nullptr);
}
