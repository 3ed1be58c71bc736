#pragma once

#include <QString>

// A picture behind the favorites rail: an immutable value.
class RailImagePreset
{
public:
    RailImagePreset(QString name, QString resource, bool light);

    const QString &Name() const { return m_name; }
    // The picture file's base name among the program's resources; its type is "heic".
    const QString &Resource() const { return m_resource; }
    // A light picture: the rail draws its icons and controls dark on it.
    bool Light() const { return m_light; }

    bool operator==(const RailImagePreset &other) const = default;

private:
    QString m_name;
    QString m_resource;
    bool m_light;
};

size_t qHash(const RailImagePreset &preset, size_t seed = 0) noexcept;
