#pragma once

#include <QCache>
#include <QString>

#include <cstdint>
#include <optional>

// The names of the atoms clipboard owners offer as targets. An owner may offer thousands of fresh atoms with
// every change, so the cache has a fixed budget and lets the least recently used names go. A name longer than
// MaxNameLength cannot be one the reading rules look for: it is kept as "" (no usable name), so it is not asked
// for again and costs almost nothing.
class X11AtomNameCache
{
public:
    explicit X11AtomNameCache(qsizetype budgetBytes = DefaultBudgetBytes);

    // The cached name of `atom` ("" for one without a usable name); none when it is not cached.
    std::optional<QString> Find(uint32_t atom);
    // Caches `name` and returns it as kept: "" when it is too long to be usable.
    QString Insert(uint32_t atom, const QString &name);

    qsizetype Count() const { return m_names.count(); }
    // What the cached names take, in bytes as the cache counts them; never more than the budget.
    qsizetype CostBytes() const { return m_names.totalCost(); }

    static constexpr qsizetype MaxNameLength = 255;
    // A few thousand ordinary target names.
    static constexpr qsizetype DefaultBudgetBytes = 256 * 1024;

private:
    QCache<uint32_t, QString> m_names;
};
