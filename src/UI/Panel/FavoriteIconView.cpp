/*
 * One rail item as a widget. The constructor loads a site image, a folder icon or a file icon by
 * the favorite's type, or only a line colour for a separator, and paintEvent draws whichever is
 * present. A left press records the global point and the start position; moves follow the pointer
 * only along the rail's axis; the release either hands the new positions to the rail's
 * CommitDragReorder or opens the favorite. Rail, Favorite and Index are copied into locals before
 * any call that can reload the rail and so schedule this view's deletion.
 */
#include "UI/Panel/FavoriteIconView.h"

#include "Services/FaviconService.h"
#include "Services/FileIcons.h"
#include "Services/ThemeService.h"
#include "UI/Panel/FavoritesRailView.h"
#include "UI/Panel/PanelAccessibility.h"
#include "UI/Panel/PanelMenu.h"
#include "UI/Panel/RailGeometry.h"
#include "UI/Widgets/SymbolIcons.h"
#include "UI/Widgets/SystemColors.h"
#include "UI/Widgets/ViewHelpers.h"
#include "platform/DialogService.h"
#include "platform/Workspace.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>

#include <cmath>

namespace {

// Movement along the rail below this many pixels is a shaky click, not a drag.
constexpr int DragThreshold = 4;

}

FavoriteIconView::FavoriteIconView(FavoritesRailView *rail, const ::Favorite &favorite, int index, double size,
                                   const QRectF &frame)
    : QWidget(rail)
    , Rail(rail)
    , Favorite(favorite)
    , Index(index)
    , m_size(size)
    , m_horizontal(rail ? rail->Horizontal : true)
{
    setFocusPolicy(Qt::NoFocus);
    PanelAccessibility::Install();
    setGeometry(SnappedToPixels(frame));
    if (IsSeparator()) {
        // Without a rail the line is white at alpha 89 of 255, about the 0.35 the rail would use.
        m_lineColor = rail ? rail->RailContrastColor(0.35) : QColor(255, 255, 255, 89);
        return;
    }
    // convertFromPlainText makes the tooltip rich text, so characters such as < in the name show
    // literally, and WhiteSpaceNormal lets a long name wrap.
    setToolTip(Qt::convertFromPlainText(favorite.Name, Qt::WhiteSpaceNormal));
    // An unnamed favorite is announced by its target instead.
    setAccessibleName(favorite.Name.isEmpty() ? favorite.Target : favorite.Name);
    switch (favorite.Type) {
    case FavoriteType::Url:
        // When FaviconService gives no image, both m_image and m_icon stay null and paintEvent
        // falls back to the link symbol.
        if (const std::optional<QImage> icon = FaviconService::For(favorite.Target))
            m_image = *icon;
        break;
    case FavoriteType::Folder: m_icon = FileIcons::ForFolder(favorite.Target); break;
    // Apps and every other type take the workspace's icon for the target file.
    default: m_icon = Workspace::Shared().IconForFile(favorite.Target); break;
    }
}

QString FavoriteIconView::MissingText(const ::Favorite &favorite)
{
    return QStringLiteral("“") + favorite.Name
        + QStringLiteral("” can’t be found. It may have been deleted or does not exist on this computer.");
}

void FavoriteIconView::OfferRemoval()
{
    DialogService::Alert alert;
    alert.Message = QStringLiteral("Favorite is missing");
    alert.InformativeText = MissingText(Favorite);
    alert.Path = Favorite.Target;
    alert.Buttons = { QStringLiteral("Remove from Favorites"), QStringLiteral("Keep") };
    // The view may be gone once the modal question returns (a reload in between); keep what removal needs.
    const QPointer<FavoritesRailView> rail = Rail;
    const ::Favorite favorite = Favorite;
    const int index = Index;
    // The lambda captures copies only, never this, and rechecks the guarded rail after the alert
    // returns.
    const auto ask = [alert, rail, index, favorite] {
        if (DialogService::Shared().RunAlert(alert) == DialogService::FirstButton && rail)
            rail->RemoveFavorite(index, favorite);
    };
    // Through the rail, the question is bracketed by its PromptStarted and PromptEnded callbacks;
    // without one the alert simply runs.
    if (rail)
        rail->RunPrompt(ask);
    else
        ask();
}

