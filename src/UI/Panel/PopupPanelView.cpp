/*
 * The popup panel's content view: it lays a favourites rail and one view per section definition
 * into a grid inside two scrolling viewports, paints the rounded translucent background, the
 * rail's picture or gradient and its divider, and drives keyboard navigation over a flat list of
 * focus targets. Data changes are debounced, then rebuilt one dirty section per scheduler turn
 * while the window is hidden; while it shows, only the timer section's text is refreshed and the
 * rest waits for PrepareForShow. LayOut repeats its pass when children report layout changes
 * during it, sizes everything through ApplyFrames, and ends by rebuilding the focus list, carrying
 * the focus over.
 */
#include "UI/Panel/PopupPanelView.h"

#include "Services/ClipboardHistoryService.h"
#include "Services/PanelData.h"
#include "Services/PanelTheme.h"
#include "Services/RailGradients.h"
#include "Services/RailImages.h"
#include "Services/Settings.h"
#include "Services/ThemeService.h"
#include "UI/Panel/FavoritesRailView.h"
#include "UI/Panel/HoverRowView.h"
#include "UI/Panel/PanelLayout.h"
#include "UI/Panel/PanelMenu.h"
#include "UI/Panel/PanelSectionView.h"
#include "UI/Panel/PanelSections.h"
#include "UI/Panel/PopupSurface.h"
#include "UI/Panel/RailGeometry.h"
#include "UI/Panel/RailPictureCache.h"
#include "UI/Panel/RoundedShape.h"
#include "UI/Panel/SectionsViewport.h"
#include "UI/Widgets/SystemColors.h"

#include <QAccessible>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <iterator>

namespace {
// Each data change cancels and restarts this wait, so a burst of changes leads to a single rebuild
// pass.
constexpr int RebuildDebounceMs = 400;
constexpr qreal CornerRadius = 12;
// Gap on each side of the sections: a section is placed at x = 6 and given the grid width less 12,
// so a 280 wide grid gives the 268 the sections are made with.
constexpr double SectionMargin = 6;
// Rows are built this far (a share of the visible height) above and below what shows, so a wheel turn finds
// them ready.
constexpr double RowReachShare = 0.5;

// Calls the callback as it is set at the time of the call; the callback outlives the children that call it.
std::function<void()> Forwarder(const std::function<void()> &callback)
{
    // The reference is what makes the callback be read at call time: a copy would keep the empty
    // function the view holds while its constructor runs, before its owner sets it.
    return [&callback] {
        if (callback)
            callback();
    };
}

// Qt tells a screen reader a widget's children in their stacking order, which is the order they were made
// in (the order of the section definitions). The shown sections are stacked as they are laid out and read, by
// the section order setting; they never overlap, so nothing on screen changes.
void StackInReadingOrder(const QWidget *parent, const QList<PanelSectionView *> &shown)
{
    // Picks the shown sections out in their current stacking order; hidden sections take no part
    // in the comparison.
    QList<PanelSectionView *> stacked;
    for (QObject *child : parent->children()) {
        for (PanelSectionView *section : shown) {
            if (section == child)
                stacked.append(section);
        }
    }
    // Already in order: nothing is raised, so the stacking is not touched on every layout pass.
    if (stacked == shown)
        return;
    // Raising each in turn leaves the last one on top, so the stack ends in the order of `shown`.
    for (PanelSectionView *section : shown)
        section->raise();
}

// The base fill under the theme's tint: near black when dark, near white when light, at 80% alpha,
// scaled again by the panel's opacity when painted.
QColor Material(bool dark)
{
    return dark ? QColor::fromRgbF(36 / 255.0, 36 / 255.0, 38 / 255.0, 0.80)
                : QColor::fromRgbF(246 / 255.0, 246 / 255.0, 246 / 255.0, 0.80);
}
} // namespace

