/*
 * Shows one collapsible section of the panel: a header row that toggles it and an items area
 * holding a grid of item rows and wrapped placeholder labels. ReloadItems rebuilds everything from
 * the definition's Items callback through SectionGeometry, building only the rows inside the
 * current reach; EnsureRow and SetRowReach build the rest on demand. RefreshTitles updates titles
 * in place while the items keep their shape. Running an item, an inline button or a menu entry
 * either reloads the section and reports LayoutChanged or sends HideRequested. The widget's mask
 * covers the header and, when expanded, the items area.
 */
#include "UI/Panel/PanelSectionView.h"

#include "Services/PanelFont.h"
#include "Services/Settings.h"
#include "Services/ThemeService.h"
#include "UI/Panel/HoverRowView.h"
#include "UI/Panel/ImagePreviewPanel.h"
#include "UI/Panel/PanelMenu.h"
#include "UI/Panel/PreparedLine.h"
#include "UI/Panel/RoundedShape.h"
#include "UI/Panel/SectionGeometry.h"
#include "UI/Widgets/SymbolIcons.h"
#include "UI/Widgets/SystemColors.h"
#include "UI/Widgets/ViewHelpers.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QRegion>
#include <QScreen>
#include <QTextLayout>

#include <cmath>
#include <utility>

// When set, RunItem reads the modifiers from here; when empty it queries QGuiApplication.
std::function<Qt::KeyboardModifiers()> PanelSectionView::ModifierSource;

namespace {

constexpr qreal RowRadius = 6;
constexpr qreal ItemsRadius = 8;
constexpr int FadeMilliseconds = 150;

// The message of an empty section. It wraps rather than being cut: every first-run user reads it whole.
class PlaceholderLabel : public QLabel
{
public:
    PlaceholderLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
        : QLabel(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setFont(font);
        QPalette colors = palette();
        colors.setColor(QPalette::WindowText, color);
        setPalette(colors);
        setText(text);
    }
};

// The rounded backdrop of a section's rows.
class ItemsBackgroundView : public QWidget
{
public:
    explicit ItemsBackgroundView(QWidget *parent)
        : QWidget(parent)
    {
        setFocusPolicy(Qt::NoFocus);
    }

    // Set by ReloadItems from the theme before each repaint.
    QColor Fill = Qt::transparent;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        RoundedShape::Fill(painter, rect(), ItemsRadius, Fill);
    }
};

// Icon corners on whole device pixels keep the pictures crisp.
QPointF DeviceAligned(QPointF point, qreal ratio)
{
    // Example: x = 3.3 at ratio 2 becomes round(6.6) / 2 = 3.5.
    return QPointF(std::round(point.x() * ratio) / ratio, std::round(point.y() * ratio) / ratio);
}

QFont SystemFontOfSize(double size)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Whole sizes are pixel sizes, at least 1; fractional ones become points through the primary
    // screen's logical DPI, or 96 without a screen. Example: 10.5 at 96 dpi gives 7.875 pt.
    if (size == std::floor(size)) {
        font.setPixelSize(std::max(1, static_cast<int>(size)));
    } else {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
        font.setPointSizeF(size * 72.0 / dpi);
    }
    return font;
}

// Clipboard text and file names may hold line breaks and tabs; a row shows one line.
QString OneLine(QString text)
{
    for (QChar &c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}

}

// One line of text vertically centred in the frame, elided at the tail; an underlined character when asked (the
// mnemonic letter). A header keeps its line and lays it out again only when what it shows changes.
class PanelSectionView::HeaderLine
{
public:
    HeaderLine(const QRectF &frame, const Title &title)
        : m_frame(frame)
        , m_title(title)
    {
        // No layout for a zero width or an empty title; Draw then paints nothing.
        if (frame.width() <= 0 || title.Text.isEmpty())
            return;
        const QFontMetricsF metrics(title.Font);
        const QString shown = metrics.elidedText(title.Text, Qt::ElideRight, frame.width());
        m_layout = std::make_unique<QTextLayout>(shown, title.Font);
        // Keeps the shaped glyphs: without, every drawing shapes the text again.
        m_layout->setCacheEnabled(true);
        // The underline index refers to the full title, so it is applied only when the text was
        // not elided and the index lies inside it.
        if (title.Underlined >= 0 && title.Underlined < shown.size() && shown == title.Text) {
            QTextLayout::FormatRange range;
            range.start = title.Underlined;
            range.length = 1;
            range.format.setFontUnderline(true);
            m_layout->setFormats({ range });
        }
        m_layout->beginLayout();
        QTextLine line = m_layout->createLine();
        // Slack of one widest glyph keeps the already elided text on this single line.
        line.setLineWidth(frame.width() + metrics.maxWidth());
        m_layout->endLayout();
        // Example: frame top 0, height 34, line height 17 gives 8.5, rounded to a whole pixel.
        const qreal top = frame.top() + (frame.height() - line.height()) / 2;
        m_origin = QPointF(frame.left(), std::round(top));
    }

