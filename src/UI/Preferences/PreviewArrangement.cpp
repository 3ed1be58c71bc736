#include "UI/Preferences/PreviewArrangement.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <tuple>

namespace {

// The top-left coordinate that keeps `length` inside [low, low + room), its start first when it cannot.
int Inside(int wanted, int length, int low, int room) { return std::max(low, std::min(wanted, low + room - length)); }

qint64 Area(const QRect &rect) { return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height(); }

}

PreviewArrangement PreviewArrangement::For(const QRect &window, QSize panel, const QRect &available,
                                           const QList<QRect> &keepClear)
{
    PreviewArrangement result;
    const int windowY = Inside(window.y(), window.height(), available.y(), available.height());
    const int windowX = Inside(window.x(), window.width(), available.x(), available.width());

    if (available.width() >= window.width() + Gap + panel.width()) {
        // Right of the window, else left of it, else the window moves the least way that makes room.
        int x = windowX;
        const int rightRoom = available.x() + available.width() - (x + window.width() + Gap);
        const int leftRoom = x - Gap - available.x();
        if (rightRoom < panel.width() && leftRoom < panel.width()) {
            const int towardsLeft = panel.width() - rightRoom;
            const int towardsRight = panel.width() - leftRoom;
            x = towardsLeft <= towardsRight ? x - towardsLeft : x + towardsRight;
        }
        result.WindowTopLeft = QPoint(x, windowY);
        const int besideRight = x + window.width() + Gap;
        const int panelX
            = besideRight + panel.width() <= available.x() + available.width() ? besideRight : x - Gap - panel.width();
        result.PanelTopLeft = QPoint(panelX, Inside(windowY, panel.height(), available.y(), available.height()));
        return result;
    }

    // Not enough room: the window at one edge, the panel at the other; the height that covers the least wins,
    // and any height that touches an area to keep clear loses to every one that does not.
    struct Candidate
    {
        QPoint Window;
        QPoint Panel;
        bool TouchesKept = true;
        qint64 Covered = 0;
        int Moved = 0;
    };
    std::optional<Candidate> best;
    const int leftEdge = available.x();
    const int rightEdge = available.x() + available.width();
    for (const bool windowLeft : { true, false }) {
        const QPoint windowAt(windowLeft ? leftEdge : std::max(leftEdge, rightEdge - window.width()), windowY);
        const int panelX = windowLeft ? rightEdge - panel.width() : leftEdge;
        QList<int> heights { windowY, available.y(), available.y() + available.height() - panel.height() };
        for (const QRect &kept : keepClear)
            heights << windowY + kept.bottom() + 1 + Gap;
        for (const int wanted : heights) {
            Candidate candidate;
            candidate.Window = windowAt;
            candidate.Panel = QPoint(panelX, Inside(wanted, panel.height(), available.y(), available.height()));
            const QRect panelRect(candidate.Panel, panel);
            candidate.TouchesKept = std::any_of(keepClear.begin(), keepClear.end(), [&](const QRect &kept) {
                return panelRect.intersects(kept.translated(windowAt));
            });
            candidate.Covered = Area(panelRect.intersected(QRect(windowAt, window.size())));
            candidate.Moved = std::abs(windowAt.x() - window.x()) + std::abs(windowAt.y() - window.y());
            const auto key = [](const Candidate &c) { return std::tuple(c.TouchesKept, c.Covered, c.Moved); };
            if (!best || key(candidate) < key(*best))
                best = candidate;
        }
    }
    result.WindowTopLeft = best->Window;
    result.PanelTopLeft = best->Panel;
    result.Overlaps = best->Covered > 0;
    return result;
}