void FavoriteIconView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (IsSeparator()) {
        // A one-pixel line on whole pixels, never smeared over two.
        painter.fillRect(SnappedToPixels(RailGeometry::SeparatorLine(m_size, m_horizontal)), m_lineColor);
        return;
    }
    const QRectF box(0, 0, m_size, m_size);
    const qreal ratio = SymbolIcons::PaintRatio(painter);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    // A site image wins over an icon; it is fitted inside the square and centred, e.g. a 64×32
    // image in a 32 box becomes 32×16 drawn at y 8.
    if (!m_image.isNull()) {
        const QSizeF fitted = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(QPointF((m_size - fitted.width()) / 2, (m_size - fitted.height()) / 2), fitted),
                          m_image);
        return;
    }
    const int side = qRound(m_size);
    if (!m_icon.isNull()) {
        // The pixmap is asked for at the painter's ratio; dividing its size by its own ratio gives
        // logical units before fitting, so a 2× pixmap of 64 pixels fits as 32.
        const QPixmap pixmap = m_icon.pixmap(QSize(side, side), ratio);
        const QSizeF fitted
            = (QSizeF(pixmap.size()) / pixmap.devicePixelRatio()).scaled(box.size(), Qt::KeepAspectRatio);
        painter.drawPixmap(QRectF(QPointF((m_size - fitted.width()) / 2, (m_size - fitted.height()) / 2), fitted),
                           pixmap, QRectF(pixmap.rect()));
        return;
    }
    // A site with no image falls back to the link symbol in the secondary label colour; other
    // types with no icon draw nothing.
    if (Favorite.Type == FavoriteType::Url) {
        const SystemColors colors(ThemeService::Current().IsDark());
        painter.drawPixmap(0, 0,
                           SymbolIcons::Pixmap(QStringLiteral("link"), side, ratio, colors.SecondaryLabel.ToQColor()));
    }
}

void FavoriteIconView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // The press only records where it began; whether it becomes a click or a drag is decided
        // by later movement.
        PressPoint = event->globalPosition().toPoint();
        StartOrigin = pos();
        Dragging = false;
        m_pressed = true;
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        event->accept();
        PanelMenu menu(ThemeService::Current().IsDark());
        const QPointer<FavoritesRailView> rail = Rail;
        const ::Favorite favorite = Favorite;
        const int index = Index;
        // The action holds copies because a removal reloads the rail, which schedules this view's
        // deletion.
        menu.Add(IsSeparator() ? QStringLiteral("Remove Separator") : QStringLiteral("Remove from Favorites"),
                 [rail, favorite, index] {
                     if (rail)
                         rail->RemoveFavorite(index, favorite);
                 });
        menu.Exec(event->globalPosition().toPoint());
        return;
    }
    event->ignore();
}

void FavoriteIconView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    // The global position: the local one moves with the view being dragged.
    const QPoint global = event->globalPosition().toPoint();
    // Only movement along the rail counts; on a vertical rail a press at y 100 moved to y 103
    // gives delta 3, below the threshold, so nothing moves.
    const int delta = m_horizontal ? global.x() - PressPoint.x() : global.y() - PressPoint.y();
    if (!Dragging && std::abs(delta) < DragThreshold)
        return;
    // On the first real drag step the view is raised so it passes over its neighbours.
    if (!Dragging)
        raise();
    Dragging = true;
    // The offset is added to the start origin, not the current position, so the view tracks the
    // pointer exactly and stays on the rail's line.
    move(m_horizontal ? QPoint(StartOrigin.x() + delta, StartOrigin.y())
                      : QPoint(StartOrigin.x(), StartOrigin.y() + delta));
}

void FavoriteIconView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    m_pressed = false;
    const QPointer<FavoritesRailView> rail = Rail;
    // A finished drag only commits the reorder; it never also counts as a click.
    if (Dragging) {
        Dragging = false;
        if (rail)
            rail->CommitDragReorder();
        return;
    }
    const QPointF point = event->position();
    // A release outside the view cancels the click.
    const bool inside = point.x() >= 0 && point.x() < width() && point.y() >= 0 && point.y() < height();
    if (!inside || IsSeparator())
        return;
    // What follows may reload the rail, which removes this view later: work on copies.
    const ::Favorite favorite = Favorite;
    // Only app and folder targets are checked on disk before opening.
    const bool checksTarget = favorite.Type == FavoriteType::App || favorite.Type == FavoriteType::Folder;
    if (checksTarget && !QFileInfo::exists(favorite.Target)) {
        OfferRemoval();
        return;
    }
    favorite.Open();
    if (rail && rail->FavoriteOpened) {
        // The callback is copied before the call, so it stays valid even if calling it changes the
        // rail's member.
        const std::function<void()> opened = rail->FavoriteOpened;
        opened();
    }
}
