/*
 * Parses, prints and orders versions: Parse builds the component list that ToString joins and
 * operator<=> compares position by position, with -1 standing in for an absent position.
 */
#include "Services/Version.h"

#include "Services/TextNumbers.h"

#include <QStringList>

#include <limits>

std::optional<Version> Version::Parse(QStringView text)
{
    const QList<QStringView> parts = text.split(u'.');
    if (parts.size() < 2 || parts.size() > 4)
        return std::nullopt;
    QList<int> components;
    for (QStringView part : parts) {
        if (part.isEmpty())
            return std::nullopt;
        // The value is a qint64 so it can pass the int range by one digit before the check below
        // rejects it: 2147483648 fails and 2147483647 passes.
        qint64 value = 0;
        for (QChar c : part) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
            if (value > std::numeric_limits<int>::max())
                return std::nullopt;
        }
        components.append(static_cast<int>(value));
    }
    return Version(std::move(components));
}

QString Version::ToString() const
{
    QStringList parts;
    for (int component : m_components)
        parts.append(TextNumbers::FormatInt(component));
    return parts.join(QLatin1Char('.'));
}

std::strong_ordering Version::operator<=>(const Version &other) const
{
    // At most four positions, as Parse allows. Example: 1.10 against 1.9 compares 10 with 9 at
    // position 1, so 1.10 is greater.
    for (qsizetype i = 0; i < 4; ++i) {
        // A missing component sorts below every present one, 0 included.
        const int mine = i < m_components.size() ? m_components[i] : -1;
        const int theirs = i < other.m_components.size() ? other.m_components[i] : -1;
        if (mine != theirs)
            return mine <=> theirs;
    }
    return std::strong_ordering::equal;
}
