// The panel's first show prepared ahead on a real X server, as the program does a moment after start: another
// client sees no window of it map until it really shows.
#include "TempHome.h"

#include "Services/Settings.h"
#include "UI/Panel/PopupPanel.h"

#include <QCursor>
#include <QGuiApplication>

#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Holds the panel's posts until the test runs them, so every step of the preparation is known to have run; its
// delays are the real ones.
class HeldPosts final : public PanelScheduler
{
public:
    std::shared_ptr<Handle> After(int milliseconds, QObject *context, std::function<void()> work) override
    {
        return m_real->After(milliseconds, context, std::move(work));
    }
    void Post(QObject *, std::function<void()> work) override { m_posted.push_back(std::move(work)); }

    void RunAll()
    {
        while (!m_posted.empty()) {
            std::function<void()> work = std::move(m_posted.front());
            m_posted.erase(m_posted.begin());
            work();
        }
    }

private:
    std::shared_ptr<PanelScheduler> m_real = PanelScheduler::Real();
    std::vector<std::function<void()>> m_posted;
};

class PanelFirstShowTest : public TempHomeTest
{
};

// The windows another client has seen map since the last call.
std::vector<Window> Mapped(Display *display)
{
    // A reply on Qt's own connection: every request it made before has been carried out.
    (void)QCursor::pos();
    XSync(display, False);
    std::vector<Window> mapped;
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify)
            mapped.push_back(event.xmap.window);
    }
    return mapped;
}

}

TEST_F(PanelFirstShowTest, PreparingItPutsNothingOnTheScreen)
{
    Settings::SetDefaultExpandedSections(127);
    Display *watcher = XOpenDisplay(nullptr);
    ASSERT_NE(watcher, nullptr);
    XSelectInput(watcher, DefaultRootWindow(watcher), SubstructureNotifyMask);
    auto posts = std::make_shared<HeldPosts>();
    {
        PopupPanel panel(posts);
        const Window window = Window(panel.winId());
        panel.PrepareFirstShow();
        posts->RunAll();
        QCoreApplication::processEvents();
        EXPECT_FALSE(panel.isVisible());
        EXPECT_EQ(Mapped(watcher), std::vector<Window>());

        // The watcher does see the panel map once it shows.
        panel.Show(false);
        EXPECT_EQ(Mapped(watcher), std::vector<Window>({ window }));
        panel.HideNow();
    }
    XCloseDisplay(watcher);
}
