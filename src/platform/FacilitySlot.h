#pragma once

#include <atomic>

// Where a facility of the platform layer finds its implementation: the one set for testing, else the desktop's
// (given once at start-up and made on first use), else an inert one that does nothing and fails nothing. Any
// thread.
template <typename Interface, typename Inert>
class FacilitySlot
{
public:
    using Maker = Interface &(*)();

    Interface &Get() const
    {
        if (Interface *testing = m_testing.load())
            return *testing;
        if (Maker desktop = m_desktop.load())
            return desktop();
        static Inert inert;
        return inert;
    }

    void SetDesktop(Maker desktop) { m_desktop.store(desktop); }
    void SetForTesting(Interface *testing) { m_testing.store(testing); }

private:
    std::atomic<Interface *> m_testing { nullptr };
    std::atomic<Maker> m_desktop { nullptr };
};