PopupPanelView::PopupPanelView(std::shared_ptr<PanelScheduler> scheduler, QWidget *parent)
    : QWidget(parent)
    , m_scheduler(std::move(scheduler))
{
    // A starting frame only; ApplyFrames resizes the view to what the layout computes.
    setGeometry(0, 0, 280, 10);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Tavrenk"));
    // The default shows the menu at the given screen position; the hook can be replaced, and
    // ShowFocusedContextMenu does nothing when it is unset.
    PopupMenu = [](PanelMenu &menu, QPoint globalPosition) { menu.Exec(globalPosition); };
    // Stored sizes are bounded by SaneUserSize against the layout's maxima before any layout reads
    // them.
    UserWidth = PanelLayout::SaneUserSize(Settings::PanelUserWidth(), PanelLayout::MaxWidth);
    UserHeight = PanelLayout::SaneUserSize(Settings::PanelUserHeight(), PanelLayout::MaxHeight);

    RailViewport = new SectionsViewport(this, Qt::Horizontal);
    Rail = new FavoritesRailView(RailViewport->Content());
    Rail->setFocusPolicy(Qt::NoFocus);
    // Forwarded rather than copied: HideRequested and the other view callbacks are assigned by the
    // owner only after this constructor returns.
    Rail->FavoriteOpened = Forwarder(HideRequested);
    Rail->LayoutChanged = [this] { Relayout(); };
    Rail->FavoritesChanged = Forwarder(KeepOpenRequested);
    Rail->PreferencesRequested = Forwarder(PreferencesRequested);
    Rail->PromptStarted = Forwarder(PromptStarted);
    Rail->PromptEnded = Forwarder(PromptEnded);
    // Scrolling the sections moves the band of rows kept built, so each scroll recomputes it.
    Viewport = new SectionsViewport(this);
    Viewport->Scrolled = [this] { UpdateRowReach(); };
    SectionsView = Viewport->Content();

    // One view per definition, made once; which of them show, and in what order, is decided at
    // each layout from the section order setting.
    for (const std::shared_ptr<PanelSectionDef> &definition : PanelSections::All()) {
        auto *section = new PanelSectionView(definition, 268, SectionsView);
        section->setFocusPolicy(Qt::NoFocus);
        // A section's own layout change keeps that section where it is on screen rather than
        // letting the content below it jump.
        section->LayoutChanged = [this, section] { RelayoutKeeping(section); };
        section->HideRequested = Forwarder(HideRequested);
        section->PinFrontRequested = Forwarder(PinFrontRequested);
        section->CollapseOthers = [this, section] { CollapseAllExcept(section); };
        Sections.append(section);
    }

    // The rail is loaded and everything laid out once before the first data pass, so the view has
    // a size from the start.
    Rail->Reload();
    Relayout();
    connect(&PanelData::Shared(), &PanelData::Changed, this, &PopupPanelView::OnPanelDataChanged);
    // Nothing has been seen yet, so every section counts as dirty and this first call schedules
    // them all for rebuilding.
    OnPanelDataChanged();
}

PopupPanelView::~PopupPanelView()
{
    // A pending rebuild's callback uses this view; cancelling it keeps it from running once the
    // view is gone.
    if (m_rebuildTimer)
        m_rebuildTimer->Cancel();
}

void PopupPanelView::OnPanelDataChanged()
{
    // The countdown's refresh is not debounced: it runs at once for each change while the panel
    // shows.
    RefreshCountdownWhileVisible();
    if (m_rebuildTimer)
        m_rebuildTimer->Cancel();
    m_rebuildTimer = m_scheduler->After(RebuildDebounceMs, this, [this] {
        // The handle is dropped first, since the timer has fired and there is nothing left to
        // cancel.
        m_rebuildTimer.reset();
        RebuildNextDirtySection();
    });
}

bool PopupPanelView::IsDirty(const PanelSectionView *section) const
{
    // A kind never rebuilt has no seen version and so counts as dirty, as does one whose data
    // version has moved on.
    const int kind = int(section->Def->Kind);
    const auto seen = SeenVersions.constFind(kind);
    return seen == SeenVersions.constEnd() || *seen != PanelData::VersionOf(kind);
}

void PopupPanelView::RefreshCountdownWhileVisible()
{
    // An open panel is otherwise rebuilt only when it shows next; the countdown's text must count meanwhile.
    if (!window() || !window()->isVisible())
        return;
    // A copy: the relayout below replaces ShownSections while the loop still walks it.
    const QList<PanelSectionView *> shown = ShownSections;
    for (PanelSectionView *section : shown) {
        // Only timer sections are touched here; other dirty sections stay dirty until the panel
        // hides or shows.
        if (section->Def->Kind != PanelSectionKind::Timer || !IsDirty(section))
            continue;
        const int version = PanelData::VersionOf(section->Def->Kind);
        // Marked seen before refreshing, so the hidden pass does not rebuild this section again
        // for the same version.
        SeenVersions.insert(int(section->Def->Kind), version);
        // A new state (paused, ended) brings other rows: only then is the section rebuilt and laid out.
        if (!section->RefreshTitles()) {
            section->ReloadItems();
            Relayout();
        }
    }
}

void PopupPanelView::RebuildNextDirtySection()
{
    // Stops while the panel shows; whatever is still dirty is rebuilt by PrepareForShow before the
    // next show.
    if (window() && window()->isVisible())
        return;
    for (PanelSectionView *section : std::as_const(Sections)) {
        if (!IsDirty(section))
            continue;
        Rebuild(section);
        // One section per turn, the next posted behind it, so the event loop runs between rebuilds
        // of a long history.
        m_scheduler->Post(this, [this] { RebuildNextDirtySection(); });
        return;
    }
    // Reached only when no section is dirty, so the layout runs once after the last rebuild.
    Relayout();
}

