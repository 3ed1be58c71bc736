/*
 * Checks PaletteRanking. Score gives a title a number for a query, or NoMatch. RankIndices returns
 * the indices of matching titles, highest score first, keeping the given order for ties, and lists
 * every title in order for a blank query. NextSelection moves a selection by one without wrapping.
 */
#include "UI/Palette/PaletteRanking.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Short alias so the no-match cases stay on one line.
constexpr int Min = PaletteRanking::NoMatch;

struct RankCase
{
    QStringList Titles;
    QString Query;
    QList<int> Scores; // per title, in the given order; empty: not scored
    QStringList Listed; // in display order
};

// Turns the ranked indices back into titles so the expected lists read as text.
QStringList Listed(const QStringList &titles, const QString &query)
{
    QStringList listed;
    for (const int index : PaletteRanking::RankIndices(titles, query))
        listed << titles[index];
    return listed;
}

TEST(PaletteRanking, ScoresAndListsByTier)
{
    const QString longX = QString(150, QLatin1Char('x')) + QStringLiteral("abc");
    const QString veryLongX = QString(300, QLatin1Char('x')) + QStringLiteral("q");
    // The cases show that spaces in the query and letter case do not matter. An exact title beats
    // a prefix, 2997 against 2989; an earlier substring scores higher, 1986 against 1975; a
    // subsequence matches, so "aa" finds banana but not abc; and long titles can score below zero.
    const QList<RankCase> cases {
        { { "Folders", "Open Folder" }, "fo", { 2993, 1939 }, { "Folders", "Open Folder" } },
        { { "Open Folder" }, "of", { 989 }, { "Open Folder" } },
        { { "Open Folder" }, "o f", { 989 }, { "Open Folder" } },
        { { "Open Folder" }, "OF", { 989 }, { "Open Folder" } },
        { { "Folders" }, "FOLD", { 2993 }, { "Folders" } },
        { { QStringLiteral("Ärger") }, QStringLiteral("är"), { 2995 }, { QStringLiteral("Ärger") } },
        { { "Folders", "Open Folder" }, "zz", { Min, Min }, {} },
        { { "B", "A", "C" }, "   ", {}, { "B", "A", "C" } },
        { { "Snippets: aa", "Snippets: bb" }, "snip", { 2988, 2988 }, { "Snippets: aa", "Snippets: bb" } },
        { { "Snippets: bb", "Snippets: aa" }, "snip", { 2988, 2988 }, { "Snippets: bb", "Snippets: aa" } },
        { { "foo bar baz", "foo" }, "foo", { 2989, 2997 }, { "foo", "foo bar baz" } },
        { { "Xfoo", "XXfoo" }, "foo", { 1986, 1975 }, { "Xfoo", "XXfoo" } },
        // A numeric sort, not by tier: a late substring falls below a short subsequence.
        { { longX, "a-b-c" }, "abc", { 347, 995 }, { "a-b-c", longX } },
        { { veryLongX }, "q", { -1301 }, { veryLongX } },
        { { "abc", "banana" }, "aa", { Min, 994 }, { "banana" } },
        { { "abc" }, "ba", { Min }, {} },
        { { "Folders" }, "folders!", { Min }, {} },
        { { "" }, "a", { Min }, {} },
        { { "Folders", "Open Folder" }, "  fo  ", {}, { "Folders", "Open Folder" } },
    };
    for (const RankCase &c : cases) {
        SCOPED_TRACE(c.Titles.join(QLatin1Char('|')).left(40).toStdString() + " / " + c.Query.toStdString());
        for (qsizetype i = 0; i < c.Scores.size(); ++i)
            EXPECT_EQ(PaletteRanking::Score(c.Titles[i], c.Query), c.Scores[i]) << c.Titles[i].left(20).toStdString();
        EXPECT_EQ(Listed(c.Titles, c.Query), c.Listed);
    }
}

TEST(PaletteRanking, NextSelectionStopsAtTheEnds)
{
    struct Case
    {
        int Count;
        std::optional<int> Current;
        int Step;
        std::optional<int> Expected;
    };
    // With no selection, +1 picks the first row and -1 the last; at either end the selection stays
    // put; an empty list has none.
    const QList<Case> cases {
        { 0, std::nullopt, +1, std::nullopt },
        { 3, std::nullopt, +1, 0 },
        { 3, std::nullopt, -1, 2 },
        { 3, 2, +1, 2 },
        { 3, 0, -1, 0 },
        { 3, 1, +1, 2 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(PaletteRanking::NextSelection(c.Current, c.Count, c.Step), c.Expected)
            << c.Count << " " << c.Current.value_or(-9) << " " << c.Step;
}

}
