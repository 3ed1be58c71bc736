#pragma once

#include "FakeClock.h"
#include "FakeNotifications.h"
#include "FakeSoundPlayers.h"
#include "TempHome.h"

#include "Services/CountdownTimerService.h"

#include <QStringList>

#include <chrono>

// The countdown with a hand-moved clock, fake notifications and fake sound players. Every notification call,
// sound call and Changed goes to one log, in order; Changed, Ticked and Timer bumps are also counted.
class CountdownFixture : public TempHomeTest
{
protected:
    CountdownFixture();

    // A file the sound service accepts, inside the temporary home.
    QString WriteSoundFile(const QString &name = QStringLiteral("tone.wav"));
    // Time passes by span, then the tick timer fires once.
    void TickAfter(std::chrono::microseconds span);
    // Runs a one-second countdown to its end.
    void RunOneSecondCountdown();
    // Runs everything already posted to the GUI thread.
    static void DrainPosted();

    QStringList log;
    FakeClock clock;
    FakeNotifications notifications { &log };
    FakeSoundPlayers players { &log };
    CountdownTimerService &timer = CountdownTimerService::Shared();
    int changed = 0;
    int ticked = 0;
    int timerBumps = 0;
};