// The synchronous form, used before showing: every dirty section is rebuilt in this call.
void PopupPanelView::RebuildDirtySections()
{
    for (PanelSectionView *section : std::as_const(Sections)) {
        if (IsDirty(section))
            Rebuild(section);
    }
}

void PopupPanelView::Rebuild(PanelSectionView *section)
{
    // Read before the rebuild: a change landing during it leaves the section dirty for the next pass.
    const int version = PanelData::VersionOf(section->Def->Kind);
    section->ReloadItems();
    SeenVersions.insert(int(section->Def->Kind), version);
}

double PopupPanelView::Opacity() const
{
    const int percent = Settings::PanelOpacity();
    // Out of range settings are clamped: 130 gives 1.0, 40 gives 0.4.
    return std::clamp(percent, 0, 100) / 100.0;
}

void PopupPanelView::ApplyThemeIfChanged()
{
    const PanelTheme theme = ThemeService::Current();
    // A theme named Custom is always repainted, since its colours can change while its name stays
    // the same.
    if (theme.Name() == AppliedTheme && theme.Name() != QStringLiteral("Custom"))
        return;
    AppliedTheme = theme.Name();
    update();
}

void PopupPanelView::PrepareForShow()
{
    ClipboardHistoryService &history = ClipboardHistoryService::Shared();
    if (history.IsRunning())
        history.Capture();
    // Sections are rebuilt before the layout is prepared, so the layout measures their new rows.
    RebuildDirtySections();
    PrepareLayout();
}

void PopupPanelView::PrepareLayout()
{
    // Every show starts scrolled to the top of both the sections and the rail.
    Viewport->ScrollTo(0);
    RailViewport->ScrollTo(0);
    ApplyThemeIfChanged();
    update(); // the opacity is read when painting
    // Kinds serve as bit flags here: a shown section expands when the mask holds its kind's bit,
    // so a mask of 5 expands the kinds whose values are 1 and 4.
    const int mask = Settings::DefaultExpandedSections();
    const QList<PanelSectionView *> visible = VisibleSections();
    for (PanelSectionView *section : std::as_const(Sections)) {
        const bool expand = visible.contains(section) && (mask & int(section->Def->Kind)) != 0;
        section->SetExpanded(expand, false);
    }
    for (PanelSectionView *section : std::as_const(Sections))
        section->ResetHover();
    Rail->ReloadIfChanged();
    Relayout();
}

QList<PanelSectionView *> PopupPanelView::VisibleSections() const
{
    QList<PanelSectionView *> visible;
    // Follows the order setting: a repeated kind is taken once, a kind with no section is skipped,
    // and a section whose kind is absent is not shown, so [2, 1, 2] gives the sections of kinds 2
    // then 1.
    for (const int kind : Settings::SectionOrder()) {
        for (PanelSectionView *section : Sections) {
            if (int(section->Def->Kind) == kind) {
                if (!visible.contains(section))
                    visible.append(section);
                break;
            }
        }
    }
    return visible;
}

std::optional<QPointF> PopupPanelView::CursorAnchor() const
{
    std::optional<QPointF> header;
    if (!ShownSections.isEmpty()) {
        const PanelSectionView *first = ShownSections.first();
        const QRect h = first->Header->geometry();
        // The centre is then recomputed in floating point: QRect::center rounds down, so a header
        // with top 0 and height 25 centres at 12, while the lines below give 12.5.
        header = QPointF(first->mapTo(this, h.center()));
        header->setY(first->mapTo(this, h.topLeft()).y() + h.height() / 2.0);
        header->setX(first->mapTo(this, h.topLeft()).x() + h.width() / 2.0);
    }
    // The rail's own origin: it may have scrolled.
    const QRectF rail(Rail->mapTo(this, QPoint()), m_railFrame.size());
    // With no section shown the header point is absent and PanelLayout decides from the rest.
    return PanelLayout::CursorAnchor(Settings::PanelCursorAnchor(), size(), header, Viewport->geometry(),
                                     Settings::RailHidden(), rail, Rail->FirstIconCenter());
}

void PopupPanelView::AdoptUserSize(double width, double height)
{
    // Clamped by the same rule as at construction, then laid out at once.
    UserWidth = float(PanelLayout::SaneUserSize(width, PanelLayout::MaxWidth));
    UserHeight = float(PanelLayout::SaneUserSize(height, PanelLayout::MaxHeight));
    Relayout();
}