    bool Shows(const QRectF &frame, const Title &title) const
    {
        // Every input of the layout and its colour is compared; any difference makes PaintHeader
        // build a new line.
        return frame == m_frame && title.Text == m_title.Text && title.Underlined == m_title.Underlined
            && title.Font == m_title.Font && title.Color == m_title.Color;
    }

    void Draw(QPainter &painter) const
    {
        if (!m_layout)
            return;
        painter.save();
        painter.setPen(m_title.Color);
        m_layout->draw(&painter, m_origin);
        painter.restore();
    }

private:
    QRectF m_frame;
    Title m_title;
    std::unique_ptr<QTextLayout> m_layout;
    QPointF m_origin;
};

PanelSectionView::PanelSectionView(std::shared_ptr<PanelSectionDef> definition, double width, QWidget *parent)
    : QWidget(parent)
    , Def(definition ? std::move(definition) : std::make_shared<PanelSectionDef>())
    , TotalWidth(width)
    , HeaderWidth(width)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    // Provisional height; the ReloadItems call at the end of the constructor recomputes the header
    // height and resizes through SetItemsOffset.
    resize(qRound(width), 34);

    Header = new HoverRowView(RowRadius, this);
    Header->setGeometry(0, 0, qRound(width), qRound(HeaderHeight));
    Header->PaintContent = [this](QPainter &painter) { PaintHeader(painter); };
    Header->Clicked = [this] { ToggleFromClick(); };
    NameHeader();
    if (!Def->HeaderActions.isEmpty()) {
        // Present only when the definition has header actions. Each entry runs its action, then
        // rebuilds the rows and reports the new size.
        Header->MenuProvider = [this]() -> std::unique_ptr<PanelMenu> {
            auto menu = std::make_unique<PanelMenu>(ThemeService::Current().IsDark());
            for (const PanelMenuEntry &entry : Def->HeaderActions) {
                const std::function<void()> action = entry.Action;
                menu->Add(entry.Title, [this, action] {
                    InvokeIfSet(action);
                    ReloadItems();
                    InvokeIfSet(LayoutChanged);
                });
            }
            return menu;
        };
    }

    auto *items = new ItemsBackgroundView(this);
    // The items area starts hidden and zero tall, directly below the header.
    items->setGeometry(0, qRound(HeaderHeight), qRound(width), 0);
    items->hide();
    ItemsView = items;
    ReloadItems();
}

PanelSectionView::~PanelSectionView() = default;

void PanelSectionView::ToggleFromClick()
{
    // Only an expansion calls CollapseOthers, and before this section grows.
    if (!IsExpanded)
        InvokeIfSet(CollapseOthers);
    SetExpanded(!IsExpanded, true);
    InvokeIfSet(LayoutChanged);
}

void PanelSectionView::SetExpanded(bool expanded, bool animate)
{
    // Unchanged state returns early, so a repeated call neither resizes nor restarts the fade.
    if (expanded == IsExpanded)
        return;
    IsExpanded = expanded;
    // Collapsing hides the rows, so a preview opened from one of them is closed.
    if (!expanded)
        ImagePreviewPanel::Hide();
    ItemsView->setVisible(expanded);
    Header->IsHighlighted = expanded;
    Header->UpdateBackground();
    NameHeader();
    // Expanding sizes the section to header plus items through SetItemsOffset; collapsing shrinks
    // it to the header.
    if (expanded)
        SetItemsOffset(HeaderHeight);
    else
        resize(width(), qRound(HeaderHeight));
    UpdateMask();
    if (expanded && animate)
        StartFade();
}

