#pragma once

#include "Services/Favorite.h"

#include <QIcon>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class FavoritesRailView;

// One icon or separator of the favorites rail. A click opens the favorite (or offers to remove a missing one), a
// drag of 4 pixels or more along the rail moves it and reorders on release, a right-click offers removal.
class FavoriteIconView : public QWidget
{
    Q_OBJECT

public:
    FavoriteIconView(FavoritesRailView *rail, const ::Favorite &favorite, int index, double size, const QRectF &frame);

    const QPointer<FavoritesRailView> Rail;
    const ::Favorite Favorite;
    // The favorite's position in the list at the reload that built this view.
    const int Index;
    bool Dragging = false;
    QPoint PressPoint; // global
    QPoint StartOrigin; // in the rail

    // The "Favorite is missing" question; its first button removes the favorite.
    void OfferRemoval();

    static QString MissingText(const ::Favorite &favorite);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool IsSeparator() const { return Favorite.Type == FavoriteType::Separator; }

    double m_size;
    bool m_horizontal;
    QColor m_lineColor;
    QIcon m_icon;
    QImage m_image;
    bool m_pressed = false;
};
