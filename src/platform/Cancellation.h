#pragma once

#include <chrono>
#include <memory>

// A request to stop work running on another thread. The source cancels; tokens (cheap copies) observe. A
// default token is never cancelled.
class CancellationToken
{
public:
    CancellationToken() = default;

    bool IsCancellationRequested() const;
    // Sleeps up to `duration`; true as soon as cancellation is requested (at once when it already was).
    bool WaitFor(std::chrono::milliseconds duration) const;

private:
    friend class CancellationSource;
    struct State;
    explicit CancellationToken(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<State> m_state;
};

class CancellationSource
{
public:
    CancellationSource();

    void Cancel();
    CancellationToken Token() const;

private:
    std::shared_ptr<CancellationToken::State> m_state;
};