void PanelSectionView::NameHeader()
{
    Header->setAccessibleName(Def->Title + (IsExpanded ? QStringLiteral(", expanded") : QStringLiteral(", collapsed")));
}

void PanelSectionView::StartFade()
{
    // Installing a new effect makes Qt delete any earlier one on ItemsView.
    auto *effect = new QGraphicsOpacityEffect(ItemsView);
    effect->setOpacity(0);
    ItemsView->setGraphicsEffect(effect);
    // Owned by the effect, so the animation goes when the effect is removed.
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(FadeMilliseconds);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    QWidget *items = ItemsView;
    // The effect renders the rows through an offscreen buffer; it goes once the fade is over.
    connect(fade, &QPropertyAnimation::finished, items, [items, effect] {
        // The check leaves alone an effect installed by a later fade.
        if (items->graphicsEffect() == effect)
            items->setGraphicsEffect(nullptr);
    });
    fade->start();
}

void PanelSectionView::ResetHover()
{
    // The header first, then the rows; rows not yet built are null and skipped.
    QList<HoverRowView *> views = Rows;
    views.prepend(Header);
    for (HoverRowView *view : views) {
        if (view && view->IsHovered) {
            view->IsHovered = false;
            view->UpdateBackground();
        }
    }
}

void PanelSectionView::ActivateItem(int index)
{
    // The index counts only non-placeholder items, the same order as Rows.
    if (index < 0 || index >= Items.size())
        return;
    RunItem(Items.at(index));
}

void PanelSectionView::RunItem(std::shared_ptr<PanelItem> item)
{
    if (!item)
        return;
    // The modifiers of the click or key being handled: a live query would miss an Alt let go right after the
    // click, before this client read the click from its queue.
    const Qt::KeyboardModifiers modifiers = ModifierSource ? ModifierSource() : QGuiApplication::keyboardModifiers();
    const bool option = modifiers.testFlag(Qt::AltModifier);
    // The action runs before any reload, so the rebuilt rows show its effect.
    InvokeIfSet(item->OnActivate);
    // Example: Alt on an item that does not stay open reloads, reports the layout change and asks
    // to pin the panel in front; without Alt such an item sends HideRequested.
    if (item->StaysOpen || option) {
        ReloadItems();
        InvokeIfSet(LayoutChanged);
        if (option && !item->StaysOpen)
            InvokeIfSet(PinFrontRequested);
    } else {
        InvokeIfSet(HideRequested);
    }
}

void PanelSectionView::SetLayout(double totalWidth, double headerX, double headerWidth, int itemColumns)
{
    // Changes under half a pixel with the same item columns rebuild nothing.
    if (std::abs(totalWidth - TotalWidth) < 0.5 && std::abs(headerX - HeaderX) < 0.5
        && std::abs(headerWidth - HeaderWidth) < 0.5 && itemColumns == SubColumns)
        return;
    TotalWidth = totalWidth;
    HeaderX = headerX;
    HeaderWidth = headerWidth;
    SubColumns = itemColumns;
    ReloadItems();
}

void PanelSectionView::SetItemsOffset(double offset)
{
    // The items never start above the header's bottom: an offset of 10 with a 34-pixel header
    // becomes 34.
    ItemsOffset = std::max(offset, HeaderHeight);
    ItemsView->setGeometry(SnappedToPixels(QRectF(0, ItemsOffset, TotalWidth, ItemsHeight)));
    // A collapsed section is only as tall as its header, though the items area keeps its geometry.
    const double height = IsExpanded ? ItemsOffset + ItemsHeight : HeaderHeight;
    resize(SnappedToPixels(QRectF(0, 0, TotalWidth, height)).size());
    UpdateMask();
}

void PanelSectionView::UpdateMask()
{
    // When the offset exceeds the header height, the gap between header and items lies outside the
    // mask.
    QRegion shape(Header->geometry());
    if (IsExpanded)
        shape += ItemsView->geometry();
    setMask(shape);
}

