/*
 * Keeps the built-in rail gradients in a list built once on first use, and chooses the gradient to
 * draw for a rail style. For "Custom", Resolve takes the custom colours from the settings; any
 * other style is looked up by exact name. It then swaps the start and end when the flipped setting
 * is on. Find and Resolve assert the GUI thread; All does not.
 */
#include "Services/RailGradients.h"

#include "Services/Settings.h"
#include "platform/MainThread.h"

#include <array>

namespace {

// Every catalogue colour, start and end, gets this alpha, so catalogue gradients are slightly
// see-through. Custom gradients keep the alpha of their stored colours.
constexpr float CatalogueAlpha = 0.88f;

// Turns 0..255 channel bytes into float components through FromBytes, which divides each by 255,
// and attaches the shared catalogue alpha.
RailGradient Gradient(const char *name, std::array<int, 3> start, std::array<int, 3> end)
{
    return RailGradient(QString::fromUtf8(name), RgbaColor::FromBytes(start[0], start[1], start[2], CatalogueAlpha),
                        RgbaColor::FromBytes(end[0], end[1], end[2], CatalogueAlpha));
}

QList<RailGradient> BuildCatalogue()
{
    // Fifty entries in alphabetical order of name. Find returns the first match, so each name must
    // stay distinct for every entry to be reachable.
    return {
        Gradient("Amber Dusk", { 255, 170, 60 }, { 120, 60, 20 }),
        Gradient("Arctic Ice", { 200, 230, 255 }, { 120, 170, 220 }),
        Gradient("Aurora", { 0, 201, 255 }, { 146, 254, 157 }),
        Gradient("Berry Crush", { 150, 30, 90 }, { 240, 100, 150 }),
        Gradient("Blush", { 250, 208, 196 }, { 255, 154, 158 }),
        Gradient("Bubblegum", { 255, 150, 200 }, { 180, 140, 255 }),
        Gradient("Candy", { 255, 110, 180 }, { 130, 200, 255 }),
        Gradient("Cherry", { 235, 51, 73 }, { 244, 92, 67 }),
        Gradient("Copper", { 140, 80, 40 }, { 230, 160, 90 }),
        Gradient("Coral Reef", { 255, 120, 100 }, { 0, 150, 170 }),
        Gradient("Cosmic Dust", { 40, 20, 60 }, { 120, 80, 160 }),
        Gradient("Deep Space", { 10, 10, 12 }, { 67, 67, 67 }),
        Gradient("Denim", { 30, 60, 110 }, { 90, 140, 200 }),
        Gradient("Ember Glow", { 255, 90, 40 }, { 60, 12, 20 }),
        Gradient("Emerald City", { 0, 100, 70 }, { 60, 220, 150 }),
        Gradient("Fire & Ice", { 255, 100, 50 }, { 80, 160, 255 }),
        Gradient("Flamingo", { 240, 98, 146 }, { 255, 204, 128 }),
        Gradient("Forest Mist", { 19, 78, 94 }, { 113, 178, 128 }),
        Gradient("Glacier", { 180, 220, 240 }, { 60, 110, 160 }),
        Gradient("Golden Hour", { 255, 200, 80 }, { 255, 120, 50 }),
        Gradient("Grape", { 106, 17, 203 }, { 37, 117, 252 }),
        Gradient("Honeycomb", { 255, 200, 90 }, { 200, 130, 30 }),
        Gradient("Iris", { 90, 60, 200 }, { 200, 120, 240 }),
        Gradient("Jungle", { 20, 60, 30 }, { 100, 180, 60 }),
        Gradient("Lava Lamp", { 255, 60, 80 }, { 160, 40, 200 }),
        Gradient("Lavender Dawn", { 150, 120, 255 }, { 250, 180, 220 }),
        Gradient("Lime Light", { 150, 230, 80 }, { 20, 120, 80 }),
        Gradient("Mermaid", { 30, 140, 150 }, { 150, 230, 190 }),
        Gradient("Midnight City", { 35, 37, 38 }, { 65, 67, 69 }),
        Gradient("Midnight Rose", { 40, 15, 35 }, { 180, 70, 110 }),
        Gradient("Mojito", { 29, 151, 108 }, { 147, 249, 185 }),
        Gradient("Moss", { 60, 80, 40 }, { 140, 180, 90 }),
        Gradient("Nebula", { 25, 15, 60 }, { 200, 80, 140 }),
        Gradient("Neon Nights", { 255, 0, 150 }, { 0, 220, 255 }),
        Gradient("Northern Sky", { 20, 30, 48 }, { 36, 59, 85 }),
        Gradient("Ocean Dive", { 0, 180, 219 }, { 0, 40, 90 }),
        Gradient("Orchid", { 140, 60, 160 }, { 250, 170, 220 }),
        Gradient("Pacific", { 10, 80, 120 }, { 60, 190, 210 }),
        Gradient("Peach Fuzz", { 255, 236, 210 }, { 252, 182, 159 }),
        Gradient("Rosewood", { 120, 30, 50 }, { 220, 110, 130 }),
        Gradient("Royal", { 20, 30, 140 }, { 110, 40, 180 }),
        Gradient("Sandstorm", { 210, 170, 110 }, { 140, 100, 60 }),
        Gradient("Slate", { 45, 52, 64 }, { 90, 100, 120 }),
        Gradient("Steel Sky", { 40, 60, 80 }, { 130, 150, 170 }),
        Gradient("Sunrise", { 255, 94, 58 }, { 255, 149, 0 }),
        Gradient("Sunset Glow", { 255, 81, 47 }, { 221, 36, 118 }),
        Gradient("Teal Depths", { 10, 60, 70 }, { 40, 180, 170 }),
        Gradient("Twilight", { 60, 50, 120 }, { 250, 140, 100 }),
        Gradient("Violet Storm", { 60, 20, 90 }, { 180, 90, 220 }),
        Gradient("Wintergreen", { 200, 240, 225 }, { 70, 160, 140 }),
    };
}

}

const QList<RailGradient> &RailGradients::All()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid for every caller.
    static const QList<RailGradient> catalogue = BuildCatalogue();
    return catalogue;
}

std::optional<RailGradient> RailGradients::Find(const QString &name)
{
    Q_ASSERT(MainThread::IsCurrent());
    for (const RailGradient &gradient : All()) {
        if (gradient.Name() == name)
            return gradient;
    }
    return std::nullopt;
}

std::optional<RailGradient> RailGradients::Resolve(const QString &style)
{
    Q_ASSERT(MainThread::IsCurrent());
    std::optional<RailGradient> gradient;
    // Only the exact text "Custom" takes the custom colours. "custom" goes to Find and, having no
    // catalogue entry, gives none.
    if (style == QLatin1String("Custom")) {
        const RgbaColor start = Settings::CustomGradientStart();
        const RgbaColor end = Settings::CustomGradientEnd();
        // Built afresh on each call, so a change of the custom colours shows on the next Resolve
        // with no cache to clear.
        gradient = RailGradient(style, start, end);
    } else {
        gradient = Find(style);
    }
    // An empty or unknown style ends here with no gradient, before the flipped setting is read.
    if (!gradient)
        return std::nullopt;
    // Flipping swaps the ends and keeps the name: "Aurora" flipped starts with Aurora's end colour
    // and ends with its start colour.
    if (Settings::RailGradientFlipped())
        return RailGradient(gradient->Name(), gradient->End(), gradient->Start());
    return gradient;
}
