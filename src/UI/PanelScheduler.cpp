/*
 * Backs PanelScheduler with Qt. After runs work once, after a delay, on a single-shot timer owned
 * by the context, and returns a handle that can cancel it. Post queues work to run later on the
 * context's thread.
 */
#include "UI/PanelScheduler.h"

#include <QPointer>
#include <QTimer>

namespace {

class TimerHandle final : public PanelScheduler::Handle
{
public:
    // Dropping the handle keeps the work: only Cancel drops it, as callers that keep no handle rely on.
    explicit TimerHandle(QTimer *timer) : m_timer(timer) {}
    void Cancel() override
    {
        // The QPointer is null once a fired timer has been deleted, so Cancel after firing, or a
        // second Cancel, does nothing.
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
            timer->deleteLater();
            work();
        });
        timer->start(milliseconds);
        return std::make_shared<TimerHandle>(timer);
    }

    void Post(QObject *context, std::function<void()> work) override
    {
        QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
    }
};

}  // namespace

std::shared_ptr<PanelScheduler> PanelScheduler::Real()
{
    // One scheduler, built on the first call, is shared by every caller.
    static const auto shared = std::make_shared<QtScheduler>();
    return shared;
}
