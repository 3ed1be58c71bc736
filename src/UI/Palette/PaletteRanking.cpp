/*
 * Scores case-folded titles against a query in three tiers: prefix, substring, then letters in
 * order. Within a tier a shorter title scores higher. RankFoldedIndices keeps only the matches,
 * best first, and NextSelection moves a selection within a list.
 */
#include "UI/Palette/PaletteRanking.h"

#include <algorithm>
#include <utility>
#include <vector>

QString PaletteRanking::Fold(const QString &text) { return text.toCaseFolded(); }

int PaletteRanking::Score(const QString &title, const QString &query) { return ScoreFolded(Fold(title), Fold(query)); }

int PaletteRanking::ScoreFolded(const QString &foldedTitle, const QString &foldedQuery)
{
    // Folding maps each code unit to one code unit, so the folded length is the title's own.
    const auto length = static_cast<int>(foldedTitle.size());
    // Example: "op" against "Open Clipboard" (14 units) scores 3000 - 14 = 2986.
    if (foldedTitle.startsWith(foldedQuery))
        return 3000 - length;
    // Example: "clip" at position 5 of that title scores 2000 - 50 - 14 = 1936, so earlier matches
    // rank higher.
    if (const auto at = foldedTitle.indexOf(foldedQuery); at >= 0)
        return 2000 - 10 * static_cast<int>(at) - length;
    qsizetype from = 0;
    for (const QChar unit : foldedQuery) {
        // Spaces are skipped only in this tier: "o c" is not a substring of "open clipboard" but
        // still matches letter by letter.
        if (unit == QLatin1Char(' '))
            continue;
        const qsizetype found = foldedTitle.indexOf(unit, from);
        if (found < 0)
            return NoMatch;
        // Each letter must come after the previous match, so "oo" needs two o's in the title.
        from = found + 1;
    }
    return 1000 - length;
}

QList<int> PaletteRanking::RankIndices(const QStringList &titles, const QString &rawQuery)
{
    QStringList folded;
    folded.reserve(titles.size());
    for (const QString &title : titles)
        folded.append(Fold(title));
    return RankFoldedIndices(folded, rawQuery);
}

QList<int> PaletteRanking::RankFoldedIndices(const QStringList &foldedTitles, const QString &rawQuery)
{
    const auto count = static_cast<int>(foldedTitles.size());
    QList<int> order;
    order.reserve(count);
    const QString query = Fold(rawQuery.trimmed());
    if (query.isEmpty()) {
        for (int i = 0; i < count; ++i)
            order.append(i);
        return order;
    }
    std::vector<std::pair<int, int>> scored; // score, index
    scored.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int score = ScoreFolded(foldedTitles[i], query);
        if (score != NoMatch)
            scored.emplace_back(score, i);
    }
    // Sorted by score, highest first; the sort is stable, so equal scores keep the titles'
    // original order.
    std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[score, index] : scored)
        order.append(index);
    return order;
}

std::optional<int> PaletteRanking::NextSelection(std::optional<int> current, int count, int step)
{
    if (count <= 0)
        return std::nullopt;
    // An invalid selection starts from the first row when moving down or the last row when moving
    // up.
    if (!current || *current < 0 || *current >= count)
        return step >= 0 ? 0 : count - 1;
    return std::clamp(*current + step, 0, count - 1);
}
