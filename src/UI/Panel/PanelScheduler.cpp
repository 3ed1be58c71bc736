/*
 * Implements the scheduler on Qt: After starts a single-shot QTimer parented to the context and
 * returns a handle that can stop it, Post queues the work for a later turn of the context's event
 * loop, and Real returns one shared instance.
 */
#include "UI/Panel/PanelScheduler.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>

namespace {

class TimerHandle final : public PanelScheduler::Handle
{
public:
    explicit TimerHandle(QTimer *timer)
        : m_timer(timer)
    {
    }
    // Dropping the handle leaves the work scheduled: most callers never keep it. The timer goes with its
    // context object.
    ~TimerHandle() override = default;
    void Cancel() override
    {
        // The QPointer turns null once the timer is deleted, after it ran or with its context, so
        // a late Cancel does nothing.
        if (m_timer) {
            m_timer->stop();
            m_timer->deleteLater();
        }
        m_timer = nullptr;
    }

private:
    QPointer<QTimer> m_timer;
};

class QtScheduler final : public PanelScheduler
{
public:
    std::shared_ptr<Handle> After(int milliseconds, QObject *context, std::function<void()> work) override
    {
        auto *timer = new QTimer(context);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, context, [timer, work = std::move(work)] {
            // deleteLater, since the timer is still in the middle of emitting timeout.
            timer->deleteLater();
            work();
        });
        timer->start(milliseconds);
        return std::make_shared<TimerHandle>(timer);
    }

    void Post(QObject *context, std::function<void()> work) override
    {
        // Queued, so the work never runs inside the caller's current call stack.
        QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
    }
};

} // namespace

qint64 PanelScheduler::NowMs() const { return QDeadlineTimer::current().deadline(); }

std::shared_ptr<PanelScheduler> PanelScheduler::Real()
{
    static const auto shared = std::make_shared<QtScheduler>();
    return shared;
}