void PanelSectionView::ReloadItems()
{
    const double base = PanelFont::BaseSize();
    // Heights come from the current font base size, so a font size change takes effect on the next
    // reload.
    HeaderHeight = SectionGeometry::HeaderHeight(base);
    RowHeight = SectionGeometry::RowHeight(base);
    LayoutHeader();

    // Rows, Items, m_cells and m_digits are parallel lists indexed by non-placeholder item; all
    // restart empty here.
    Rows.clear();
    Items.clear();
    m_titleWidths.clear();
    m_cells.clear();
    m_digits.clear();
    // The old rows may be running the very click that led here: they go once control returns to the loop.
    if (m_grid) {
        m_grid->hide();
        m_grid->deleteLater();
    }

    PanelItemList items = Def->Items ? Def->Items() : PanelItemList();
    // Null items are dropped before anything counts them.
    items.removeAll(nullptr);
    // The full list, placeholders included, which RefreshTitles compares against.
    m_built = items;
    RowMajor = Settings::SubsectionRowMajor();
    // The grid counts placeholders too, so CellOrigins and digits are indexed by position in
    // items.
    const SectionGeometry::Grid grid
        = SectionGeometry::ItemGrid(static_cast<int>(items.size()), SubColumns, RowMajor, TotalWidth, RowHeight);
    SubColumnsUsed = grid.Columns;
    SubRows = grid.Rows;
    ItemsHeight = grid.ItemsHeight;
    m_showHints = Settings::ShowDigitHints();

    QList<bool> placeholders;
    for (const auto &item : items)
        placeholders.append(item->IsPlaceholder);
    const QList<int> digits = SectionGeometry::Digits(placeholders);

    // The new rows are built inside a hidden container and shown together, so a rebuild never flickers.
    auto *container = new QWidget(ItemsView);
    container->setFocusPolicy(Qt::NoFocus);
    container->hide();
    const PanelTheme theme = ThemeService::Current();
    const SystemColors colors(theme.IsDark());

    // A placeholder that needs more lines than one makes its grid line taller; the lines below move down.
    const auto lineOf = [&grid, this](qsizetype i) { return qRound(grid.CellOrigins[i].y() / RowHeight); };
    QList<double> lineExtra(std::max(grid.Rows, 1), 0.0);
    QHash<qsizetype, std::pair<PlaceholderLabel *, QRectF>> labels;
    const QFont placeholderFont = PanelFont::Of(static_cast<float>(base - 1));
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items[i]->IsPlaceholder)
            continue;
        const QPointF origin = grid.CellOrigins[i];
        QRectF frame = SectionGeometry::PlaceholderFrame(origin.x(), origin.y(), grid.CellWidth, RowHeight, base);
        auto *label = new PlaceholderLabel(OneLine(items[i]->Title), placeholderFont, colors.TertiaryLabel.ToQColor(),
                                           container);
        // The height the wrapped text needs at the frame's whole-pixel width; each line keeps the
        // largest overflow of its placeholders.
        const double needed = label->heightForWidth(qFloor(frame.width()));
        if (needed > frame.height()) {
            lineExtra[lineOf(i)] = std::max(lineExtra[lineOf(i)], needed - frame.height());
            frame.setHeight(needed);
        }
        labels.insert(i, { label, frame });
    }
    QList<double> lineShift(lineExtra.size(), 0.0);
    // Running sums: extras [0, 10, 5] give shifts [0, 0, 10], and ItemsHeight grows by 15.
    for (qsizetype line = 1; line < lineExtra.size(); ++line)
        lineShift[line] = lineShift[line - 1] + lineExtra[line - 1];
    for (const double extra : std::as_const(lineExtra))
        ItemsHeight += extra;
    container->setGeometry(SnappedToPixels(QRectF(0, 0, TotalWidth, ItemsHeight)));

    for (qsizetype i = 0; i < items.size(); ++i) {
        const std::shared_ptr<PanelItem> &item = items[i];
        const double shift = lineShift[lineOf(i)];
        if (item->IsPlaceholder) {
            const auto &[label, frame] = labels[i];
            label->setGeometry(SnappedToPixels(frame.translated(0, shift)));
            continue;
        }
        // Only the slot is made here; the row widget itself is built when it falls within reach.
        m_cells.append(grid.CellOrigins[i] + QPointF(0, shift));
        m_digits.append(digits[i]);
        Rows.append(nullptr);
        Items.append(item);
    }
    m_cellWidth = grid.CellWidth;
    m_grid = container;
    // Rows within reach are built before the container is shown, so they appear together.
    BuildRowsWithinReach();
    container->show();

    // ItemsView is the ItemsBackgroundView created in the constructor.
    static_cast<ItemsBackgroundView *>(ItemsView)->Fill = theme.ItemsBackground().ToQColor();
    ItemsView->update();
    // Reapplies the current offset, so the section's size and mask follow the new ItemsHeight.
    SetItemsOffset(ItemsOffset);
}