void PopupPanelView::SetSizeLimit(double width, double height)
{
    // Unchanged limits cost nothing.
    if (width == WidthLimit && height == HeightLimit)
        return;
    const bool widthChanged = width != WidthLimit;
    WidthLimit = width;
    HeightLimit = height;
    if (widthChanged) {
        // Only a grid that changes is laid out again: the limit changes at every show, the grid seldom.
        PanelLayout::Input input = m_layoutInput;
        input.WidthLimit = width;
        const PanelLayout::Grid grid = PanelLayout::ComputeGrid(input);
        // Neither width changed, so the existing grid stands and only the frames are recomputed
        // for the new limits below.
        if (grid.Width != m_layoutGrid.Width || grid.MinimumWidth != m_layoutGrid.MinimumWidth) {
            LayOut();
            return;
        }
    }
    ApplyFrames();
}

void PopupPanelView::RelayoutKeeping(PanelSectionView *section)
{
    // Stores where the section sits within the visible area; LayOut scrolls so it stays there. A
    // section at y 300 under offset 120 is at 180; if it moves to 340, the view scrolls to 160.
    m_anchor = { section, section->y() - double(Viewport->Offset()) };
    Relayout();
}

void PopupPanelView::Relayout()
{
    // A call from within a layout pass only asks for another pass, and only the outermost call
    // reports a content size change.
    const bool nested = m_inRelayout;
    LayOut();
    if (!nested && ContentSizeChanged)
        ContentSizeChanged();
}

PanelLayout::Input PopupPanelView::LayoutInput() const
{
    PanelLayout::Input input;
    // Counts ShownSections, so LayOut refreshes that list before building the input.
    input.VisibleCount = int(ShownSections.size());
    input.ColumnsSetting = Settings::SectionColumns();
    input.RowMajor = Settings::SectionRowMajor();
    input.RailShown = !Settings::RailHidden();
    input.RailHorizontal = Rail->Horizontal;
    input.RailIconSize = Rail->IconSize;
    input.RailLength = Rail->Length;
    input.UserWidth = UserWidth;
    input.UserHeight = UserHeight;
    input.WidthLimit = WidthLimit;
    return input;
}

void PopupPanelView::LayOut()
{
    // The rail and the sections report their own layout changes while being laid out; one more pass follows.
    if (m_inRelayout) {
        m_relayoutAgain = true;
        return;
    }
    m_inRelayout = true;
    // Repeats until a whole pass ends with no child asking for another.
    do {
        m_relayoutAgain = false;
        ShownSections = VisibleSections();
        // Sections left out by the order setting are hidden, not destroyed.
        for (PanelSectionView *section : std::as_const(Sections))
            section->setVisible(ShownSections.contains(section));
        StackInReadingOrder(SectionsView, ShownSections);

        const PanelLayout::Input input = LayoutInput();
        const PanelLayout::Grid grid = PanelLayout::ComputeGrid(input);
        GridColumns = grid.Columns;
        GridRows = grid.Lines;
        GridRowMajor = grid.RowMajor;

        QList<PanelLayout::SectionMetrics> metrics;
        for (int i = 0; i < ShownSections.size(); ++i) {
            PanelSectionView *section = ShownSections[i];
            // The per-kind setting is clamped to 1 to 3 sub-columns.
            const int subColumns = std::clamp(Settings::SubsectionColumnsFor(int(section->Def->Kind)), 1, 3);
            section->SetLayout(grid.Width - 2 * SectionMargin, PanelLayout::HeaderX(grid, i), grid.ColumnWidth,
                               subColumns);
            metrics.append({ section->HeaderHeight, section->IsExpanded, section->ItemsHeight });
        }
        // Stacking turns each section's header height, expansion and items height into its
        // vertical origin and the total height.
        const PanelLayout::Stack stack = PanelLayout::StackSections(grid, metrics);
        for (int i = 0; i < ShownSections.size(); ++i) {
            PanelSectionView *section = ShownSections[i];
            // Only expanded sections get an items offset.
            if (section->IsExpanded)
                section->SetItemsOffset(stack.Sections[i].ItemsOffset);
            section->move(int(SectionMargin), qRound(stack.Sections[i].OriginY));
        }

        // Kept so SetSizeLimit and ApplyFrames can work from this pass's input and grid without
        // laying out again.
        m_layoutInput = input;
        m_layoutGrid = grid;
        m_sectionsHeight = stack.Height;
        ApplyFrames();

        const QString picture = Settings::RailImageName();
        // A rail picture that is found wins: the gradient is set only when none is.
        m_gradient.reset();
        const bool hasPicture = RailImages::Find(picture).has_value();
        if (const std::optional<RailGradient> gradient = RailGradients::Resolve(Settings::RailStyle());
            gradient && !hasPicture)
            m_gradient = std::make_pair(gradient->Start().ToQColor(), gradient->End().ToQColor());
        // An empty name clears the rail's picture.
        ApplyRailImage(hasPicture ? picture : QString());
    } while (m_relayoutAgain);
    m_inRelayout = false;
    // The anchor is applied once, after the final pass has placed the sections, and only if its
    // section is still shown; it is cleared either way.
    if (m_anchor.Section && ShownSections.contains(m_anchor.Section))
        Viewport->ScrollTo(m_anchor.Section->y() - m_anchor.ScreenY);
    m_anchor = {};
    // Skipped while the relayout ran, so it is done here with the final positions.
    UpdateRowReach();
    update();
    // Last, since the shown sections and their rows may have changed under the focus.
    RebuildFocusables();
}

