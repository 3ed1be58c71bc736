#pragma once

#include <QObject>

#include <functional>
#include <memory>

// Deferred work of the panel: one-shot delays and posts to a later turn of the GUI event loop. The real one
// uses Qt timers bound to a context object (work is dropped when the context dies); tests use a manual clock.
class PanelScheduler
{
public:
    virtual ~PanelScheduler() = default;
    // A handle whose Cancel drops the work if it has not run yet.
    class Handle
    {
    public:
        virtual ~Handle() = default;
        virtual void Cancel() = 0;
    };
    virtual std::shared_ptr<Handle> After(int milliseconds, QObject *context, std::function<void()> work) = 0;
    virtual void Post(QObject *context, std::function<void()> work) = 0;
    // Milliseconds of a monotonic clock, the time base of the delays (animations read it).
    virtual qint64 NowMs() const;

    static std::shared_ptr<PanelScheduler> Real();
};
