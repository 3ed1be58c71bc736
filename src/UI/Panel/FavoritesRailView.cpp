/*
 * Lays out and runs the favorites rail. Reload reads the stored favorites and rail settings,
 * schedules the old views for deletion and builds one FavoriteIconView per favorite at
 * RailGeometry's frames, plus a plus button and a gear button. BuildStamp condenses everything the
 * drawing depends on into one string, so ReloadIfChanged rebuilds only when it differs from the
 * stamp of the last Reload or while an icon is being dragged. Edits go to Settings first, then
 * Reload, then the LayoutChanged and FavoritesChanged callbacks; a drag's reorder fires only
 * LayoutChanged. Presses on empty rail space move the whole window.
 */
#include "UI/Panel/FavoritesRailView.h"

#include "Services/PanelData.h"
#include "Services/RailGradients.h"
#include "Services/RailImages.h"
#include "Services/Settings.h"
#include "Services/ThemeService.h"
#include "UI/Panel/FavoriteIconView.h"
#include "UI/Panel/FavoritePrompts.h"
#include "UI/Panel/HoverRowView.h"
#include "UI/Panel/PanelMenu.h"
#include "UI/Panel/PopupSurface.h"
#include "UI/Panel/RailGeometry.h"
#include "UI/Widgets/SymbolIcons.h"
#include "UI/Widgets/ViewHelpers.h"

#include <QCursor>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

FavoritesRailView::FavoritesRailView(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    setGeometry(0, 0, 48, 0);
}

QPointF FavoritesRailView::FirstIconCenter() const { return RailGeometry::FirstIconCenter(IconSize, Horizontal); }

bool FavoritesRailView::ContrastIsBlack() const
{
    const QString pictureName = Settings::RailImageName();
    std::optional<bool> pictureIsLight;
    // A known picture decides light or dark; an unknown name leaves pictureIsLight unset, and
    // likewise an unresolved style leaves ends unset.
    if (const std::optional<RailImagePreset> picture = RailImages::Find(pictureName))
        pictureIsLight = picture->Light();
    std::optional<std::pair<RgbaColor, RgbaColor>> ends;
    if (const std::optional<RailGradient> gradient = RailGradients::Resolve(Settings::RailStyle()))
        ends = std::make_pair(gradient->Start(), gradient->End());
    return RailGeometry::ContrastIsBlack(pictureIsLight, ends, ThemeService::Current().IsDark());
}

