// The popup panel on a real X server: it takes the keyboard from the front window with or without a window
// manager's help, sits at the pointer, and hands the keyboard back when it hides; it grabs the keyboard when
// something takes the focus straight back; plus a picture of the panel over a colourful backdrop, whose rounded
// corners must show the backdrop, not black.
#include "../ui/LookShots.h"
#include "../ui/PanelTestSupport.h"
#include "FrontWindow.h"
#include "Picom.h"
#include "ProgramOnDisplay.h"
#include "QuietOpenbox.h"
#include "TempHome.h"
#include "WaitUntil.h"
#include "WhenModal.h"

#include "Services/Settings.h"
#include "Services/ThemeService.h"
#include "UI/Panel/FavoriteIconView.h"
#include "UI/Panel/FavoritesRailView.h"
#include "UI/Panel/PanelSectionView.h"
#include "UI/Panel/PopupPanel.h"
#include "UI/Panel/PopupPanelView.h"
#include "platform/PanelWindowSystem.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace std::chrono_literals;

namespace {

// A full-screen picture behind the panel, so corners and translucency have something to show.
class Backdrop : public QWidget
{
public:
    Backdrop()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        setGeometry(QGuiApplication::primaryScreen()->geometry());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient fill(0, 0, width(), height());
        fill.setColorAt(0, QColor(255, 120, 40));
        fill.setColorAt(0.5, QColor(40, 200, 120));
        fill.setColorAt(1, QColor(60, 90, 255));
        painter.fillRect(rect(), fill);
    }
};

class PopupPanelFocusTest : public TempHomeTest
{
};

const QPoint Pointer(400, 300);

// The real window system of the panel, counting the presses its watch reports: a press reported shows that the
// watch is selecting presses, and that every press it was to report before that one has been reported.
class CountedPresses final : public PanelWindowSystem
{
public:
    explicit CountedPresses(int &reported)
        : m_real(PanelWindowSystem::Create())
        , m_reported(reported)
    {
    }

    void RememberFocus() override { m_real->RememberFocus(); }
    void TakeFocus(quintptr panel) override { m_real->TakeFocus(panel); }
    void GiveFocusBack(quintptr panel) override { m_real->GiveFocusBack(panel); }
    quint64 RememberedFocus() const override { return m_real->RememberedFocus(); }
    bool FocusIsElsewhere(quintptr panel) const override { return m_real->FocusIsElsewhere(panel); }
    bool GrabKeyboard(quintptr panel) override { return m_real->GrabKeyboard(panel); }
    void ReleaseKeyboard() override { m_real->ReleaseKeyboard(); }
    void StackBeneath(quintptr panel, const QList<quintptr> &windows) override { m_real->StackBeneath(panel, windows); }
    void WatchPresses(std::function<void(QPoint)> pressed) override
    {
        m_real->WatchPresses([this, pressed = std::move(pressed)](QPoint position) {
            ++m_reported;
            pressed(position);
        });
    }
    void StopWatchingPresses() override { m_real->StopWatchingPresses(); }

private:
    std::unique_ptr<PanelWindowSystem> m_real;
    int &m_reported;
};

// A panel whose press watch counts what it reports.
struct WatchedPanel
{
    int Reported = 0;
    PopupPanel Panel { PanelScheduler::Real(), std::make_unique<CountedPresses>(Reported) };
};

// Clicks a button no part of the panel answers to over the panel until its press watch reports such a press:
// from then on the watch sees every press, and whatever it reported of earlier presses has been handled.
void WaitUntilPressesAreWatched(WatchedPanel &watched, FrontWindow &front)
{
    constexpr unsigned UnusedButton = 9;
    // The watch starts selecting presses a moment after the panel shows; a press before that is never reported,
    // so the probe is clicked again after this long without a report.
    constexpr auto ProbeAgainAfter = 1s;
    constexpr int Probes = 15;
    const int before = watched.Reported;
    const QPoint inside = watched.Panel.frameGeometry().center();
    for (int probe = 0; probe < Probes; ++probe) {
        XTestFakeMotionEvent(front.Connection(), -1, inside.x(), inside.y(), CurrentTime);
        XTestFakeButtonEvent(front.Connection(), UnusedButton, True, CurrentTime);
        XTestFakeButtonEvent(front.Connection(), UnusedButton, False, CurrentTime);
        XSync(front.Connection(), False);
        if (WaitUntil([&] { return watched.Reported > before; }, ProbeAgainAfter))
            return;
    }
    FAIL() << "the panel's press watch reported none of " << Probes << " presses";
}

