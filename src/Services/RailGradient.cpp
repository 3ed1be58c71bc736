/*
 * Builds the rail gradient value and hashes its name, start and end. These are the fields its
 * equality compares, so equal gradients hash alike.
 */
#include "Services/RailGradient.h"

#include "Services/ThemeColor.h"

#include <utility>

RailGradient::RailGradient(QString name, RgbaColor start, RgbaColor end)
    : m_name(std::move(name))
    , m_start(start)
    , m_end(end)
{
}

size_t qHash(const RailGradient &gradient, size_t seed) noexcept
{
    seed = qHash(gradient.Name(), seed);
    seed = qHash(gradient.Start(), seed);
    return qHash(gradient.End(), seed);
}
