/*
 * Fakes the event tap on the calling thread. Each call the trigger logic makes appends one line to
 * Log, Send feeds events to the handler stored by Create, and Advance moves a millisecond counter
 * that fires the single pending timer. Create keeps the handler only when CreateSucceeds is set,
 * and Destroy drops it, so later Sends pass with no handler.
 */
#include "FakeEventTap.h"

namespace {

QString Describe(const TapEvent &event)
{
    // Events whose user data equals this constant are logged as "TVRK"; any other value is logged
    // as a decimal number.
    const QString userData
        = event.SourceUserData == 0x5456524B ? QStringLiteral("TVRK") : QString::number(event.SourceUserData);
    return QStringLiteral("%1 (%2,%3) n=%4 c=%5 ud=%6 t=%7")
        .arg(event.Type)
        .arg(event.Location.x())
        .arg(event.Location.y())
        .arg(event.EventNumber)
        .arg(event.ClickState)
        .arg(userData)
        .arg(event.Timestamp);
}

}

bool FakeEventTap::RunOnTapThread(const std::function<void()> &task)
{
    task();
    return true;
}

void FakeEventTap::Shutdown() { Write(QStringLiteral("shutdown")); }

bool FakeEventTap::Create(const TapRequest &request, Handler handler)
{
    Write(QStringLiteral("create right=%1 other=%2").arg(request.RightButton ? 1 : 0).arg(request.OtherButton));
    if (!CreateSucceeds)
        return false;
    m_handler = std::move(handler);
    return true;
}

void FakeEventTap::Destroy()
{
    Write(QStringLiteral("destroy"));
    m_handler = nullptr;
}

void FakeEventTap::Enable() { Write(QStringLiteral("enable")); }

TapEvent FakeEventTap::Copy(const TapEvent &event)
{
    Write(QStringLiteral("copy %1").arg(event.Type));
    return event;
}

void FakeEventTap::Post(TapLocation location, const TapEvent &event)
{
    Write(QStringLiteral("post %1 %2")
              .arg(location == TapLocation::Hid ? QStringLiteral("hid") : QStringLiteral("session"), Describe(event)));
}

void FakeEventTap::Discard(const TapEvent &event) { Write(QStringLiteral("discard %1").arg(event.Type)); }

void FakeEventTap::StartTimer(int milliseconds, std::function<void()> elapsed)
{
    Write(QStringLiteral("timer %1").arg(milliseconds));
    // The deadline is relative to the fake clock: at 1000, "timer 500" comes due at 1500. A new
    // timer replaces the previous one.
    m_deadline = m_now + milliseconds;
    m_timer = std::move(elapsed);
}

void FakeEventTap::CancelTimer()
{
    Write(QStringLiteral("cancel timer"));
    m_timer = nullptr;
}

TapVerdict FakeEventTap::Send(TapEvent event)
{
    // Only a zero Serial or Timestamp is filled in, from a running counter and the fake clock, so
    // values a test sets are kept.
    if (event.Serial == 0)
        event.Serial = ++m_serial;
    if (event.Timestamp == 0)
        event.Timestamp = static_cast<uint64_t>(m_now);
    if (!m_handler) {
        Write(QStringLiteral("pass %1").arg(event.Type));
        return TapVerdict::Pass;
    }
    const TapVerdict verdict = m_handler(event);
    Write(QStringLiteral("%1 %2")
              .arg(verdict == TapVerdict::Pass ? QStringLiteral("pass") : QStringLiteral("swallow"))
              .arg(event.Type));
    return verdict;
}

TapVerdict FakeEventTap::Send(uint32_t type, QPointF location, int64_t button, int64_t userData)
{
    TapEvent event;
    event.Type = type;
    event.Location = location;
    event.ButtonNumber = button;
    event.SourceUserData = userData;
    // Each event built here gets the next event number and a click state of 1.
    event.EventNumber = ++m_eventNumber;
    event.ClickState = 1;
    return Send(event);
}

void FakeEventTap::Advance(int milliseconds)
{
    m_now += milliseconds;
    // With a 500 ms timer started at 1000, Advance(499) does nothing and a further Advance(1)
    // fires it; one Advance fires at most one timer.
    if (m_timer && m_now >= m_deadline) {
        // The callback is moved out and the slot cleared before the call, so a timer the callback
        // starts is not wiped afterwards.
        auto elapsed = std::move(m_timer);
        m_timer = nullptr;
        elapsed();
    }
}