// Whether a key typed now reaches the panel: the X focus is on it and Qt has taken it in (Qt hands keys to the
// window it last saw the focus come to), or it holds a grab of the keyboard. Only once the panel's hold has
// settled: until then a window manager may still move the focus away, and the key with it.
bool PanelHasTheKeys(PopupPanel &panel, FrontWindow &front)
{
    if (!panel.isVisible() || panel.FocusSettling())
        return false;
    if (panel.HoldsKeyboardGrab())
        return true;
    return front.Focus() == panel.winId() && QGuiApplication::focusWindow() == panel.windowHandle();
}

// For failure messages: where the keys would go.
std::string KeyboardState(PopupPanel &panel, FrontWindow &front)
{
    const QWindow *qtFocus = QGuiApplication::focusWindow();
    return "X focus " + std::to_string(front.Focus()) + ", panel " + std::to_string(panel.winId()) + ", front "
        + std::to_string(front.Id()) + ", Qt's focus window " + (qtFocus ? std::to_string(qtFocus->winId()) : "none")
        + (panel.HoldsKeyboardGrab() ? ", grabbed" : "") + (panel.isVisible() ? "" : ", panel hidden");
}

void WarpPointer(FrontWindow &front, QPoint to)
{
    XWarpPointer(front.Connection(), None, DefaultRootWindow(front.Connection()), 0, 0, 0, 0, to.x(), to.y());
    XSync(front.Connection(), False);
    ASSERT_TRUE(WaitUntil([&] { return QCursor::pos() == to; }, 5s));
}

// Shows the panel at the pointer: it takes the keyboard, and its anchor sits under the pointer.
void ShowAtPointer(PopupPanel &panel, FrontWindow &front)
{
    panel.Show(false);
    const Window panelWindow = panel.winId();
    ASSERT_TRUE(WaitUntil([&] { return front.Focus() == panelWindow && PanelHasTheKeys(panel, front); }, 5s))
        << KeyboardState(panel, front);
    const std::optional<QPointF> anchor = panel.View->CursorAnchor();
    ASSERT_TRUE(anchor);
    EXPECT_EQ(panel.frameGeometry().topLeft(), Pointer - QPoint(qRound(anchor->x()), qRound(anchor->y())));
}

