#pragma once

#include "Services/Favorite.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

class FavoriteIconView;
class HoverRowView;

// The strip of favorites along the panel's top (horizontal) or left (vertical) edge: one icon per favorite and
// thin separators in list order, then a round add button, and a round gear button at the far end. Icons are
// dragged along the rail to reorder; a press on the empty rail drags the whole window. GUI thread only.
class FavoritesRailView : public QWidget
{
    Q_OBJECT

public:
    explicit FavoritesRailView(QWidget *parent = nullptr);

    // The favorites as read at the last reload, and their views in the same order.
    QList<Favorite> Favorites;
    QList<FavoriteIconView *> Icons;
    HoverRowView *Gear = nullptr;

    // An unset callback is skipped.
    std::function<void()> FavoriteOpened;
    std::function<void()> LayoutChanged;
    std::function<void()> FavoritesChanged;
    std::function<void()> PreferencesRequested;
    // A question of the rail (a missing favorite, an add prompt) opens and closes over the panel.
    std::function<void()> PromptStarted;
    std::function<void()> PromptEnded;

    double IconSize = 32;
    double Step = 40;
    double Length = 0;
    double GearOffset = 0;
    bool Horizontal = true;

    // Reads the settings (and their previews) and rebuilds every icon and button.
    void Reload();
    // Reload() when anything the rail was built from changed since (the favorites, the rail's settings and
    // previews, the theme, site icons, a favorite's target appearing or going, the screen density); otherwise
    // only clears the hover marks of the last show.
    void ReloadIfChanged();
    QPointF FirstIconCenter() const;
    void PinGear();
    HoverRowView *BuildPlusButton(double along, double across);
    HoverRowView *BuildGearButton(double along, double across);
    // A colour that stands out on what lies behind the rail, as decided at the last reload.
    QColor RailContrastColor(double alpha) const;

    void OnFavoriteAdded();
    void AddSeparator();
    // Removes the stored entry at the index, but only when it is still the favorite the rail showed there;
    // otherwise the first stored entry equal to that favorite, or nothing.
    void RemoveFavorite(int index);
    void RemoveFavorite(int index, const Favorite &expected);
    // Stores the favorites in the icons' order along the rail, unless the stored list changed since the reload.
    void CommitDragReorder();

    // Shows the add menu at the pointer (the add button's click).
    void ShowAddMenu();
    // Runs a modal question between PromptStarted and PromptEnded.
    void RunPrompt(const std::function<void()> &prompt);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    HoverRowView *BuildRoundButton(double along, double across, const QString &symbol, int inset,
                                   const QString &toolTip);
    void StoreAndRefresh(const QList<Favorite> &favorites);
    bool ContrastIsBlack() const;
    // Everything Reload() reads, as one comparable text.
    QString BuildStamp() const;

    QList<QPointer<QWidget>> m_buttons;
    bool m_contrastBlack = false;
    QString m_builtFrom;
    bool m_movingWindow = false;
    QPoint m_windowPressPoint;
    QPoint m_windowStart;
};
