/*
 * Wraps a QCache of atom names whose cost is counted in approximate bytes, so the budget bounds
 * memory rather than entry count.
 */
#include "platform/x11/X11AtomNameCache.h"

namespace {

// A cache node, its QString and the hash entry, roughly.
constexpr qsizetype EntryOverheadBytes = 64;

}

X11AtomNameCache::X11AtomNameCache(qsizetype budgetBytes)
    : m_names(budgetBytes)
{
}

std::optional<QString> X11AtomNameCache::Find(uint32_t atom)
{
    if (const QString *name = m_names.object(atom))
        return *name;
    return std::nullopt;
}

QString X11AtomNameCache::Insert(uint32_t atom, const QString &name)
{
    // A 300-character name is kept as "" and costs 64; "TARGETS" costs 64 + 7 × 2 = 78.
    const QString kept = name.size() > MaxNameLength ? QString() : name;
    m_names.insert(atom, new QString(kept), EntryOverheadBytes + kept.size() * qsizetype(sizeof(QChar)));
    return kept;
}