void PanelSectionView::DescribeRow(HoverRowView *row, const PanelItem &item, double titleWidth)
{
    const QFont titleFont = PanelFont::Of(static_cast<float>(PanelFont::BaseSize() - 0.5));
    QString tip;
    // An explicit tooltip wins; otherwise the full title is offered only when it is wider than the
    // title frame. The accessible description carries just the explicit tooltip.
    if (item.ToolTip)
        tip = *item.ToolTip;
    else if (QFontMetricsF(titleFont).horizontalAdvance(row->Title()) > titleWidth)
        tip = item.Title;
    row->SetToolTipText(SectionGeometry::ToolTipText(tip));
    row->setAccessibleDescription(item.ToolTip ? SectionGeometry::ToolTipText(*item.ToolTip) : QString());
}

bool PanelSectionView::RefreshTitles()
{
    PanelItemList fresh = Def->Items ? Def->Items() : PanelItemList();
    fresh.removeAll(nullptr);
    // Everything that affects the layout or the drawing must match; a placeholder's title must
    // match too, since its wrapping sets its line's height.
    const auto sameShape = [](const PanelItem &a, const PanelItem &b) {
        return a.IsPlaceholder == b.IsPlaceholder && a.Symbol == b.Symbol && a.Dimmed == b.Dimmed
            && a.Icon.cacheKey() == b.Icon.cacheKey() && a.InlineActions.size() == b.InlineActions.size()
            && a.PreviewImagePath == b.PreviewImagePath && (!a.IsPlaceholder || a.Title == b.Title);
    };
    // False means nothing was updated.
    if (fresh.size() != m_built.size())
        return false;
    for (qsizetype i = 0; i < fresh.size(); ++i) {
        if (!sameShape(*fresh[i], *m_built[i]))
            return false;
    }
    m_built = fresh;
    Items.clear();
    // Because the placeholder flags match, the rebuilt Items line up index by index with Rows.
    for (const std::shared_ptr<PanelItem> &item : std::as_const(fresh)) {
        if (!item->IsPlaceholder)
            Items.append(item);
    }
    for (qsizetype i = 0; i < Rows.size(); ++i) {
        HoverRowView *row = Rows[i];
        // A row built later takes its item as it is then.
        if (!row)
            continue;
        const std::shared_ptr<PanelItem> item = Items[i];
        row->SetTitle(OneLine(item->Title));
        DescribeRow(row, *item, m_titleWidths.value(row));
        // Rebinds the click and menu to the fresh item, so they no longer run the old one.
        ConnectRow(row, item);
    }
    return true;
}

void PanelSectionView::SetRowReach(std::optional<Band> band)
{
    // The rows within the reach are built whenever it is set and after every reload.
    if (band == m_reach)
        return;
    m_reach = band;
    BuildRowsWithinReach();
}

void PanelSectionView::BuildRowsWithinReach()
{
    for (int i = 0; i < Rows.size(); ++i) {
        if (Rows.at(i))
            continue;
        const double top = m_cells.at(i).y();
        // Without a reach every row is built; otherwise a row is built when it overlaps the band,
        // tested against cell tops in the grid's own coordinates, without ItemsOffset. Example:
        // top 56 and RowHeight 28 against the band 0 to 60 is built.
        if (!m_reach || (top < m_reach->Bottom && top + RowHeight > m_reach->Top))
            BuildRow(i);
    }
}

HoverRowView *PanelSectionView::EnsureRow(int index)
{
    if (index < 0 || index >= Rows.size())
        return nullptr;
    // Builds a row outside the reach on demand; null for an index outside Rows.
    return Rows[index] ? Rows[index] : BuildRow(index);
}