void PopupPanelView::ApplyFrames()
{
    PanelLayout::Input input = m_layoutInput;
    // The height limit joins the stored input only here, so a height change alone needs no new
    // grid.
    input.HeightLimit = HeightLimit;
    const PanelLayout::Frames frames = PanelLayout::ComputeFrames(input, m_layoutGrid, m_sectionsHeight);
    MinWidth = frames.MinWidth;
    MinHeight = frames.MinHeight;
    m_railShown = input.RailShown;
    // Compared before the frame is replaced, to tell whether the rail picture must be cut again.
    const bool railResized = frames.Rail.size() != m_railFrame.size();
    m_railFrame = frames.Rail;
    m_dividerFrame = frames.Divider;
    resize(qRound(frames.View.width()), qRound(frames.View.height()));
    RailViewport->setVisible(m_railShown);
    if (m_railShown) {
        RailViewport->SetOrientation(input.RailHorizontal ? Qt::Horizontal : Qt::Vertical);
        RailViewport->SetNotchStep(Rail->Step);
        RailViewport->setGeometry(frames.Rail.toRect());
        Rail->setGeometry(QRect(QPoint(), frames.RailContent.toSize()));
        RailViewport->SetContentSize(frames.RailContent.toSize());
    }
    Viewport->setGeometry(frames.Viewport.toRect());
    Viewport->SetContentSize(frames.Sections.size().toSize());
    // The picture is cut to the rail's size.
    if (railResized && !AppliedRailImage.isEmpty() && !m_inRelayout)
        ApplyRailImage(AppliedRailImage);
    update();
}

void PopupPanelView::UpdateRowReach()
{
    if (m_inRelayout)
        return;
    // Rows are kept built in a band around the visible part: with height 400 and offset 1000 the
    // band is 800 to 1600, which for items starting at y 700 is 100 to 900 in the section's own
    // terms.
    const double margin = Viewport->height() * RowReachShare;
    const double top = Viewport->Offset() - margin;
    const double bottom = Viewport->Offset() + Viewport->height() + margin;
    for (PanelSectionView *section : std::as_const(Sections)) {
        // Collapsed or hidden sections get an empty band.
        if (!section->IsExpanded || !ShownSections.contains(section)) {
            section->SetRowReach(PanelSectionView::Band {});
            continue;
        }
        const double itemsTop = section->y() + section->ItemsOffset;
        section->SetRowReach(PanelSectionView::Band { top - itemsTop, bottom - itemsTop });
    }
}

void PopupPanelView::RevealInSections(const PanelSectionView *section, QRectF frame)
{
    // The frame is given in the section's coordinates; the viewport reveals in content
    // coordinates.
    frame.translate(section->pos());
    Viewport->Reveal(frame.top(), frame.bottom());
}

void PopupPanelView::ApplyRailImage(const QString &name)
{
    AppliedRailImage = name;
    // Cleared first, so an unknown name or a missing file leaves the rail without a picture.
    m_railImage = QImage();
    const std::optional<RailImagePreset> preset = name.isEmpty() ? std::nullopt : RailImages::Find(name);
    const std::optional<QString> path = preset ? RailImages::PathFor(*preset) : std::nullopt;
    if (!path || !QFileInfo(*path).isFile())
        return;
    // Asked for at device pixels: a 64 by 400 rail at ratio 2 wants 128 by 800.
    const QSize pixels = (m_railFrame.size() * devicePixelRatioF()).toSize();
    // The callback may arrive after the view is destroyed; the guarded pointer makes it do nothing
    // then.
    const QPointer<PopupPanelView> self(this);
    m_railImage = RailPictureCache::Shared().Picture(*path, pixels, [self, name] {
        // Still the picture asked for: the choice may have moved on while it was decoded.
        if (self && self->AppliedRailImage == name) {
            // Asking again by name also reads the rail's size as it is by then.
            self->ApplyRailImage(name);
            self->update();
        }
    });
}

