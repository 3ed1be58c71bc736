#include "UI/Preferences/PreviewArrangement.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <tuple>

namespace {

// The top-left coordinate that keeps `length` inside [low, low + room), its start first when it cannot.
int Inside(int wanted, int length, int low, int room) { return std::max(low, std::min(wanted, low + room - length)); }

qint64 Area(const QRect &rect) { return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height(); }

void AddOnce(QList<int> &values, int value)
{
    if (!values.contains(value))
        values << value;
}

// The largest rectangles of `area` that meet none of `obstacles`, leaving out those smaller than `least`.
QList<QRect> FreeRooms(const QRect &area, const QList<QRect> &obstacles, QSize least)
{
    QList<QRect> rooms { area };
    for (const QRect &obstacle : obstacles) {
        QList<QRect> parts;
        for (const QRect &room : rooms) {
            if (!room.intersects(obstacle)) {
                parts << room;
                continue;
            }
            // What lies left, right, above and below the obstacle, each as large as the room allows.
            parts << QRect(room.topLeft(), QPoint(obstacle.left() - 1, room.bottom()))
                  << QRect(QPoint(obstacle.right() + 1, room.top()), room.bottomRight())
                  << QRect(room.topLeft(), QPoint(room.right(), obstacle.top() - 1))
                  << QRect(QPoint(room.left(), obstacle.bottom() + 1), room.bottomRight());
        }
        rooms.clear();
        for (const QRect &part : parts) {
            if (part.width() < least.width() || part.height() < least.height())
                continue;
            if (std::any_of(rooms.begin(), rooms.end(), [&](const QRect &room) { return room.contains(part); }))
                continue;
            rooms.removeIf([&](const QRect &room) { return part.contains(room); });
            rooms << part;
        }
    }
    return rooms;
}

struct Candidate
{
    QPoint Window;
    QRect Panel;
    // How many of the areas to keep clear the panel lies over.
    qsizetype Hides = 0;
    qint64 Shown = 0;
    // Of the window.
    qint64 Covered = 0;
    int Moved = 0;
    // From beside the window's right side, top edges aligned.
    int Distance = 0;

    auto Key() const { return std::tuple(Hides, -Shown, Covered, Moved, Distance); }
};

}

PreviewArrangement PreviewArrangement::For(const QRect &window, QSize panel, QSize least, const QRect &available,
                                           const QList<QRect> &keepClear)
{
    panel = panel.boundedTo(available.size());
    least = least.boundedTo(panel).expandedTo(QSize(1, 1));
    const int screenRight = available.x() + available.width();
    const int screenBottom = available.y() + available.height();
    const auto insideX = [&](int x, int width) { return Inside(x, width, available.x(), available.width()); };
    const auto insideY = [&](int y, int height) { return Inside(y, height, available.y(), available.height()); };

    // The window where it is, at either edge, or just far enough aside for the panel beside it; whole on the
    // screen in every case.
    QList<int> windowXs { insideX(window.x(), window.width()) };
    for (const int x : { available.x(), screenRight - window.width(),
                         screenRight - window.width() - Gap - panel.width(), available.x() + panel.width() + Gap })
        AddOnce(windowXs, insideX(x, window.width()));
    QList<int> windowYs { insideY(window.y(), window.height()) };
    for (const int y : { available.y(), screenBottom - window.height() })
        AddOnce(windowYs, insideY(y, window.height()));

    std::optional<Candidate> best;
    const auto consider = [&](const QRect &frame, const QRect &at) {
        Candidate candidate;
        candidate.Window = frame.topLeft();
        candidate.Panel = at;
        candidate.Hides = std::count_if(keepClear.begin(), keepClear.end(), [&](const QRect &kept) {
            return at.intersects(kept.translated(frame.topLeft()));
        });
        candidate.Shown = Area(at);
        candidate.Covered = Area(at.intersected(frame));
        candidate.Moved = std::abs(frame.x() - window.x()) + std::abs(frame.y() - window.y());
        candidate.Distance = std::abs(at.x() - (frame.x() + frame.width() + Gap)) + std::abs(at.y() - frame.y());
        if (!best || candidate.Key() < best->Key())
            best = candidate;
    };
    // At the room's edges, beside the window on either side, or at the window's height.
    const auto placeIn = [&](const QRect &frame, const QRect &room, QSize size) {
        const auto x = [&](int wanted) { return Inside(wanted, size.width(), room.x(), room.width()); };
        const auto y = [&](int wanted) { return Inside(wanted, size.height(), room.y(), room.height()); };
        QList<int> xs { room.x() };
        for (const int wanted :
             { room.x() + room.width(), frame.x() + frame.width() + Gap, frame.x() - Gap - size.width() })
            AddOnce(xs, x(wanted));
        QList<int> ys { room.y() };
        for (const int wanted : { room.y() + room.height(), frame.y() })
            AddOnce(ys, y(wanted));
        for (const int left : xs) {
            for (const int top : ys)
                consider(frame, QRect(QPoint(left, top), size));
        }
    };

    for (const int windowX : windowXs) {
        for (const int windowY : windowYs) {
            const QRect frame(QPoint(windowX, windowY), window.size());
            QList<QRect> obstacles;
            for (const QRect &kept : keepClear)
                obstacles << kept.translated(frame.topLeft()).adjusted(-Gap, -Gap, Gap, Gap);
            for (const QRect &room : FreeRooms(available, obstacles, least))
                placeIn(frame, room, panel.boundedTo(room.size()));
            // At its own size anywhere on the screen: what wins where no room holds even its least size.
            placeIn(frame, available, panel);
        }
    }
    PreviewArrangement result;
    result.WindowTopLeft = best->Window;
    result.Panel = best->Panel;
    result.Overlaps = best->Panel.intersects(QRect(best->Window, window.size()));
    return result;
}
