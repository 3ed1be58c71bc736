#pragma once

#include <QList>

#include <optional>

// The keyboard focus list of the panel and the arrow-key moves over its two-level grid (sections in grid
// columns, items in item columns). Sections are named by their display position; rows by their index in the
// section, −1 for the header. Pure values; the content view applies the results.
class PanelNavigation
{
public:
    struct Section
    {
        bool Expanded = false;
        int RowCount = 0;
        int SubColumns = 1; // D, the item columns in use
        int SubRows = 0; // R
        bool RowMajor = false;
    };
    struct Grid
    {
        int Columns = 1; // K
        int Lines = 0; // G
        bool RowMajor = false;
    };
    struct Entry
    {
        int Section = 0;
        int Index = -1;
        const void *Row = nullptr; // identity of the row view, kept across rebuilds
        bool operator==(const Entry &) const = default;
    };

    // Every visible section's header, then each expanded section's rows in row order. rows[s][i] is the
    // identity of section s's row i; rows[s] has RowCount + 1 entries, the header's first.
    static QList<Entry> Focusables(const QList<Section> &sections, const QList<QList<const void *>> &rows);

    // The focus after the list is rebuilt: the same row view when it survives, else the old position clamped.
    static int Reconcile(const QList<Entry> &before, int focus, const QList<Entry> &after);

    // Up (−1) and down (+1). Returns the new focus index.
    static int MoveFocus(const QList<Entry> &list, int focus, int d, const Grid &grid, const QList<Section> &sections);

    // Left (−1) and right (+1) with at least two section columns; none when nothing moves.
    static std::optional<int> MoveHorizontal(const QList<Entry> &list, int focus, int d, const Grid &grid,
                                             const QList<Section> &sections);

    // The header of the section above or below s (wrapping inside its column, or across grid lines).
    static std::optional<int> HeaderNeighbor(const QList<Entry> &list, int s, int d, const Grid &grid,
                                             int visibleCount);

    static int IndexOf(const QList<Entry> &list, int section, int index);
};
