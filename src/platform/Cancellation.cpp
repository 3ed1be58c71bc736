/*
 * Cancellation is one State shared through a shared_ptr by a source and every token it hands out.
 * Cancel sets the flag under the mutex and wakes all waiters. Tokens either read the flag or wait
 * on the condition variable until it is set. A default token has no state, so it never sees a
 * cancellation.
 */
#include "platform/Cancellation.h"

#include <condition_variable>
#include <mutex>

struct CancellationToken::State
{
    std::mutex mutex;
    std::condition_variable changed;
    // Only Cancel writes this, and only from false to true; it is read and written under the
    // mutex.
    bool cancelled = false;
};

bool CancellationToken::IsCancellationRequested() const
{
    if (!m_state)
        return false;
    std::lock_guard lock(m_state->mutex);
    return m_state->cancelled;
}

bool CancellationToken::WaitFor(std::chrono::milliseconds duration) const
{
    if (!m_state) {
        // Nothing can wake this wait early; a plain sleep keeps the contract.
        std::mutex mutex;
        std::condition_variable never;
        std::unique_lock lock(mutex);
        never.wait_for(lock, duration);
        return false;
    }
    std::unique_lock lock(m_state->mutex);
    // The predicate is checked before any wait, so a Cancel that came earlier returns true at
    // once, and spurious wake-ups simply wait again.
    return m_state->changed.wait_for(lock, duration, [this] { return m_state->cancelled; });
}

CancellationSource::CancellationSource()
    : m_state(std::make_shared<CancellationToken::State>())
{
}

void CancellationSource::Cancel()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->cancelled = true;
    }
    // Notified after the lock is released, so woken waiters can take the mutex straight away.
    m_state->changed.notify_all();
}

CancellationToken CancellationSource::Token() const { return CancellationToken(m_state); }
