#pragma once

#include "platform/EventTap.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

// An event tap on the calling thread with a manual clock. It writes one line per thing the trigger logic does
// to it, so tests compare whole sequences:
//   "create right=1 other=0", "destroy", "enable", "copy 3", "discard 3", "timer 500", "cancel timer",
//   "post session 3 (10,20) n=7 c=1 ud=TVRK t=1000", "pass 4", "swallow 3"
class FakeEventTap final : public EventTap
{
public:
    bool RunOnTapThread(const std::function<void()> &task) override;
    void Shutdown() override;
    bool Create(const TapRequest &request, Handler handler) override;
    void Destroy() override;
    void Enable() override;
    TapEvent Copy(const TapEvent &event) override;
    void Post(TapLocation location, const TapEvent &event) override;
    void Discard(const TapEvent &event) override;
    void StartTimer(int milliseconds, std::function<void()> elapsed) override;
    void CancelTimer() override;

    // Hands an event to the tap's handler (Pass when there is no tap) and logs the verdict.
    TapVerdict Send(TapEvent event);
    TapVerdict Send(uint32_t type, QPointF location, int64_t button = 0, int64_t userData = 0);
    // Moves the clock on, firing the timer when it comes due.
    void Advance(int milliseconds);

    bool Exists() const { return static_cast<bool>(m_handler); }
    int64_t Now() const { return m_now; }
    bool CreateSucceeds = true;
    QStringList Log;

private:
    void Write(const QString &line) { Log.append(line); }

    Handler m_handler;
    std::function<void()> m_timer;
    int64_t m_deadline = 0;
    int64_t m_now = 1000;
    uint64_t m_serial = 0;
    int64_t m_eventNumber = 0;
};
