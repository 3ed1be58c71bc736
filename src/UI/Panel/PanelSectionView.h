#pragma once

#include "UI/Panel/PanelItem.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class HoverRowView;

// One collapsible section of the panel: a header row (symbol, title with its mnemonic letter underlined,
// chevron) and, while expanded, a grid of item rows from the definition's builder. The header sits at the top;
// the item grid spans the full width below it, so in a grid line of sections an expanded section's rows run
// under its neighbours' headers. The section's mask is its header and (when expanded) its items, so clicks and
// hovers over its empty part reach the neighbouring header. GUI thread only.
class PanelSectionView : public QWidget
{
    Q_OBJECT

public:
    PanelSectionView(std::shared_ptr<PanelSectionDef> definition, double width, QWidget *parent = nullptr);

    const std::shared_ptr<PanelSectionDef> Def;
    HoverRowView *Header = nullptr;
    QWidget *ItemsView = nullptr;
    // The activatable rows in list order, and their items (entry i is row i's item). A row outside the reach
    // the panel gave is not built yet: its entry is nullptr until the reach covers it or EnsureRow builds it.
    QList<HoverRowView *> Rows;
    PanelItemList Items;

    // Set by the content view; an unset callback is skipped.
    std::function<void()> LayoutChanged;
    std::function<void()> CollapseOthers;
    std::function<void()> HideRequested;
    std::function<void()> PinFrontRequested;

    double HeaderHeight = 34;
    double RowHeight = 28;
    double ItemsHeight = 0;
    double TotalWidth = 0;
    double HeaderX = 0;
    double HeaderWidth = 0;
    int SubColumns = 1;
    double ItemsOffset = 34;
    int SubColumnsUsed = 1;
    int SubRows = 0;
    bool IsExpanded = false;
    bool RowMajor = false;

    // The modifier keys; by default those of the input event being handled. Tests replace it.
    static std::function<Qt::KeyboardModifiers()> ModifierSource;

    void ToggleFromClick();
    void SetExpanded(bool expanded, bool animate);
    void ResetHover();
    // Runs the item at the index; an index out of range does nothing.
    void ActivateItem(int index);
    void RunItem(std::shared_ptr<PanelItem> item);
    void SetLayout(double totalWidth, double headerX, double headerWidth, int itemColumns);
    void SetItemsOffset(double offset);
    void ReloadItems();

    // The band of the item grid, in its own coordinates, that the panel shows or may soon show. Rows are built
    // only inside it; moving it builds the rows it newly covers. None (the default) builds every row.
    struct Band
    {
        double Top = 0;
        double Bottom = 0;
        bool operator==(const Band &) const = default;
    };
    void SetRowReach(std::optional<Band> band);
    // The row at the index, built now when it was not; nullptr for an index out of range.
    HoverRowView *EnsureRow(int index);
    // Where the row at the index lies in the section, built or not.
    QRectF RowFrame(int index) const;
    // Asks the builder again and, when the items keep the rows' shape (count, symbols, icons, buttons), gives
    // the rows their new titles in place: hover, keyboard focus and layout stay. False when the shape changed;
    // then nothing was touched.
    bool RefreshTitles();

    struct Title
    {
        QString Text;
        int Underlined = -1; // index of the mnemonic letter, or -1
        QFont Font;
        QColor Color;
    };
    static Title MnemonicTitle(const PanelSectionDef &definition);

    ~PanelSectionView() override;

private:
    class HeaderLine;

    void LayoutHeader();
    HoverRowView *BuildItemRow(QWidget *grid, const std::shared_ptr<PanelItem> &item, int digit, double x, double y,
                               double cellWidth);
    void PaintHeader(QPainter &painter);
    void NameHeader();
    // The row's click and context menu run this item.
    void ConnectRow(HoverRowView *row, const std::shared_ptr<PanelItem> &item);
    void DescribeRow(HoverRowView *row, const PanelItem &item, double titleWidth);
    void UpdateMask();
    void StartFade();
    void BuildRowsWithinReach();
    HoverRowView *BuildRow(int index);

    QPointer<QWidget> m_grid;
    // The items of the last build, placeholders included, and the title width of each built row.
    PanelItemList m_built;
    QHash<const HoverRowView *, double> m_titleWidths;
    // Per activatable row, in the item grid: its cell's origin and digit.
    QList<QPointF> m_cells;
    QList<int> m_digits;
    double m_cellWidth = 0;
    std::optional<Band> m_reach;
    bool m_showHints = false;
    std::unique_ptr<HeaderLine> m_headerLine;
};
