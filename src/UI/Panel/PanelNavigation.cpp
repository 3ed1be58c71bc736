/*
 * Builds the panel's flat focus list and computes arrow-key moves over it. Focusables puts each
 * header first, followed by its section's rows when expanded. Reconcile carries a focus index
 * across a rebuild. MoveFocus and MoveHorizontal turn key presses into list indices, using
 * HeaderNeighbor to find the header above or below on the section grid and IndexOf to find an
 * entry by section and row.
 */
#include "UI/Panel/PanelNavigation.h"

#include <algorithm>

QList<PanelNavigation::Entry> PanelNavigation::Focusables(const QList<Section> &sections,
                                                          const QList<QList<const void *>> &rows)
{
    QList<Entry> list;
    for (int s = 0; s < sections.size(); ++s) {
        // A missing or short identity list makes value() yield nullptr, so such entries carry no
        // identity.
        const QList<const void *> ids = s < rows.size() ? rows[s] : QList<const void *>();
        list.append(Entry { s, -1, ids.value(0) });
        if (!sections[s].Expanded)
            continue;
        for (int i = 0; i < sections[s].RowCount; ++i)
            list.append(Entry { s, i, ids.value(i + 1) });
    }
    return list;
}

int PanelNavigation::Reconcile(const QList<Entry> &before, int focus, const QList<Entry> &after)
{
    if (focus < 0 || focus >= before.size())
        return -1;
    // An entry with a null identity cannot be matched and falls through to the clamped position.
    const void *row = before[focus].Row;
    if (row) {
        for (int i = 0; i < after.size(); ++i)
            if (after[i].Row == row)
                return i;
    }
    if (after.isEmpty())
        return -1;
    // Example: focus 7 in a list that shrank to 5 entries becomes 4.
    return std::min(focus, int(after.size()) - 1);
}

int PanelNavigation::IndexOf(const QList<Entry> &list, int section, int index)
{
    // Linear search for the first match; −1 when the pair is absent.
    for (int i = 0; i < list.size(); ++i)
        if (list[i].Section == section && list[i].Index == index)
            return i;
    return -1;
}

std::optional<int> PanelNavigation::HeaderNeighbor(const QList<Entry> &list, int s, int d, const Grid &grid,
                                                   int visibleCount)
{
    const int n = visibleCount;
    if (s < 0 || s >= n || grid.Lines <= 0)
        return std::nullopt;
    const int k = std::max(grid.Columns, 1), g = grid.Lines;
    int target;
    if (grid.RowMajor) {
        const int line = ((s / k) + d + g) % g;
        const int lineStart = line * k;
        const int lineEnd = std::min(lineStart + k, n) - 1;
        target = std::min(lineStart + s % k, lineEnd);
    } else {
        // Column-major: s's column holds positions a..b and the move wraps inside it. Example: g =
        // 3, n = 5, s = 4 gives a = 3, b = 4; d = +1 yields 5 > b, so 3.
        const int a = (s / g) * g;
        const int b = std::min(a + g, n) - 1;
        target = s + d;
        if (target > b)
            target = a;
        if (target < a)
            target = b;
    }
    const int index = IndexOf(list, target, -1);
    return index >= 0 ? std::optional<int>(index) : std::nullopt;
}

int PanelNavigation::MoveFocus(const QList<Entry> &list, int focus, int d, const Grid &grid,
                               const QList<Section> &sections)
{
    const int count = int(list.size());
    if (count == 0)
        return focus;
    if (focus < 0 || focus >= count)
        return 0;
    // With one section column the list is walked in order, wrapping at both ends.
    if (grid.Columns < 2)
        return (focus + d + count) % count;

    const Entry &e = list[focus];
    const Section &s = sections[e.Section];
    const int n = int(sections.size());
    // When no header is found the focus stays where it is.
    auto neighbor = [&](int dir) { return HeaderNeighbor(list, e.Section, dir, grid, n).value_or(focus); };
    if (e.Index < 0) {
        // Down from a header enters its first row only when the section is expanded and has rows;
        // otherwise the neighbour header is taken.
        if (d > 0 && s.Expanded && s.RowCount > 0)
            return IndexOf(list, e.Section, 0);
        return neighbor(d);
    }
    const int i = e.Index;
    if (!s.RowMajor) {
        // Column-major items: row i sits at sub-row i % r. Up from sub-row 0 returns to the
        // header; down from the last sub-row or the last item leaves for the next header. Example:
        // r = 4, i = 3, d = +1 goes to the neighbour.
        const int r = std::max(s.SubRows, 1);
        if (d < 0 && i % r == 0)
            return IndexOf(list, e.Section, -1);
        if (d > 0 && (i % r == r - 1 || i + 1 >= s.RowCount))
            return neighbor(+1);
        return IndexOf(list, e.Section, i + d);
    }
    const int cols = std::max(s.SubColumns, 1);
    // Row-major items: up from the first item line returns to the header, down past the last line
    // leaves for the next header, and otherwise the move skips a whole line of cols items.
    if (d < 0 && i < cols)
        return IndexOf(list, e.Section, -1);
    if (d > 0 && i + cols >= s.RowCount)
        return neighbor(+1);
    return IndexOf(list, e.Section, i + d * cols);
}

std::optional<int> PanelNavigation::MoveHorizontal(const QList<Entry> &list, int focus, int d, const Grid &grid,
                                                   const QList<Section> &sections)
{
    if (focus < 0 || focus >= list.size())
        return MoveFocus(list, focus, +1, grid, sections);
    const Entry &e = list[focus];
    const Section &s = sections[e.Section];
    if (e.Index >= 0 && s.SubColumns > 1) {
        const int i = e.Index;
        if (!s.RowMajor && s.SubRows > 0) {
            const int r = s.SubRows;
            // Column-major: a step right or left adds r to the index, clamped to the last item,
            // and must land in the target column. Example: r = 3, RowCount = 7, i = 5, d = +1
            // gives column 2 and t = min(8, 6) = 6, whose column is 2.
            const int column = i / r + d;
            if (column >= 0 && column < s.SubColumns) {
                const int t = std::min(i + d * r, s.RowCount - 1);
                if (t >= 0 && t / r == column)
                    return IndexOf(list, e.Section, t);
            }
        } else if (s.RowMajor) {
            const int t = i + d;
            // Row-major: the neighbour must stay on the same item line.
            if (t >= 0 && t < s.RowCount && t / s.SubColumns == i / s.SubColumns)
                return IndexOf(list, e.Section, t);
        }
    }
    const int k = std::max(grid.Columns, 1), g = std::max(grid.Lines, 1);
    const int p = e.Section;
    const int n = int(sections.size());
    const int column = grid.RowMajor ? p % k : p / g;
    const int line = grid.RowMajor ? p / k : p % g;
    const int newColumn = column + d;
    if (newColumn < 0 || newColumn >= k)
        return std::nullopt;
    const int target = grid.RowMajor ? line * k + newColumn : newColumn * g + line;
    if (target >= n)
        return std::nullopt;
    const int index = IndexOf(list, target, -1);
    return index >= 0 ? std::optional<int>(index) : std::nullopt;
}
