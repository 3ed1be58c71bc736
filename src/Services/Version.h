#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

// A program version: two to four dot-separated components (major, minor, build, revision), each a
// non-negative 32-bit integer written in ASCII digits. A missing component counts as lower than 0, so
// 1.2 < 1.2.0 < 1.2.0.0.
class Version
{
public:
    // None for anything else: a sign, blanks, an empty component, more than four components, a value over
    // 2147483647.
    static std::optional<Version> Parse(QStringView text);

    // The components joined by points, without leading zeros ("01.2" reads as "1.2").
    QString ToString() const;
    const QList<int> &Components() const { return m_components; }

    std::strong_ordering operator<=>(const Version &other) const;
    bool operator==(const Version &other) const = default;

private:
    explicit Version(QList<int> components)
        : m_components(std::move(components))
    {
    }
    QList<int> m_components;
};