HoverRowView *PanelSectionView::BuildRow(int index)
{
    const QPointF origin = m_cells[index];
    HoverRowView *row = BuildItemRow(m_grid, Items[index], m_digits[index], origin.x(), origin.y(), m_cellWidth);
    Rows[index] = row;
    // A row added to a grid already on screen is not shown with it.
    row->show();
    return row;
}

QRectF PanelSectionView::RowFrame(int index) const
{
    if (index < 0 || index >= m_cells.size())
        return QRectF();
    // In the section's coordinates: the grid cell moved down by ItemsOffset. Empty for an invalid
    // index.
    return QRectF(m_cells[index] + QPointF(0, ItemsOffset), QSizeF(m_cellWidth, RowHeight));
}

void PanelSectionView::LayoutHeader()
{
    const SectionGeometry::HeaderFrames frames
        = SectionGeometry::Header(HeaderX, HeaderWidth, HeaderHeight, PanelFont::BaseSize());
    Header->setGeometry(SnappedToPixels(frames.Header));
    Header->update();
}

PanelSectionView::Title PanelSectionView::MnemonicTitle(const PanelSectionDef &definition)
{
    Title title;
    title.Text = definition.Title;
    title.Underlined = SectionGeometry::MnemonicIndex(definition.Title, definition.Mnemonic);
    title.Font = PanelFont::Of(PanelFont::BaseSize());
    title.Color = SystemColors(ThemeService::Current().IsDark()).Label.ToQColor();
    return title;
}

void PanelSectionView::PaintHeader(QPainter &painter)
{
    const double base = PanelFont::BaseSize();
    // Frames in the header row's own coordinates, starting at x = 0.
    const SectionGeometry::HeaderFrames frames = SectionGeometry::Header(0, Header->width(), Header->height(), base);
    const PanelTheme theme = ThemeService::Current();
    const SystemColors colors(theme.IsDark());
    const qreal ratio = SymbolIcons::PaintRatio(painter);
    painter.drawPixmap(DeviceAligned(frames.Icon.topLeft(), ratio),
                       SymbolIcons::Pixmap(Def->Symbol, 18, ratio, theme.Accent().ToQColor()));
    const Title title = MnemonicTitle(*Def);
    // The cached line is kept while it still shows this frame and title; any change builds a new
    // one.
    if (!m_headerLine || !m_headerLine->Shows(frames.Title, title))
        m_headerLine = std::make_unique<HeaderLine>(frames.Title, title);
    m_headerLine->Draw(painter);
    painter.drawPixmap(
        DeviceAligned(frames.Chevron.topLeft(), ratio),
        SymbolIcons::Pixmap(IsExpanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), 12, ratio,
                            colors.TertiaryLabel.ToQColor()));
}

