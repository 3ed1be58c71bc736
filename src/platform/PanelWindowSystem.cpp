/*
 * Picks the panel's window-system backend. Create asks the factory stored by SetDesktop for one,
 * and falls back to NoWindowSystem, which does nothing, when no factory was given or it returned
 * null.
 */
#include "platform/PanelWindowSystem.h"

#include <atomic>

namespace {

std::atomic<std::unique_ptr<PanelWindowSystem> (*)()> g_desktop { nullptr };

class NoWindowSystem final : public PanelWindowSystem
{
public:
    void RememberFocus() override { }
    void TakeFocus(quintptr) override { }
    void GiveFocusBack(quintptr) override { }
    // Reports no remembered window and every grab as refused, so callers never see the keyboard as
    // taken.
    quint64 RememberedFocus() const override { return 0; }
    bool FocusIsElsewhere(quintptr) const override { return false; }
    bool GrabKeyboard(quintptr) override { return false; }
    void ReleaseKeyboard() override { }
    void StackBeneath(quintptr, const QList<quintptr> &) override { }
    void WatchPresses(std::function<void(QPoint)>) override { }
    void StopWatchingPresses() override { }
};
} // namespace

std::unique_ptr<PanelWindowSystem> PanelWindowSystem::Create()
{
    // Each Create call runs the factory again and returns a new object.
    if (auto *create = g_desktop.load())
        if (std::unique_ptr<PanelWindowSystem> desktop = create())
            return desktop;
    return std::make_unique<NoWindowSystem>();
}

void PanelWindowSystem::SetDesktop(std::unique_ptr<PanelWindowSystem> (*create)()) { g_desktop.store(create); }
