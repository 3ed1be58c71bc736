#include "platform/DeadlineTimer.h"

#include "platform/Clock.h"
#include "platform/MainThread.h"

#include <QTimer>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// The armed timers; only touched on the GUI thread.
std::set<DeadlineTimer *> g_armed;

}

DeadlineTimer::DeadlineTimer(std::function<void()> onDue)
    : m_onDue(std::move(onDue))
    , m_timer(std::make_unique<QTimer>())
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { Check(); });
}

DeadlineTimer::~DeadlineTimer() { g_armed.erase(this); }

void DeadlineTimer::Start(BootClock::time_point deadline)
{
    Q_ASSERT(MainThread::IsCurrent());
    m_deadline = deadline;
    m_active = true;
    g_armed.insert(this);
    ArmSlice();
}

void DeadlineTimer::Stop()
{
    Q_ASSERT(MainThread::IsCurrent());
    m_active = false;
    g_armed.erase(this);
    m_timer->stop();
}

void DeadlineTimer::RecheckAll()
{
    const std::vector<DeadlineTimer *> armed(g_armed.begin(), g_armed.end());
    for (DeadlineTimer *timer : armed) {
        // An earlier callback may have stopped or destroyed this one.
        if (g_armed.count(timer) != 0)
            timer->Check();
    }
}

void DeadlineTimer::ArmSlice()
{
    using namespace std::chrono;
    const auto left = m_deadline - Clock::Shared().BootNow();
    // Rounded up, so that a slice never ends before the deadline and spins.
    const auto leftMs = ceil<milliseconds>(std::max(left, BootClock::duration::zero()));
    const auto slice = std::min(leftMs, MaxSlice);
    m_timer->start(static_cast<int>(slice.count()));
}

void DeadlineTimer::Check()
{
    if (!m_active)
        return;
    if (Clock::Shared().BootNow() < m_deadline) {
        ArmSlice();
        return;
    }
    Stop();
    // Last, as the callback may destroy this timer.
    if (m_onDue)
        m_onDue();
}
