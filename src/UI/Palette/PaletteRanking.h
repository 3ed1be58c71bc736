#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

// The Actions palette's search: how well a command title matches what was typed, the listed order, and the
// arrow keys' selection. Lengths and indices are UTF-16 code units; case is ignored by folding each unit.
class PaletteRanking
{
public:
    static constexpr int NoMatch = std::numeric_limits<int>::min();

    // A prefix scores 3000 − length; a substring first found at i scores 2000 − 10·i − length; the query's
    // characters other than spaces found in order score 1000 − length; anything else is NoMatch.
    static int Score(const QString &title, const QString &query);
    // The same on texts already folded with Fold; the palette folds its titles once, not at every keystroke.
    static int ScoreFolded(const QString &foldedTitle, const QString &foldedQuery);
    static QString Fold(const QString &text);

    // The indices of the titles to list, best first. The query is trimmed at both ends; an empty query lists every
    // title in the given order. Equal scores keep the given order.
    static QList<int> RankIndices(const QStringList &titles, const QString &rawQuery);
    static QList<int> RankFoldedIndices(const QStringList &foldedTitles, const QString &rawQuery);

    // The row an arrow key selects among `count`: without a selection +1 picks the first and −1 the last; otherwise
    // the selection moves by `step` and stops at either end. None for an empty list.
    static std::optional<int> NextSelection(std::optional<int> current, int count, int step);
};