void PopupPanelView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PanelTheme theme = ThemeService::Current();
    const bool dark = theme.IsDark();
    const QRect shape = rect();
    PopupSurface *surface = PopupSurface::Of(window());
    painter.save();
    painter.setOpacity(Opacity());
    // The surface paints the material only when the view is a child placed at its window's origin,
    // so the two shapes coincide; otherwise the view fills its own rounded shape.
    if (surface && window() != this && pos().isNull())
        surface->Paint(painter, Material(dark), dark);
    else
        RoundedShape::Fill(painter, shape, CornerRadius, Material(dark));
    RoundedShape::Fill(painter, shape, CornerRadius, theme.BackgroundTint().ToQColor());
    // Restored so the rail and divider are not scaled by the panel's opacity.
    painter.restore();

    if (!m_railShown)
        return;
    // The divider's alpha replaces the label colour's own.
    QColor divider = SystemColors(dark).Label.ToQColor();
    divider.setAlphaF(0.12f);
    // The rail and divider are clipped to the panel's rounded shape, so they follow its corners.
    RoundedShape::Clipped(painter, shape, CornerRadius, m_railFrame.united(m_dividerFrame), [&] {
        if (!m_railImage.isNull()) {
            painter.save();
            painter.setOpacity(0.94);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // Already cut to the rail's size in device pixels.
            painter.drawImage(m_railFrame, m_railImage);
            painter.restore();
        } else if (m_gradient) {
            QLinearGradient fill(m_railFrame.topLeft(), m_railFrame.bottomLeft());
            fill.setColorAt(0, m_gradient->first);
            fill.setColorAt(1, m_gradient->second);
            painter.fillRect(m_railFrame, fill);
        }
        painter.fillRect(m_dividerFrame, divider);
    });
}

// Qt repaints a widget that gains or loses the keyboard focus, for a focus frame. The view draws none, and it
// takes the focus as the panel shows: that would paint the whole panel again right after its first paint.
void PopupPanelView::focusInEvent(QFocusEvent *) { }

void PopupPanelView::focusOutEvent(QFocusEvent *) { }

// Returning false keeps Tab from moving Qt's focus off this view, which does its own navigation.
bool PopupPanelView::focusNextPrevChild(bool) { return false; }

// Keyboard -----------------------------------------------------------------------------------------------------

QList<PanelNavigation::Section> PopupPanelView::NavigationSections() const
{
    QList<PanelNavigation::Section> sections;
    for (const PanelSectionView *s : ShownSections)
        sections.append({ s->IsExpanded, int(s->Rows.size()), s->SubColumnsUsed, s->SubRows, s->RowMajor });
    return sections;
}

QList<PanelNavigation::Entry> PopupPanelView::NavigationEntries() const
{
    QList<PanelNavigation::Entry> entries;
    entries.reserve(Focusables.size());
    const PanelSectionView *section = nullptr;
    int position = -1;
    for (const FocusTarget &target : Focusables) {
        if (target.Section != section) {
            section = target.Section;
            // Focusables are grouped by section, so the position is looked up only when the
            // section changes.
            position = int(ShownSections.indexOf(section));
        }
        entries.append({ position, target.Index, target.Row });
    }
    return entries;
}

PanelNavigation::Grid PopupPanelView::NavigationGrid() const { return { GridColumns, GridRows, GridRowMajor }; }

void PopupPanelView::RebuildFocusables()
{
    // Without a focus there is nothing to carry over, and a long history makes the list long.
    const QList<PanelNavigation::Entry> before
        = FocusIndex >= 0 ? NavigationEntries() : QList<PanelNavigation::Entry>();
    // Each shown section gives its header, then its rows, as identities; an entry's Index of -1
    // stands for the header.
    QList<QList<const void *>> rows;
    for (PanelSectionView *s : std::as_const(ShownSections)) {
        QList<const void *> ids;
        ids.reserve(s->Rows.size() + 1);
        ids.append(s->Header);
        std::copy(s->Rows.cbegin(), s->Rows.cend(), std::back_inserter(ids));
        rows.append(ids);
    }
    const QList<PanelNavigation::Entry> after = PanelNavigation::Focusables(NavigationSections(), rows);
    // Maps the old focus onto the new list, or to -1 when it cannot be carried over.
    const int focus = PanelNavigation::Reconcile(before, FocusIndex, after);
    Focusables.clear();
    Focusables.reserve(after.size());
    for (const PanelNavigation::Entry &entry : after) {
        // An entry's Section is a position in ShownSections, not a kind.
        PanelSectionView *section = ShownSections[entry.Section];
        Focusables.append({ section, entry.Index < 0 ? section->Header : section->Rows[entry.Index], entry.Index });
    }
    // Only the content view takes the keyboard; rows rebuilt since the last pass start with the default policy.
    for (QWidget *child : SectionsView->findChildren<QWidget *>())
        child->setFocusPolicy(Qt::NoFocus);
    for (QWidget *child : Rail->findChildren<QWidget *>())
        child->setFocusPolicy(Qt::NoFocus);
    ApplyFocus(focus);
}