QColor FavoritesRailView::RailContrastColor(double alpha) const
{
    // The contrast colour is pure black or white with only alpha varying, e.g. 0.55 for the round
    // buttons' symbols and 0.35 for separator lines.
    QColor color = m_contrastBlack ? QColor(0, 0, 0) : QColor(255, 255, 255);
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

QString FavoritesRailView::BuildStamp() const
{
    const QList<Favorite> favorites = Settings::Favorites();
    // The stamp opens with the serialized list, so any edit, reorder or removal changes it; icon
    // size, orientation, contrast letter and theme name follow.
    QString stamp = Settings::FormatFavorites(favorites);
    stamp += QLatin1Char('\n') + QString::number(Settings::RailIconSize());
    stamp += QLatin1Char(Settings::RailHorizontal() ? 'h' : 'v');
    stamp += QLatin1Char(ContrastIsBlack() ? 'b' : 'w');
    stamp += ThemeService::Current().Name();
    // Every preference and theme change bumps all sections; a site icon arriving bumps the websites.
    stamp += QLatin1Char('\n') + QString::number(PanelData::VersionOf(PanelSectionKind::Urls));
    // The device pixel ratio is included, so a change of screen density alone counts as a change.
    stamp += QLatin1Char('\n') + QString::number(devicePixelRatioF());
    // A favorite's icon follows what its target is now.
    for (const Favorite &favorite : favorites) {
        if (favorite.Type == FavoriteType::Url || favorite.Type == FavoriteType::Separator)
            continue;
        const QFileInfo target(favorite.Target);
        // One character per app or folder target, - missing, d directory, f file: a target
        // appearing or vanishing changes the stamp even when the list does not.
        stamp += QLatin1Char(!target.exists() ? '-' : target.isDir() ? 'd' : 'f');
    }
    return stamp;
}

void FavoritesRailView::ReloadIfChanged()
{
    // A drag in progress forces a rebuild, which puts the dragged icon back in its stored slot
    // without reordering.
    const bool dragging
        = std::any_of(Icons.cbegin(), Icons.cend(), [](const FavoriteIconView *icon) { return icon->Dragging; });
    if (dragging || BuildStamp() != m_builtFrom) {
        Reload();
        return;
    }
    // With nothing to rebuild, the round buttons are only cleared of any hover highlight.
    for (const QPointer<QWidget> &button : std::as_const(m_buttons)) {
        auto *round = qobject_cast<HoverRowView *>(button.data());
        if (round && round->IsHovered) {
            round->IsHovered = false;
            round->UpdateBackground();
        }
    }
}

void FavoritesRailView::Reload()
{
    // The stamp is saved first, so the next ReloadIfChanged compares against the state this build
    // used.
    m_builtFrom = BuildStamp();
    IconSize = Settings::RailIconSize();
    // Step is the icon size plus an 8-pixel gap, e.g. 40 for 32-pixel icons.
    Step = IconSize + 8;
    Horizontal = Settings::RailHorizontal();
    Favorites = Settings::Favorites();
    m_contrastBlack = ContrastIsBlack();

    // A reload can run inside an icon's own handler (a removal, a drag's end): old views go later.
    for (FavoriteIconView *icon : std::as_const(Icons)) {
        icon->hide();
        icon->deleteLater();
    }
    Icons.clear();
    for (const QPointer<QWidget> &button : std::as_const(m_buttons)) {
        if (button) {
            button->hide();
            button->deleteLater();
        }
    }
    m_buttons.clear();
    // Gear is cleared with the other buttons so PinGear never places a view queued for deletion.
    Gear = nullptr;

    QList<bool> separators;
    for (const Favorite &favorite : std::as_const(Favorites))
        separators.append(favorite.Type == FavoriteType::Separator);
    // Compute is given only which entries are separators; its Elements are read by favorite index,
    // in list order.
    const RailGeometry::Layout layout = RailGeometry::Compute(separators, IconSize, Horizontal);
    for (qsizetype i = 0; i < Favorites.size(); ++i) {
        // Index is the position at this reload; RemoveFavorite checks it against the stored list
        // when used later.
        auto *icon = new FavoriteIconView(this, Favorites[i], static_cast<int>(i), IconSize, layout.Elements[i]);
        icon->show();
        Icons.append(icon);
    }
    // Buttons are centred across the rail: the margin on each side is half of thickness minus icon
    // size.
    const double across = (RailGeometry::Thickness(IconSize) - IconSize) / 2;
    const double addAlong = Horizontal ? layout.Add.x() : layout.Add.y();
    HoverRowView *add = BuildPlusButton(addAlong, across);
    add->show();
    m_buttons.append(add);
    Gear = BuildGearButton(layout.GearOffset, across);
    Gear->show();
    m_buttons.append(Gear);
    // The gear's offset is kept because PinGear recomputes its frame whenever the rail is resized.
    GearOffset = layout.GearOffset;
    Length = layout.Length;
    PinGear();
}

void FavoritesRailView::PinGear()
{
    if (!Gear)
        return;
    const double extent = Horizontal ? width() : height();
    // GearFrame is given the rail's current extent along its axis, so the gear's frame changes
    // with the rail's length.
    Gear->setGeometry(SnappedToPixels(RailGeometry::GearFrame(GearOffset, extent, IconSize, Horizontal)));
}

HoverRowView *FavoritesRailView::BuildRoundButton(double along, double across, const QString &symbol, int inset,
                                                  const QString &toolTip)
{
    auto *button = new HoverRowView(IconSize / 2, this);
    button->setGeometry(SnappedToPixels(Horizontal ? QRectF(along, across, IconSize, IconSize)
                                                   : QRectF(across, along, IconSize, IconSize)));
    button->SetToolTipText(toolTip);
    button->setAccessibleName(toolTip);
    const QColor tint = RailContrastColor(0.55);
    // The symbol fills the icon square less the inset on each side, clamped at 0; a 32 icon with
    // inset 8 draws a 16-pixel symbol at (8, 8).
    const int side = std::max(0, qRound(IconSize) - 2 * inset);
    // The painter lambda captures values only, so it never reads the rail after it is built.
    button->PaintContent = [symbol, inset, side, tint](QPainter &painter) {
        painter.drawPixmap(inset, inset, SymbolIcons::Pixmap(symbol, side, SymbolIcons::PaintRatio(painter), tint));
    };
    return button;
}

HoverRowView *FavoritesRailView::BuildPlusButton(double along, double across)
{
    HoverRowView *button = BuildRoundButton(along, across, QStringLiteral("plus"), RailGeometry::AddInset(IconSize),
                                            QStringLiteral("Add favorite"));
    button->Clicked = [this] { ShowAddMenu(); };
    return button;
}

HoverRowView *FavoritesRailView::BuildGearButton(double along, double across)
{
    HoverRowView *button = BuildRoundButton(along, across, QStringLiteral("gearshape"),
                                            RailGeometry::GearInset(IconSize), QStringLiteral("Preferences"));
    // The gear first reports FavoriteOpened, as an opened favorite does, then asks for
    // preferences.
    button->Clicked = [this] {
        InvokeIfSet(FavoriteOpened);
        InvokeIfSet(PreferencesRequested);
    };
    return button;
}

void FavoritesRailView::ShowAddMenu()
{
    PanelMenu menu(ThemeService::Current().IsDark());
    // Menu actions hold a guarded pointer and do nothing once the rail is gone.
    const QPointer<FavoritesRailView> self(this);
    const auto added = [self] {
        if (self)
            self->OnFavoriteAdded();
    };
    // prompt wraps an adding function so the chosen item runs it through RunPrompt, passing the
    // guarded added callback.
    const auto prompt = [self](void (*ask)(const std::function<void()> &), std::function<void()> added) {
        return [self, ask, added] {
            if (self)
                self->RunPrompt([ask, added] { ask(added); });
        };
    };
    menu.Add(QStringLiteral("Add App…"), prompt(&FavoritePrompts::AddApp, added));
    menu.Add(QStringLiteral("Add Folder…"), prompt(&FavoritePrompts::AddFolder, added));
    menu.Add(QStringLiteral("Add URL…"), prompt(&FavoritePrompts::AddUrl, added));
    menu.AddSeparator();
    menu.Add(QStringLiteral("Add Separator"), [self] {
        if (self)
            self->AddSeparator();
    });
    menu.Exec(QCursor::pos());
}

void FavoritesRailView::RunPrompt(const std::function<void()> &prompt)
{
    // The question may reload the rail or close the panel; the callbacks are read afresh afterwards.
    const QPointer<FavoritesRailView> self(this);
    // PromptStarted is read before the question; PromptEnded is read from self afterwards, and
    // only if the rail still exists.
    InvokeIfSet(PromptStarted);
    prompt();
    if (self)
        InvokeIfSet(self->PromptEnded);
}

void FavoritesRailView::StoreAndRefresh(const QList<Favorite> &favorites)
{
    // Stored first: Reload reads the favorites back from Settings, not from the argument.
    Settings::SetFavorites(favorites);
    Reload();
    InvokeIfSet(LayoutChanged);
    InvokeIfSet(FavoritesChanged);
}

void FavoritesRailView::OnFavoriteAdded()
{
    // The prompt already stored the favorite; only the rebuild and callbacks remain.
    Reload();
    InvokeIfSet(LayoutChanged);
    InvokeIfSet(FavoritesChanged);
}

void FavoritesRailView::AddSeparator()
{
    QList<Favorite> favorites = Settings::Favorites();
    Favorite separator;
    separator.Type = FavoriteType::Separator;
    separator.Target = QStringLiteral("-");
    favorites.append(separator);
    StoreAndRefresh(favorites);
}

void FavoritesRailView::RemoveFavorite(int index)
{
    // Out-of-range indices are ignored; otherwise the favorite at that index in the last reload is
    // the one expected.
    if (index < 0 || index >= Favorites.size())
        return;
    RemoveFavorite(index, Favorites.at(index));
}

void FavoritesRailView::RemoveFavorite(int index, const Favorite &expected)
{
    if (index < 0)
        return;
    QList<Favorite> favorites = Settings::Favorites();
    // The index is from the reload that built the icon; the list may have changed since.
    qsizetype at = index < favorites.size() && favorites.at(index) == expected ? index : favorites.indexOf(expected);
    if (at < 0)
        return;
    favorites.removeAt(at);
    StoreAndRefresh(favorites);
}

void FavoritesRailView::CommitDragReorder()
{
    // Another change to the list since the reload wins over the drag.
    if (Settings::Favorites() != Favorites) {
        Reload();
        return;
    }
    QList<double> positions;
    for (const FavoriteIconView *icon : std::as_const(Icons))
        positions.append(Horizontal ? icon->x() : icon->y());
    QList<Favorite> reordered;
    // OrderByPosition gives indices into Icons in the order of their positions; each index maps
    // back to that icon's favorite.
    for (const int i : RailGeometry::OrderByPosition(positions))
        reordered.append(Icons.at(i)->Favorite);
    Settings::SetFavorites(reordered);
    Reload();
    // Unlike StoreAndRefresh, FavoritesChanged is not called here.
    InvokeIfSet(LayoutChanged);
}

void FavoritesRailView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The gear frame depends on the rail's extent, so it is recomputed on every resize.
    PinGear();
}