TEST_F(PopupPanelFocusTest, TakesTheKeyboardAtThePointerAndHandsItBack)
{
    FrontWindow front;
    ASSERT_TRUE(front.Connection());
    ASSERT_EQ(front.Focus(), front.Id());
    Settings::SetPanelCursorAnchor(2);
    WatchedPanel watched;
    PopupPanel &panel = watched.Panel;
    ASSERT_NO_FATAL_FAILURE(WarpPointer(front, Pointer));

    ASSERT_NO_FATAL_FAILURE(ShowAtPointer(panel, front));
    const Window panelWindow = panel.winId();

    // A palette command that pastes gets this window back first.
    EXPECT_EQ(panel.FocusHandBackTarget(), front.Id());

    panel.HideNow();
    EXPECT_TRUE(WaitUntil([&] { return front.Focus() == front.Id(); }, 5s));
    EXPECT_EQ(panel.FocusHandBackTarget(), 0u);
    EXPECT_FALSE(panel.HoldsKeyboardGrab());

    // Escape with nothing expanded fades the panel out and the keyboard goes back too.
    Settings::SetDefaultExpandedSections(0);
    panel.Show(false);
    ASSERT_TRUE(WaitUntil([&] { return PanelHasTheKeys(panel, front); }, 5s)) << KeyboardState(panel, front);
    front.Key(XK_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !panel.isVisible(); }, 5s));
    EXPECT_EQ(front.Focus(), front.Id());

    // Without a window manager a click on the bare desktop changes no focus; the panel still fades out.
    panel.Show(false);
    ASSERT_TRUE(WaitUntil([&] { return front.Focus() == panelWindow; }, 5s));
    ASSERT_NO_FATAL_FAILURE(WaitUntilPressesAreWatched(watched, front));
    XTestFakeMotionEvent(front.Connection(), -1, 1000, 800, CurrentTime);
    XTestFakeButtonEvent(front.Connection(), 1, True, CurrentTime);
    XTestFakeButtonEvent(front.Connection(), 1, False, CurrentTime);
    XSync(front.Connection(), False);
    EXPECT_TRUE(WaitUntil([&] { return !panel.isVisible(); }, 5s));
    EXPECT_EQ(front.Focus(), front.Id());
    // A press made before the panel came (as a held trigger button is) never counts as a click elsewhere: the
    // watch reports the later press of the probe, and only that one.
    XTestFakeButtonEvent(front.Connection(), 1, True, CurrentTime);
    XSync(front.Connection(), False);
    panel.Show(false);
    ASSERT_TRUE(WaitUntil([&] { return front.Focus() == panelWindow; }, 5s));
    XTestFakeButtonEvent(front.Connection(), 1, False, CurrentTime);
    XSync(front.Connection(), False);
    // Had the watch reported the held press, it would have reported it before the probe's.
    ASSERT_NO_FATAL_FAILURE(WaitUntilPressesAreWatched(watched, front));
    // A fade-out the press had started would have ordered the panel out by its end.
    ASSERT_TRUE(WaitUntil([&] { return PanelAnimationsEnded(&panel); }, 5s));
    EXPECT_TRUE(panel.isVisible());
    panel.HideNow();
    ASSERT_TRUE(WaitUntil([&] { return front.Focus() == front.Id(); }, 5s));
    // A click on the panel itself does not: once the watch has reported it, no fade-out has begun.
    XTestFakeMotionEvent(front.Connection(), -1, 400, 300, CurrentTime);
    XSync(front.Connection(), False);
    ASSERT_TRUE(WaitUntil([] { return QCursor::pos() == QPoint(400, 300); }, 5s));
    panel.Show(false);
    ASSERT_TRUE(WaitUntil([&] { return front.Focus() == panelWindow; }, 5s));
    ASSERT_NO_FATAL_FAILURE(WaitUntilPressesAreWatched(watched, front));
    ASSERT_TRUE(WaitUntil([&] { return PanelAnimationsEnded(&panel); }, 5s));
    const int reportedBeforeTheClick = watched.Reported;
    const QPoint inside = panel.frameGeometry().center();
    XTestFakeMotionEvent(front.Connection(), -1, inside.x(), panel.frameGeometry().bottom() - 3, CurrentTime);
    XTestFakeButtonEvent(front.Connection(), 1, True, CurrentTime);
    XTestFakeButtonEvent(front.Connection(), 1, False, CurrentTime);
    XSync(front.Connection(), False);
    ASSERT_TRUE(WaitUntil([&] { return watched.Reported > reportedBeforeTheClick; }, 10s));
    ASSERT_TRUE(WaitUntil([&] { return PanelAnimationsEnded(&panel); }, 5s));
    EXPECT_TRUE(panel.isVisible());

    // When the user already moved the keyboard elsewhere, hiding leaves it there.
    ASSERT_TRUE(WaitUntil([&] { return front.Focus() == panelWindow; }, 5s));
    XSetInputFocus(front.Connection(), PointerRoot, RevertToParent, CurrentTime);
    XSync(front.Connection(), False);
    const Window other
        = XCreateSimpleWindow(front.Connection(), DefaultRootWindow(front.Connection()), 600, 600, 50, 50, 0, 0, 0);
    XMapWindow(front.Connection(), other);
    XSync(front.Connection(), False);
    ASSERT_TRUE(WaitUntil(
        [&] {
            XSetInputFocus(front.Connection(), other, RevertToParent, CurrentTime);
            XSync(front.Connection(), False);
            return front.Focus() == other;
        },
        5s));
    panel.HideNow();
    XSync(front.Connection(), False);
    EXPECT_EQ(front.Focus(), other);
}

