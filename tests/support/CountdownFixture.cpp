/*
 * Wires the countdown's signals into the fixture's counters and log, and gives helpers that move
 * the fake clock and fire ticks in a set order.
 */
#include "CountdownFixture.h"

#include "Services/PanelData.h"

#include <QCoreApplication>
#include <QFile>

CountdownFixture::CountdownFixture()
{
    // The receiver is the context object, so the connections end when the fixture is destroyed.
    QObject::connect(&timer, &CountdownTimerService::Changed, &receiver, [this] {
        ++changed;
        log << QStringLiteral("Changed");
    });
    QObject::connect(&timer, &CountdownTimerService::Ticked, &receiver, [this] { ++ticked; });
    QObject::connect(&PanelData::Shared(), &PanelData::Changed, &receiver,
                     [this, seen = PanelData::VersionOf(PanelSectionKind::Timer)]() mutable {
                         const int now = PanelData::VersionOf(PanelSectionKind::Timer);
                         if (now != seen)
                             ++timerBumps;
                         seen = now;
                     });
}

QString CountdownFixture::WriteSoundFile(const QString &name)
{
    const QString path = home.Home() + QLatin1Char('/') + name;
    QFile file(path);
    // The file holds just "RIFF". A failed write is recorded as a non-fatal failure, and the path
    // is still returned.
    if (!file.open(QIODevice::WriteOnly) || file.write("RIFF") != 4)
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

void CountdownFixture::TickAfter(std::chrono::microseconds span)
{
    // The clock moves first, so the tick sees the elapsed span.
    clock.Advance(span);
    timer.TickForTesting();
}

void CountdownFixture::RunOneSecondCountdown()
{
    timer.Start(std::chrono::seconds(1));
    TickAfter(std::chrono::seconds(1));
}

void CountdownFixture::DrainPosted()
{
    // Three rounds also run events that handlers post during the earlier rounds, up to that depth.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}
