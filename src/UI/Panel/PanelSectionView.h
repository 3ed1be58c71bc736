#pragma once

#include "UI/Panel/PanelItem.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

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
    // The activatable rows in build order, and their items (entry i is row i's item).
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
    // Asks the builder again and, when the items keep the rows' shape (count, symbols, icons, buttons), gives
    // the rows their new titles in place: hover, keyboard focus and layout stay. False when the shape changed;
    // then nothing was touched.
    bool RefreshTitles();

    struct Title
    {
        QString Text;
        int Underlined = -1;  // index of the mnemonic letter, or -1
        QFont Font;
        QColor Color;
    };
    static Title MnemonicTitle(const PanelSectionDef &definition);

private:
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

    QPointer<QWidget> m_grid;
    // The items of the last build, placeholders included, and the title width of each row.
    PanelItemList m_built;
    QList<double> m_titleWidths;
    bool m_showHints = false;
};
