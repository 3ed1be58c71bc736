/*
 * Holds the built-in rail pictures as a list built once on first use. It finds a preset by exact
 * name and turns a found preset into the file path of its picture. Find and PathFor assert the GUI
 * thread; All does not.
 */
#include "Services/RailImages.h"

#include "platform/Bundle.h"
#include "platform/MainThread.h"

namespace {

// Converts the UTF-8 literals of one catalogue entry into a preset.
RailImagePreset Preset(const char *name, const char *resource, bool light)
{
    return RailImagePreset(QString::fromUtf8(name), QString::fromUtf8(resource), light);
}

// Thirty entries in alphabetical order. The third argument marks the light pictures, on which the
// rail draws dark.
QList<RailImagePreset> BuildCatalogue()
{
    return {
        Preset("Alps", "rail-alps", true),
        Preset("Arctic", "rail-arctic", true),
        Preset("Autumn", "rail-autumn", true),
        Preset("Birch", "rail-birch", true),
        Preset("Blossom", "rail-blossom", true),
        Preset("Canyon", "rail-canyon", false),
        Preset("City Dusk", "rail-city-dusk", false),
        Preset("City Night", "rail-city-night", false),
        Preset("Dawn", "rail-dawn", true),
        Preset("Desert", "rail-desert", true),
        Preset("Dunes", "rail-dunes", false),
        Preset("Dusk", "rail-dusk", false),
        Preset("Forest", "rail-forest", false),
        Preset("Galaxy", "rail-galaxy", false),
        Preset("Iceberg", "rail-iceberg", true),
        Preset("Lavender", "rail-lavender", true),
        Preset("Meadow", "rail-meadow", true),
        Preset("Mist", "rail-mist", true),
        Preset("Moonlit Sea", "rail-moonlit-sea", false),
        Preset("Night", "rail-night", false),
        Preset("Northern Lights", "rail-northern-lights", false),
        Preset("Ocean", "rail-ocean", true),
        Preset("Prairie", "rail-prairie", true),
        Preset("Rainforest", "rail-rainforest", false),
        Preset("Savanna", "rail-savanna", false),
        Preset("Snowfall", "rail-snowfall", false),
        Preset("Space", "rail-space", false),
        Preset("Storm", "rail-storm", false),
        Preset("Tropics", "rail-tropics", true),
        Preset("Volcano", "rail-volcano", false),
    };
}

}

const QList<RailImagePreset> &RailImages::All()
{
    static const QList<RailImagePreset> catalogue = BuildCatalogue();
    return catalogue;
}

std::optional<RailImagePreset> RailImages::Find(const QString &name)
{
    Q_ASSERT(MainThread::IsCurrent());
    // A linear scan; the first entry whose name matches exactly is returned as a copy.
    for (const RailImagePreset &preset : All()) {
        if (preset.Name() == name)
            return preset;
    }
    return std::nullopt;
}

std::optional<QString> RailImages::PathFor(const RailImagePreset &preset)
{
    Q_ASSERT(MainThread::IsCurrent());
    // Asks the bundle with the preset's resource base name, the type "heic" and "rail", and
    // returns its answer as it is, which is empty when the file is not found.
    return Bundle::PathForResource(preset.Resource(), QStringLiteral("heic"), QStringLiteral("rail"));
}