void PopupPanelView::ApplyFocus(int index)
{
    // Clears the focus mark on every section, hidden ones included, before setting the new one.
    const auto unfocus = [](HoverRowView *row) {
        if (row && row->IsFocused) {
            row->IsFocused = false;
            row->UpdateBackground();
        }
    };
    for (PanelSectionView *section : std::as_const(Sections)) {
        unfocus(section->Header);
        for (HoverRowView *row : std::as_const(section->Rows))
            unfocus(row);
    }
    // An index out of range, such as -1 or the list's size, leaves nothing focused.
    FocusIndex = index >= 0 && index < Focusables.size() ? index : -1;
    if (FocusIndex >= 0) {
        FocusTarget &target = Focusables[FocusIndex];
        // A row not yet built is built on demand before it is marked.
        if (!target.Row)
            target.Row = target.Section->EnsureRow(target.Index);
        HoverRowView *row = target.Row;
        row->IsFocused = true;
        row->UpdateBackground();
        // The keyboard focus stays with this view; a screen reader follows the row the user moved to.
        if (QAccessible::isActive()) {
            QAccessibleEvent event(row, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void PopupPanelView::FocusAndReveal(int index)
{
    ApplyFocus(index);
    if (FocusIndex < 0)
        return;
    const FocusTarget &target = Focusables[FocusIndex];
    const QRectF header = target.Section->Header->geometry();
    // A header target reveals only the header.
    if (target.Index < 0) {
        RevealInSections(target.Section, header);
        return;
    }
    // A row right under its header brings the header along when both fit, so the section is seen by its name.
    const QRectF row = target.Section->RowFrame(target.Index);
    const QRectF both = row.united(header);
    // The first line is the band one row high below the items' top: with ItemsOffset 30 and
    // RowHeight 28, a row whose top is under 58.
    const bool firstLine = row.top() < target.Section->ItemsOffset + target.Section->RowHeight;
    // Header and row are revealed together only when they fit inside the viewport less its
    // margins.
    RevealInSections(target.Section, firstLine && both.height() < Viewport->height() - 2 * SectionMargin ? both : row);
}

void PopupPanelView::FocusRow(HoverRowView *row)
{
    // A null or unknown row falls through to clearing the focus.
    for (int i = 0; row && i < Focusables.size(); ++i) {
        if (Focusables[i].Row == row) {
            FocusAndReveal(i);
            return;
        }
    }
    ApplyFocus(-1);
}

void PopupPanelView::FocusEntry(const PanelSectionView *section, int index)
{
    for (int i = 0; i < Focusables.size(); ++i) {
        if (Focusables[i].Section == section && Focusables[i].Index == index) {
            FocusAndReveal(i);
            return;
        }
    }
    ApplyFocus(-1);
}

void PopupPanelView::FocusFirstRowOf(PanelSectionView *section)
{
    // A section without rows focuses its header.
    FocusEntry(section, section->Rows.isEmpty() ? -1 : 0);
}

void PopupPanelView::CollapseAllExcept(PanelSectionView *keep)
{
    for (PanelSectionView *section : std::as_const(Sections))
        if (section != keep && section->IsExpanded)
            section->SetExpanded(false, false);
}

bool PopupPanelView::HandleKeyDown(const KeyInput &key)
{
    switch (key.Code) {
    case KeyInput::Return:
    case KeyInput::Enter:
        // Control with Return opens the focused row's menu instead of activating it.
        if (key.Flags & KeyInput::Control)
            ShowFocusedContextMenu();
        else
            ActivateFocused();
        return true;
    // Many desktops keep Super for themselves, so the Menu key also opens the focused row's menu.
    case KeyInput::Menu: ShowFocusedContextMenu(); return true;
    case KeyInput::Left: MoveHorizontal(-1); return true;
    case KeyInput::Right: MoveHorizontal(+1); return true;
    case KeyInput::Down: MoveFocus(+1); return true;
    case KeyInput::Up: MoveFocus(-1); return true;
    default: break;
    }
    // Other keys are matched by their first character only.
    if (key.Characters.isEmpty())
        return false;
    const QChar c = key.Characters.front();
    // Digits 1 to 9 activate items 0 to 8, so 3 activates item 2.
    if (c >= QLatin1Char('1') && c <= QLatin1Char('9')) {
        ActivateNumbered(c.unicode() - '1');
        return true;
    }
    for (PanelSectionView *section : std::as_const(ShownSections)) {
        if (!section->Def->Mnemonic.isNull() && section->Def->Mnemonic.toLower() == c) {
            // Expands the section alone if needed, then focuses its first row.
            JumpToSection(section);
            return true;
        }
    }
    return false;
}

void PopupPanelView::MoveFocus(int d)
{
    if (Focusables.isEmpty())
        return;
    FocusAndReveal(
        PanelNavigation::MoveFocus(NavigationEntries(), FocusIndex, d, NavigationGrid(), NavigationSections()));
}

void PopupPanelView::MoveHorizontal(int d)
{
    // With a single column, Left and Right collapse and expand the focused section rather than
    // moving.
    if (GridColumns < 2) {
        if (d > 0)
            ExpandFocused();
        else
            CollapseFocused();
        return;
    }
    // No target leaves the focus where it is.
    if (const std::optional<int> target
        = PanelNavigation::MoveHorizontal(NavigationEntries(), FocusIndex, d, NavigationGrid(), NavigationSections()))
        FocusAndReveal(*target);
}

void PopupPanelView::ExpandFocused()
{
    if (FocusIndex < 0)
        return;
    PanelSectionView *section = Focusables[FocusIndex].Section;
    if (section->IsExpanded)
        return;
    ExpandAlone(section);
    // The focus stays on the header after expanding.
    FocusRow(section->Header);
}

void PopupPanelView::CollapseFocused()
{
    if (FocusIndex < 0)
        return;
    PanelSectionView *section = Focusables[FocusIndex].Section;
    if (!section->IsExpanded)
        return;
    section->SetExpanded(false, true);
    RelayoutKeeping(section);
    FocusRow(section->Header);
}

void PopupPanelView::ActivateFocused()
{
    if (FocusIndex < 0)
        return;
    // A copy: activating may rebuild the sections and with them Focusables.
    const FocusTarget target = Focusables[FocusIndex];
    if (target.Index >= 0)
        target.Section->ActivateItem(target.Index);
    else
        ToggleSection(target.Section);
}

void PopupPanelView::ExpandAlone(PanelSectionView *section)
{
    CollapseAllExcept(section);
    section->SetExpanded(true, true);
    RelayoutKeeping(section);
}

void PopupPanelView::ToggleSection(PanelSectionView *section)
{
    if (!section->IsExpanded) {
        ExpandAlone(section);
        // Opening moves the focus to the first row; closing returns it to the header.
        FocusFirstRowOf(section);
    } else {
        section->SetExpanded(false, true);
        RelayoutKeeping(section);
        FocusRow(section->Header);
    }
}

void PopupPanelView::JumpToSection(PanelSectionView *section)
{
    if (!section->IsExpanded)
        ExpandAlone(section);
    FocusFirstRowOf(section);
}

void PopupPanelView::ActivateNumbered(int k)
{
    PanelSectionView *target = nullptr;
    // Prefers the focused section when expanded, else the first expanded section in shown order.
    if (FocusIndex >= 0 && Focusables[FocusIndex].Section->IsExpanded)
        target = Focusables[FocusIndex].Section;
    for (int i = 0; !target && i < ShownSections.size(); ++i)
        if (ShownSections[i]->IsExpanded)
            target = ShownSections[i];
    // A number past the target's items does nothing.
    if (!target || k >= target->Items.size())
        return;
    // An item that keeps the panel open leaves its row where the user can see it.
    RevealInSections(target, target->RowFrame(k));
    target->ActivateItem(k);
}

void PopupPanelView::ShowFocusedContextMenu()
{
    if (FocusIndex < 0 || !PopupMenu)
        return;
    const HoverRowView *row = Focusables[FocusIndex].Row;
    // The chosen entry may rebuild the row's section: nothing of the row is touched once the menu is open.
    if (const std::unique_ptr<PanelMenu> menu = row->ContextMenu())
        PopupMenu(*menu, row->ContextMenuOrigin());
}

bool PopupPanelView::HandleEscape()
{
    const bool anyExpanded
        = std::any_of(ShownSections.begin(), ShownSections.end(), [](auto *s) { return s->IsExpanded; });
    // Nothing to collapse: false passes Escape on to the caller.
    if (!anyExpanded)
        return false;
    PanelSectionView *focused = FocusIndex >= 0 ? Focusables[FocusIndex].Section : nullptr;
    for (PanelSectionView *section : std::as_const(Sections))
        if (section->IsExpanded)
            section->SetExpanded(false, false);
    if (focused) {
        // Keeps the focused section in place and moves the focus to its header.
        RelayoutKeeping(focused);
        FocusRow(focused->Header);
    } else {
        Relayout();
    }
    return true;
}

void PopupPanelView::FocusSection(PanelSectionKind kind)
{
    // Only shown sections are searched; a kind that is not shown does nothing.
    for (PanelSectionView *section : std::as_const(ShownSections)) {
        if (section->Def->Kind != kind)
            continue;
        if (!section->IsExpanded)
            ExpandAlone(section);
        FocusFirstRowOf(section);
        return;
    }
}
