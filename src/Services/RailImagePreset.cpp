/*
 * Builds the rail picture value and hashes its name, resource and light flag. These are the fields
 * its equality compares, so equal presets hash alike.
 */
#include "Services/RailImagePreset.h"

#include <QHashFunctions>

#include <utility>

RailImagePreset::RailImagePreset(QString name, QString resource, bool light)
    : m_name(std::move(name))
    , m_resource(std::move(resource))
    , m_light(light)
{
}

size_t qHash(const RailImagePreset &preset, size_t seed) noexcept
{
    seed = qHash(preset.Name(), seed);
    seed = qHash(preset.Resource(), seed);
    return qHash(preset.Light(), seed);
}