void FavoritesRailView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint point = event->position().toPoint();
    // A press on any visible child is left unhandled here.
    for (QObject *child : children()) {
        auto *view = qobject_cast<QWidget *>(child);
        if (view && view->isVisible() && view->geometry().contains(point)) {
            event->ignore();
            return;
        }
    }
    // No window manager moves the panel, so the rail does it by hand.
    m_movingWindow = true;
    m_windowPressPoint = event->globalPosition().toPoint();
    // The window's start and the global press point are kept: each move sets the window to start
    // plus the pointer's travel, so a window at (100, 50) pressed at (300, 60) with the pointer at
    // (310, 80) goes to (110, 70).
    m_windowStart = window()->pos();
    event->accept();
}

void FavoritesRailView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_movingWindow) {
        event->ignore();
        return;
    }
    const QPoint target = m_windowStart + (event->globalPosition().toPoint() - m_windowPressPoint);
    // A window with a PopupSurface moves through it; otherwise the widget's own window moves.
    if (PopupSurface *surface = PopupSurface::Of(window()))
        surface->Move(target);
    else
        window()->move(target);
}

void FavoritesRailView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_movingWindow) {
        m_movingWindow = false;
        // Only a surface is told that the move ended.
        if (PopupSurface *surface = PopupSurface::Of(window()))
            surface->EndMove();
        event->accept();
        return;
    }
    event->ignore();
}