// Whether a third client could take the keyboard now: nobody holds a grab.
bool KeyboardIsFree(Display *display)
{
    const bool free
        = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime)
        == GrabSuccess;
    XUngrabKeyboard(display, CurrentTime);
    XSync(display, False);
    return free;
}

// The stacking order of the other clients' windows: this process's own (the panel among them) left out.
std::vector<unsigned long> OthersOnly(std::vector<unsigned long> stacking, unsigned long ours)
{
    xcb_connection_t *connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const unsigned long mask = xcb_get_setup(connection)->resource_id_mask;
    std::erase_if(stacking, [&](unsigned long window) { return (window & ~mask) == (ours & ~mask); });
    return stacking;
}

// Starts openbox around the front window, which was mapped before it, so openbox frames it and gives it the focus.
void FrameUnderOpenbox(FrontWindow &front, QuietOpenbox &windowManager, const TempHome &home)
{
    ASSERT_TRUE(front.Ok());
    ASSERT_TRUE(windowManager.Start(ProgramEnvironment(home, qEnvironmentVariable("DISPLAY"))));
    ASSERT_TRUE(front.FocusOnceFramed());
}

TEST_F(PopupPanelFocusTest, UnderOpenboxTheFrontProgramKeepsItsPlaceAndGetsTheFocusBack)
{
    FrontWindow front(QRect(100, 100, 500, 400));
    QuietOpenbox windowManager;
    ASSERT_NO_FATAL_FAILURE(FrameUnderOpenbox(front, windowManager, home));
    ASSERT_TRUE(WaitUntil([&] { return front.Focus() == front.Id() && front.ActiveWindow() == front.Id(); }, 5s))
        << front.Focus() << " " << front.ActiveWindow() << " " << front.Id();
    Settings::SetPanelCursorAnchor(2);
    Settings::SetDefaultExpandedSections(0);
    WatchedPanel watched;
    PopupPanel &panel = watched.Panel;
    ASSERT_NO_FATAL_FAILURE(WarpPointer(front, Pointer));
    const std::vector<unsigned long> stacking = OthersOnly(front.Stacking(), panel.winId());
    ASSERT_GE(stacking.size(), 2u);

    // Focus and placement; the front program keeps its place in the stacking order.
    ASSERT_NO_FATAL_FAILURE(ShowAtPointer(panel, front));
    const Window panelWindow = panel.winId();
    EXPECT_EQ(OthersOnly(front.Stacking(), panelWindow), stacking);
    EXPECT_FALSE(panel.HoldsKeyboardGrab());
    panel.HideNow();
    EXPECT_TRUE(WaitUntil([&] { return front.Focus() == front.Id() && front.ActiveWindow() == front.Id(); }, 5s));
    EXPECT_EQ(OthersOnly(front.Stacking(), panelWindow), stacking);

    // A click on the front program's window fades the panel; the focus stays where the click put it.
    panel.Show(false);
    ASSERT_TRUE(WaitUntil([&] { return front.Focus() == panelWindow; }, 5s));
    ASSERT_NO_FATAL_FAILURE(WaitUntilPressesAreWatched(watched, front));
    const QPoint click(130, 130);
    ASSERT_FALSE(panel.frameGeometry().contains(click));
    XTestFakeMotionEvent(front.Connection(), -1, click.x(), click.y(), CurrentTime);
    XTestFakeButtonEvent(front.Connection(), 1, True, CurrentTime);
    XTestFakeButtonEvent(front.Connection(), 1, False, CurrentTime);
    XSync(front.Connection(), False);
    EXPECT_TRUE(WaitUntil([&] { return !panel.isVisible(); }, 5s));
    EXPECT_TRUE(WaitUntil([&] { return front.Focus() == front.Id() && front.ActiveWindow() == front.Id(); }, 5s));

    // Escape with nothing expanded hides the panel and gives the focus back.
    panel.Show(false);
    ASSERT_TRUE(WaitUntil([&] { return PanelHasTheKeys(panel, front); }, 5s)) << KeyboardState(panel, front);
    front.Key(XK_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !panel.isVisible(); }, 5s));
    EXPECT_TRUE(WaitUntil([&] { return front.Focus() == front.Id() && front.ActiveWindow() == front.Id(); }, 5s));
    EXPECT_EQ(front.Count(KeyPress, XK_Escape), 0);
    windowManager.Stop();
}

