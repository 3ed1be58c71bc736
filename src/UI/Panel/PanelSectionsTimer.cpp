/*
 * Builds the timer section's rows from the state of CountdownTimerService. A running timer offers
 * pause and reset, a paused one offers resume and reset, and otherwise there is one start row per
 * saved preset. A "Stop sound" row comes first while the timer sound plays. The remaining time in
 * a label is read when the rows are built.
 */
#include "UI/Panel/PanelSections.h"

#include "Services/CountdownTimerService.h"
#include "Services/Settings.h"
#include "Services/TextNumbers.h"
#include "Services/TimerSoundService.h"

#include <chrono>

namespace {

std::shared_ptr<PanelItem> TimerRow(const QString &title, const QString &symbol, std::function<void()> action,
                                    bool staysOpen)
{
    auto item = std::make_shared<PanelItem>();
    item->Title = title;
    item->Symbol = symbol;
    item->OnActivate = std::move(action);
    // Only the stop-sound and reset rows pass true.
    item->StaysOpen = staysOpen;
    return item;
}

}

PanelItemList PanelSections::TimerItems()
{
    CountdownTimerService &timer = CountdownTimerService::Shared();
    PanelItemList items;
    if (TimerSoundService::IsPlaying())
        items.append(TimerRow(
            QStringLiteral("Stop sound"), QStringLiteral("speaker.slash"), [] { TimerSoundService::Stop(); }, true));
    // A factory rather than one shared row, so each branch appends a fresh item.
    auto reset = [] {
        return TimerRow(
            QStringLiteral("Reset"), QStringLiteral("arrow.counterclockwise"),
            [] { CountdownTimerService::Shared().Reset(); }, true);
    };
    // Any state other than Running or Paused falls through to the preset rows.
    const int state = timer.State();
    if (state == CountdownTimerService::Running) {
        items.append(TimerRow(
            timer.RemainingDisplay() + QStringLiteral(" remaining — pause"), QStringLiteral("pause.circle"),
            [] { CountdownTimerService::Shared().Pause(); }, false));
        items.append(reset());
    } else if (state == CountdownTimerService::Paused) {
        items.append(TimerRow(
            QStringLiteral("Resume (") + timer.RemainingDisplay() + QStringLiteral(" left)"),
            QStringLiteral("play.circle"), [] { CountdownTimerService::Shared().Resume(); }, false));
        items.append(reset());
    } else {
        // No presets and no sound give an empty list, with no placeholder.
        for (const int minutes : Settings::TimerPresets()) {
            items.append(TimerRow(
                TimerPresetLabel(minutes), QStringLiteral("timer"),
                [minutes] {
                    // In minutes first: a large stored preset would overflow as milliseconds in an int.
                    CountdownTimerService::Shared().Start(std::chrono::minutes(minutes));
                },
                false));
        }
    }
    return items;
}

QString PanelSections::TimerPresetLabel(int minutes)
{
    // Examples: 1 gives "1 minute", 45 gives "45 minutes", 60 gives "1 h" and 90 gives "1 h 30
    // min".
    if (minutes < 60)
        return minutes == 1 ? QStringLiteral("1 minute") : TextNumbers::FormatInt(minutes) + QStringLiteral(" minutes");
    const int hours = minutes / 60;
    const int rest = minutes % 60;
    if (rest == 0)
        return TextNumbers::FormatInt(hours) + QStringLiteral(" h");
    return TextNumbers::FormatInt(hours) + QStringLiteral(" h ") + TextNumbers::FormatInt(rest)
        + QStringLiteral(" min");
}
