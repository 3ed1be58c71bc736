#pragma once

#include <QString>

#include <chrono>

// What the status item shows: the title beside the image, where the image sits, and the badge drawn on the
// icon (a tray shows no title, so the badge carries the gist of it).
struct StatusTitle
{
    enum class BadgeKind { None, Text, Pause, Dot };

    QString Title;
    int ImagePosition = 1;
    BadgeKind Badge = BadgeKind::None;
    // "2h", "14m", "37s" when the badge is text.
    QString BadgeText;

    // The countdown wins over the update notice; a hidden countdown leaves room for the notice.
    static StatusTitle Compute(bool hideMenuCountdown, int timerState, std::chrono::milliseconds remaining,
                               const QString &remainingDisplay, bool updatePending);

    bool SameBadge(const StatusTitle &other) const { return Badge == other.Badge && BadgeText == other.BadgeText; }
    bool operator==(const StatusTitle &) const = default;
};
