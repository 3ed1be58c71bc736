/*
 * Turns the countdown timer's state and any pending update into the status item's title, image
 * position and icon badge. A running or paused countdown wins unless the menu countdown is hidden;
 * any other timer state adds no countdown. The update notice and its dot appear only when the
 * countdown text is empty.
 */
#include "UI/Widgets/StatusTitle.h"

#include "Services/CountdownTimerService.h"
#include "Services/TextNumbers.h"

namespace {

QString BadgeTextFor(std::chrono::milliseconds remaining)
{
    using namespace std::chrono;
    // Negative remaining time counts as zero, and the badge shows the largest whole unit:
    // 7,500,000 ms is 7500 s, shown as "2h", and 90,000 ms is shown as "1m".
    const auto seconds = duration_cast<std::chrono::seconds>(std::max(remaining, milliseconds(0))).count();
    if (seconds >= 3600)
        return TextNumbers::FormatInt(seconds / 3600) + QLatin1Char('h');
    if (seconds >= 60)
        return TextNumbers::FormatInt(seconds / 60) + QLatin1Char('m');
    return TextNumbers::FormatInt(seconds) + QLatin1Char('s');
}

}

StatusTitle StatusTitle::Compute(bool hideMenuCountdown, int timerState, std::chrono::milliseconds remaining,
                                 const QString &remainingDisplay, bool updatePending)
{
    StatusTitle result;
    QString countdown;
    if (!hideMenuCountdown) {
        if (timerState == CountdownTimerService::Running) {
            countdown = QLatin1Char(' ') + remainingDisplay;
            result.Badge = BadgeKind::Text;
            result.BadgeText = BadgeTextFor(remaining);
        } else if (timerState == CountdownTimerService::Paused) {
            countdown = QStringLiteral(" ⏸ ") + remainingDisplay;
            result.Badge = BadgeKind::Pause;
        }
    }
    if (countdown.isEmpty() && updatePending) {
        result.Title = QStringLiteral(" New version available");
        result.Badge = BadgeKind::Dot;
    } else {
        result.Title = countdown;
    }
    // Position 1 when the title is empty, 2 when it has text.
    result.ImagePosition = result.Title.isEmpty() ? 1 : 2;
    return result;
}
