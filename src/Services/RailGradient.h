/*
 * Declares the rail gradient value: a name and two colours set once at construction, compared
 * member by member and hashed so it can serve as a Qt hash key.
 */
#pragma once

#include "Services/RgbaColor.h"

#include <QString>

// A two-colour background of the favorites rail: an immutable value.
class RailGradient
{
public:
    RailGradient(QString name, RgbaColor start, RgbaColor end);

    const QString &Name() const { return m_name; }
    const RgbaColor &Start() const { return m_start; }
    const RgbaColor &End() const { return m_end; }

    bool operator==(const RailGradient &other) const = default;

private:
    QString m_name;
    RgbaColor m_start;
    RgbaColor m_end;
};

size_t qHash(const RailGradient &gradient, size_t seed = 0) noexcept;