HoverRowView *PanelSectionView::BuildItemRow(QWidget *grid, const std::shared_ptr<PanelItem> &item, int digit, double x,
                                             double y, double cellWidth)
{
    const double base = PanelFont::BaseSize();
    // A hint only for a positive digit and when the setting is on.
    const bool hint = digit > 0 && m_showHints;
    const auto frames = SectionGeometry::ItemRow(x, y, cellWidth, RowHeight, base, hint,
                                                 static_cast<int>(item->InlineActions.size()));
    const PanelTheme theme = ThemeService::Current();
    const SystemColors colors(theme.IsDark());

    auto *row = new HoverRowView(RowRadius, grid);
    row->setGeometry(SnappedToPixels(frames.Row));

    const QFont titleFont = PanelFont::Of(static_cast<float>(base - 0.5));
    row->SetTitle(OneLine(item->Title));
    const QColor titleColor = (item->Dimmed ? colors.TertiaryLabel : colors.Label).ToQColor();
    const QColor iconTint = (item->Dimmed ? colors.TertiaryLabel : colors.SecondaryLabel).ToQColor();
    const qreal iconOpacity = item->Dimmed ? 0.5 : 1.0;
    const QIcon icon = item->Icon;
    const QString symbol = item->Symbol;
    // Laid out now, and again only when the row's title changes in place (a running countdown).
    auto titleLine = std::make_shared<std::pair<QString, PreparedLine>>(
        row->Title(), PreparedLine(frames.Title, row->Title(), titleFont, titleColor));
    const PreparedLine hintLine = frames.Hint
        ? PreparedLine(*frames.Hint, QString::number(digit), SystemFontOfSize(base - 3),
                       colors.TertiaryLabel.ToQColor(), Qt::AlignRight)
        : PreparedLine();
    row->PaintContent = [=](QPainter &painter) {
        const qreal ratio = SymbolIcons::PaintRatio(painter);
        const QPointF iconAt = DeviceAligned(frames.Icon.topLeft(), ratio);
        QPixmap picture;
        // An explicit icon wins; otherwise the symbol is drawn in the tint, both at the painter's
        // device ratio.
        if (!icon.isNull())
            picture = icon.pixmap(QSize(16, 16), ratio);
        else
            picture = SymbolIcons::Pixmap(symbol, 16, ratio, iconTint);
        if (!picture.isNull()) {
            painter.save();
            painter.setOpacity(iconOpacity);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(QRectF(iconAt, QSizeF(16, 16)), picture, QRectF(picture.rect()));
            painter.restore();
        }
        hintLine.Draw(painter);
        // The title is laid out again only when SetTitle changed it since the last paint.
        if (titleLine->first != row->Title())
            *titleLine = { row->Title(), PreparedLine(frames.Title, row->Title(), titleFont, titleColor) };
        titleLine->second.Draw(painter);
    };

    for (qsizetype i = 0; i < item->InlineActions.size(); ++i) {
        const PanelItemAction action = item->InlineActions[i];
        auto *button = new HoverRowView(RowRadius, row);
        button->setGeometry(SnappedToPixels(frames.Buttons[i]));
        button->SetToolTipText(action.Title);
        button->setAccessibleName(action.Title);
        const QColor tint = colors.SecondaryLabel.ToQColor();
        button->PaintContent = [symbol = action.Symbol, tint](QPainter &painter) {
            const qreal ratio = SymbolIcons::PaintRatio(painter);
            painter.drawPixmap(DeviceAligned(QPointF(3, 3), ratio), SymbolIcons::Pixmap(symbol, 14, ratio, tint));
        };
        // An inline button always asks to hide after its action.
        button->Clicked = [this, run = action.Run] {
            InvokeIfSet(run);
            InvokeIfSet(HideRequested);
        };
    }

    // Kept so RefreshTitles can decide the tooltip again without the frames.
    m_titleWidths.insert(row, frames.Title.width());
    DescribeRow(row, *item, frames.Title.width());

    if (item->PreviewImagePath) {
        const QString path = *item->PreviewImagePath;
        // The preview shows while the pointer is on the row and hides when it leaves.
        row->HoverChanged = [row, path](bool hovered) {
            if (hovered)
                ImagePreviewPanel::Show(path, row);
            else
                ImagePreviewPanel::Hide();
        };
    }
    ConnectRow(row, item);
    row->UpdateBackground();
    return row;
}

void PanelSectionView::ConnectRow(HoverRowView *row, const std::shared_ptr<PanelItem> &item)
{
    // Both callbacks are set anew, the menu cleared first, so a rebind from RefreshTitles leaves
    // no entry of the old item behind.
    row->Clicked = [this, item] { RunItem(item); };
    row->MenuProvider = nullptr;
    if (item->ContextMenu.isEmpty())
        return;
    row->MenuProvider = [this, item]() -> std::unique_ptr<PanelMenu> {
        auto menu = std::make_unique<PanelMenu>(ThemeService::Current().IsDark());
        for (const PanelMenuEntry &entry : item->ContextMenu) {
            // An entry stays open when its title is listed in StayOpenTitles; such entries reload
            // the section, all others send HideRequested.
            const bool staysOpen = item->StayOpenTitles.contains(entry.Title);
            menu->Add(entry.Title, [this, action = entry.Action, staysOpen] {
                InvokeIfSet(action);
                if (staysOpen) {
                    ReloadItems();
                    InvokeIfSet(LayoutChanged);
                } else {
                    InvokeIfSet(HideRequested);
                }
            });
        }
        return menu;
    };
}
