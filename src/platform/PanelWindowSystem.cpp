#include "platform/PanelWindowSystem.h"

#include "platform/x11/X11PanelWindowSystem.h"

#include <QGuiApplication>

namespace {
class NoWindowSystem final : public PanelWindowSystem
{
public:
    void RememberFocus() override {}
    void TakeFocus(quintptr) override {}
    void GiveFocusBack(quintptr) override {}
    quint64 RememberedFocus() const override { return 0; }
    bool FocusIsElsewhere(quintptr) const override { return false; }
    bool GrabKeyboard(quintptr) override { return false; }
    void ReleaseKeyboard() override {}
    void StackBeneath(quintptr, const QList<quintptr> &) override {}
    void WatchPresses(std::function<void(QPoint)>) override {}
    void StopWatchingPresses() override {}
};
}  // namespace

std::unique_ptr<PanelWindowSystem> PanelWindowSystem::Create()
{
    if (QGuiApplication::platformName() == QStringLiteral("xcb"))
        if (auto x11 = CreateX11PanelWindowSystem())
            return x11;
    return std::make_unique<NoWindowSystem>();
}
