#pragma once

#include "Services/PanelSectionKind.h"
#include "UI/Panel/KeyInput.h"
#include "UI/Panel/PanelLayout.h"
#include "UI/Panel/PanelNavigation.h"
#include "UI/Panel/PanelScheduler.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class FavoritesRailView;
class HoverRowView;
class PanelMenu;
class PanelSectionView;
class SectionsViewport;

// The content of the popup panel: the tinted, rounded background, the favorites rail with its artwork, the
// divider and the grid of visible sections. It keeps the sections fresh while the panel is hidden, prepares
// itself before each show, lays itself out, and owns the keyboard focus list. Its size stays within the limits
// its window sets; sections taller than that scroll below (or beside) the rail, and only the rows in reach of the
// visible part are built; a rail longer than the panel scrolls along itself. GUI thread only.
class PopupPanelView : public QWidget
{
    Q_OBJECT

public:
    explicit PopupPanelView(std::shared_ptr<PanelScheduler> scheduler = PanelScheduler::Real(),
                            QWidget *parent = nullptr);
    ~PopupPanelView() override;

    struct FocusTarget
    {
        PanelSectionView *Section = nullptr;
        HoverRowView *Row = nullptr; // nullptr for a row not built yet; focusing it builds it
        int Index = -1; // the row's index in the section, −1 for the header
    };

    FavoritesRailView *Rail = nullptr;
    // The visible part of the rail; a rail longer than the panel scrolls in it.
    SectionsViewport *RailViewport = nullptr;
    // The visible part of the sections area, and the sections view it scrolls.
    SectionsViewport *Viewport = nullptr;
    QWidget *SectionsView = nullptr;
    QList<PanelSectionView *> Sections; // all seven, in construction order
    QList<PanelSectionView *> ShownSections; // visible ones, in display order
    QString AppliedTheme;
    QString AppliedRailImage;
    QHash<int, int> SeenVersions;
    QList<FocusTarget> Focusables;
    int FocusIndex = -1;
    double UserWidth = 0;
    double UserHeight = 0;
    int GridColumns = 1;
    int GridRows = 1;
    bool GridRowMajor = false;
    double MinWidth = 280;
    double MinHeight = 80;
    // The tallest and the widest the window may be on its screen; 0 for no bound.
    double HeightLimit = 0;
    double WidthLimit = 0;

    // An unset callback is skipped.
    std::function<void()> ContentSizeChanged;
    std::function<void()> HideRequested;
    std::function<void()> PreferencesRequested;
    std::function<void()> KeepOpenRequested;
    std::function<void()> PinFrontRequested;
    std::function<void()> PromptStarted;
    std::function<void()> PromptEnded;
    // Opens a context menu from the keyboard and waits for it to close; by default the menu's own modal loop.
    // Tests put an observer here, since a modal loop would hold them up.
    std::function<void(PanelMenu &menu, QPoint globalPosition)> PopupMenu;

    void PrepareForShow();
    // The part of PrepareForShow that reads no new contents: the expansion and layout a show starts from.
    void PrepareLayout();
    // In view coordinates (top-left origin); none for the window's own placement rule.
    std::optional<QPointF> CursorAnchor() const;
    void Relayout();
    void AdoptUserSize(double width, double height);
    // Fits the view to a new size limit (0 for no bound): a new width lays the sections out again. No size report
    // follows: the window asks for the size itself.
    void SetSizeLimit(double width, double height);
    QList<PanelSectionView *> VisibleSections() const;
    void RebuildDirtySections();
    void OnPanelDataChanged();
    double Opacity() const;

    // Keyboard.
    bool HandleKeyDown(const KeyInput &key);
    bool HandleEscape();
    void FocusSection(PanelSectionKind kind);
    void ApplyFocus(int index);
    void CollapseAllExcept(PanelSectionView *keep);
    void RebuildFocusables();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void ApplyThemeIfChanged();
    void RebuildNextDirtySection();
    // Rebuilds one section and records the version it was built from.
    void Rebuild(PanelSectionView *section);
    void RefreshCountdownWhileVisible();
    bool IsDirty(const PanelSectionView *section) const;
    void ApplyRailImage(const QString &name);
    // Lays the sections out and sizes the view, without the size report.
    void LayOut();
    PanelLayout::Input LayoutInput() const;
    void ApplyFrames();
    // A relayout after something in this section changed (its header acted on, its rows reloaded): the section
    // stays where it was on screen.
    void RelayoutKeeping(PanelSectionView *section);
    void UpdateRowReach();
    void RevealInSections(const PanelSectionView *section, QRectF frame);
    void FocusAndReveal(int index);
    void FocusEntry(const PanelSectionView *section, int index);
    void MoveFocus(int d);
    void MoveHorizontal(int d);
    void ActivateFocused();
    void ShowFocusedContextMenu();
    void ExpandFocused();
    void CollapseFocused();
    void ExpandAlone(PanelSectionView *section);
    void ToggleSection(PanelSectionView *section);
    void JumpToSection(PanelSectionView *section);
    void ActivateNumbered(int k);
    void FocusRow(HoverRowView *row);
    void FocusFirstRowOf(PanelSectionView *section);
    QList<PanelNavigation::Entry> NavigationEntries() const;
    QList<PanelNavigation::Section> NavigationSections() const;
    PanelNavigation::Grid NavigationGrid() const;

    std::shared_ptr<PanelScheduler> m_scheduler;
    std::shared_ptr<PanelScheduler::Handle> m_rebuildTimer;
    bool m_inRelayout = false;
    bool m_relayoutAgain = false;
    // The last layout, kept for a new height limit.
    PanelLayout::Input m_layoutInput;
    PanelLayout::Grid m_layoutGrid;
    double m_sectionsHeight = 12;
    struct Anchor
    {
        PanelSectionView *Section = nullptr;
        double ScreenY = 0; // the section's top in the viewport
    };
    Anchor m_anchor;
    QRectF m_railFrame;
    QRectF m_dividerFrame;
    bool m_railShown = true;
    std::optional<std::pair<QColor, QColor>> m_gradient;
    QImage m_railImage;
};