TEST_F(PopupPanelFocusTest, UnderOpenboxARailQuestionKeepsThePanelAndHandsItTheKeyboardBack)
{
    FrontWindow front(QRect(100, 100, 500, 400));
    QuietOpenbox windowManager;
    ASSERT_NO_FATAL_FAILURE(FrameUnderOpenbox(front, windowManager, home));
    ASSERT_TRUE(WaitUntil([&] { return front.Focus() == front.Id(); }, 5s));
    Favorite gone;
    gone.Type = FavoriteType::Folder;
    gone.Name = QStringLiteral("Gone");
    gone.Target = home.Home() + QStringLiteral("/gone");
    Settings::SetFavorites({ gone });
    Settings::SetPanelCursorAnchor(2);
    Settings::SetDefaultExpandedSections(0);
    PopupPanel panel;
    ASSERT_NO_FATAL_FAILURE(WarpPointer(front, Pointer));
    ASSERT_NO_FATAL_FAILURE(ShowAtPointer(panel, front));

    // "Favorite is missing" takes the keyboard; the panel stays while the question is up.
    bool questionHadTheKeyboard = false;
    bool panelStayed = false;
    WhenModal([&](QWidget *dialog) {
        // Typed keys go where the X server has the focus, and Qt hands them to the window it last saw it come to.
        questionHadTheKeyboard
            = WaitUntil([&] { return front.Focus() == dialog->winId() && QApplication::activeWindow() == dialog; }, 5s);
        // Watched for longer than the panel's fade-out would take.
        panelStayed = !WaitUntil([&] { return !panel.isVisible() || panel.windowOpacity() < 1.0; }, 400ms);
        front.Key(XK_Escape); // "Keep"
    });
    const QPoint icon = panel.View->Rail->Icons[0]->mapToGlobal(panel.View->Rail->Icons[0]->rect().center());
    XTestFakeMotionEvent(front.Connection(), -1, icon.x(), icon.y(), CurrentTime);
    XTestFakeButtonEvent(front.Connection(), 1, True, CurrentTime);
    XTestFakeButtonEvent(front.Connection(), 1, False, CurrentTime);
    XSync(front.Connection(), False);
    ASSERT_TRUE(WaitUntil([&] { return questionHadTheKeyboard && !QApplication::activeModalWidget(); }, 15s));
    EXPECT_TRUE(panelStayed);
    // Either the panel has the focus again, or, where the window manager took it straight back for the program
    // in front, the panel holds the keyboard by a grab.
    EXPECT_TRUE(WaitUntil([&] { return PanelHasTheKeys(panel, front); }, 5s)) << KeyboardState(panel, front);
    EXPECT_EQ(Settings::Favorites().size(), 1);

    // The keys reach the panel again: Escape hides it and the front program gets the keyboard back.
    front.Key(XK_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !panel.isVisible(); }, 5s))
        << KeyboardState(panel, front) << ", Escape pressed in the front program " << front.Count(KeyPress, XK_Escape)
        << " times";
    EXPECT_TRUE(WaitUntil([&] { return front.Focus() == front.Id(); }, 5s));
    windowManager.Stop();
}

TEST_F(PopupPanelFocusTest, WhenTheFocusIsTakenStraightBackThePanelGrabsTheKeyboard)
{
    FrontWindow front;
    ASSERT_TRUE(front.Ok());
    ASSERT_EQ(front.Focus(), front.Id());
    front.TakeFocusBackWhenLost();
    Settings::SetDefaultExpandedSections(0);
    PopupPanel panel;

    panel.Show(false);
    ASSERT_TRUE(WaitUntil([&] { return panel.HoldsKeyboardGrab(); }, 5s));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(front.Focus(), front.Id());
    EXPECT_EQ(panel.FocusHandBackTarget(), front.Id());
    // The keys reach the panel, not the window holding the focus: Escape hides it.
    front.Key(XK_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !panel.isVisible(); }, 5s));
    EXPECT_EQ(front.Count(KeyPress, XK_Escape), 0);
    EXPECT_FALSE(panel.HoldsKeyboardGrab());
    EXPECT_TRUE(KeyboardIsFree(front.Connection()));
    EXPECT_EQ(front.Focus(), front.Id());

    // A pinned panel lets the paste's keystroke through, then holds the keyboard again.
    panel.Show(false);
    ASSERT_TRUE(WaitUntil([&] { return panel.HoldsKeyboardGrab(); }, 5s));
    EXPECT_FALSE(KeyboardIsFree(front.Connection()));
    panel.PinFront();
    EXPECT_FALSE(panel.HoldsKeyboardGrab());
    EXPECT_TRUE(KeyboardIsFree(front.Connection()));
    EXPECT_TRUE(WaitUntil([&] { return panel.HoldsKeyboardGrab() && !panel.SuppressHide; }, 5s));
    EXPECT_TRUE(panel.isVisible());

    // A dialog of ours opening over the panel gets its keys: the grab ends before it is shown.
    QDialog dialog;
    dialog.show();
    EXPECT_FALSE(panel.HoldsKeyboardGrab());
    EXPECT_TRUE(KeyboardIsFree(front.Connection()));
    dialog.hide();
    panel.HideNow();
}

TEST_F(PopupPanelFocusTest, PictureOverABackdrop)
{
    Backdrop backdrop;
    backdrop.show();
    // The panel copies the screen under it as it shows: the backdrop must be on the screen by then.
    const QImage painted = backdrop.grab().toImage();
    ASSERT_TRUE(WaitUntil(
        [&] {
            const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            for (const QPoint point : { QPoint(10, 10), QPoint(500, 200), QPoint(1000, 800) }) {
                const QColor want = painted.pixelColor(point), got = screen.pixelColor(point);
                if (std::abs(want.red() - got.red()) > 2 || std::abs(want.green() - got.green()) > 2
                    || std::abs(want.blue() - got.blue()) > 2)
                    return false;
            }
            return true;
        },
        10s));
    Settings::SetDefaultExpandedSections(1 | 2);
    Settings::SetShowDigitHints(true);
    for (const char *theme : { "Default", "Paper" }) {
        ThemeService::SetTheme(QLatin1String(theme));
        PopupPanel panel;
        for (PanelSectionView *section : panel.View->Sections) {
            section->Def->Items = [] {
                PanelItemList rows;
                for (const char *title : { "Meeting notes", "https://example.org", "Quarterly report.pdf" }) {
                    auto row = std::make_shared<PanelItem>();
                    row->Title = QLatin1String(title);
                    row->Symbol = QStringLiteral("doc.plaintext");
                    rows.append(row);
                }
                return rows;
            };
            section->ReloadItems();
        }
        QCursor::setPos(500, 200);
        panel.Show(false);
        // The entrance's fade and scale over, and their last picture on the screen: the screen stays the same.
        ASSERT_TRUE(WaitUntil([&] { return PanelAnimationsEnded(&panel) && !panel.View->graphicsEffect(); }, 10s));
        const QRect frame = panel.frameGeometry();
        const QImage root = Picom::SettledScreen();
        ASSERT_TRUE(root == QGuiApplication::primaryScreen()->grabWindow(0).toImage()) << "the screen did not settle";
        SaveLookShot(root.copy(frame.adjusted(-20, -20, 20, 20)),
                     QStringLiteral("popup-panel-x11-%1").arg(QString::fromLatin1(theme).toLower()));
        // Just outside the rounded corner's arc the backdrop shows, not black.
        const QColor corner = root.pixelColor(frame.topLeft() + QPoint(1, 1));
        EXPECT_GT(corner.red() + corner.green() + corner.blue(), 150) << theme << " " << corner.name().toStdString();
        panel.HideNow();
    }
}

} // namespace
