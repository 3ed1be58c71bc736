// The popup panel on a real X server: it takes the keyboard from the front window with or without a window
// manager's help, sits at the pointer, and hands the keyboard back when it hides; it grabs the keyboard when
// something takes the focus straight back; plus a picture of the panel over a colourful backdrop, whose rounded
// corners must show the backdrop, not black.
#include "../ui/LookShots.h"
#include "AppProcess.h"
#include "FrontWindow.h"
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

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QtTest/QTest>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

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
    ASSERT_TRUE(WaitUntil([&] { return front.Focus() == panelWindow; }, 5s));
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
    PopupPanel panel;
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
    ASSERT_TRUE(WaitUntil([&] { return front.Focus() == panelWindow; }, 5s));
    front.Key(XK_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !panel.isVisible(); }, 5s));
    EXPECT_EQ(front.Focus(), front.Id());

    // Without a window manager a click on the bare desktop changes no focus; the panel still fades out.
    panel.Show(false);
    ASSERT_TRUE(WaitUntil([&] { return front.Focus() == panelWindow; }, 5s));
    XTestFakeMotionEvent(front.Connection(), -1, 1000, 800, CurrentTime);
    XTestFakeButtonEvent(front.Connection(), 1, True, CurrentTime);
    XTestFakeButtonEvent(front.Connection(), 1, False, CurrentTime);
    XSync(front.Connection(), False);
    EXPECT_TRUE(WaitUntil([&] { return !panel.isVisible(); }, 5s));
    EXPECT_EQ(front.Focus(), front.Id());
    // A press made before the panel came (as a held trigger button is) never counts as a click elsewhere.
    XTestFakeButtonEvent(front.Connection(), 1, True, CurrentTime);
    XSync(front.Connection(), False);
    panel.Show(false);
    ASSERT_TRUE(WaitUntil([&] { return front.Focus() == panelWindow; }, 5s));
    QTest::qWait(300);
    EXPECT_TRUE(panel.isVisible());
    XTestFakeButtonEvent(front.Connection(), 1, False, CurrentTime);
    XSync(front.Connection(), False);
    panel.HideNow();
    ASSERT_TRUE(WaitUntil([&] { return front.Focus() == front.Id(); }, 5s));
    // A click on the panel itself does not.
    XTestFakeMotionEvent(front.Connection(), -1, 400, 300, CurrentTime);
    XSync(front.Connection(), False);
    ASSERT_TRUE(WaitUntil([] { return QCursor::pos() == QPoint(400, 300); }, 5s));
    panel.Show(false);
    ASSERT_TRUE(WaitUntil([&] { return front.Focus() == panelWindow; }, 5s));
    const QPoint inside = panel.frameGeometry().center();
    XTestFakeMotionEvent(front.Connection(), -1, inside.x(), panel.frameGeometry().bottom() - 3, CurrentTime);
    XTestFakeButtonEvent(front.Connection(), 1, True, CurrentTime);
    XTestFakeButtonEvent(front.Connection(), 1, False, CurrentTime);
    XSync(front.Connection(), False);
    QTest::qWait(300);
    EXPECT_TRUE(panel.isVisible());

    // When the user already moved the keyboard elsewhere, hiding leaves it there.
    ASSERT_TRUE(WaitUntil([&] { return front.Focus() == panelWindow; }, 5s));
    XSetInputFocus(front.Connection(), PointerRoot, RevertToParent, CurrentTime);
    XSync(front.Connection(), False);
    const Window other = XCreateSimpleWindow(front.Connection(), DefaultRootWindow(front.Connection()), 600, 600, 50,
                                             50, 0, 0, 0);
    XMapWindow(front.Connection(), other);
    XSync(front.Connection(), False);
    ASSERT_TRUE(WaitUntil([&] {
        XSetInputFocus(front.Connection(), other, RevertToParent, CurrentTime);
        XSync(front.Connection(), False);
        return front.Focus() == other;
    }, 5s));
    panel.HideNow();
    XSync(front.Connection(), False);
    EXPECT_EQ(front.Focus(), other);
}

// Whether a third client could take the keyboard now: nobody holds a grab.
bool KeyboardIsFree(Display *display)
{
    const bool free = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync,
                                    CurrentTime) == GrabSuccess;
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
    auto environment = AppProcess::BaseEnvironment();
    home.ApplyTo(environment);
    environment["DISPLAY"] = qgetenv("DISPLAY").toStdString();
    ASSERT_TRUE(windowManager.Start(environment));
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
    PopupPanel panel;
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
    ASSERT_TRUE(WaitUntil([&] { return front.Focus() == panelWindow; }, 5s));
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
    const Window panelWindow = panel.winId();

    // "Favorite is missing" takes the keyboard; the panel stays while the question is up.
    bool questionHadTheKeyboard = false;
    bool panelStayed = false;
    WhenModal([&](QWidget *dialog) {
        questionHadTheKeyboard = WaitUntil([&] { return QApplication::activeWindow() == dialog; }, 5s);
        // Watched for longer than the panel's fade-out would take.
        panelStayed = !WaitUntil([&] { return !panel.isVisible() || panel.windowOpacity() < 1.0; }, 400ms);
        front.Key(XK_Escape);  // "Keep"
    });
    const QPoint icon = panel.View->Rail->Icons[0]->mapToGlobal(panel.View->Rail->Icons[0]->rect().center());
    XTestFakeMotionEvent(front.Connection(), -1, icon.x(), icon.y(), CurrentTime);
    XTestFakeButtonEvent(front.Connection(), 1, True, CurrentTime);
    XTestFakeButtonEvent(front.Connection(), 1, False, CurrentTime);
    XSync(front.Connection(), False);
    ASSERT_TRUE(WaitUntil([&] { return questionHadTheKeyboard && !QApplication::activeModalWidget(); }, 15s));
    EXPECT_TRUE(panelStayed);
    EXPECT_TRUE(WaitUntil([&] { return panel.isVisible() && front.Focus() == panelWindow; }, 5s))
        << front.Focus() << " " << panelWindow;
    EXPECT_EQ(Settings::Favorites().size(), 1);

    // The keys reach the panel again: Escape hides it and the front program gets the keyboard back.
    front.Key(XK_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !panel.isVisible(); }, 5s));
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
    ASSERT_TRUE(WaitUntil([&] { return backdrop.isVisible(); }, 5s));
    QTest::qWait(100);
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
        ASSERT_TRUE(WaitUntil([&] { return panel.isVisible(); }, 5s));
        QTest::qWait(300);
        const QRect frame = panel.frameGeometry();
        const QImage root = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        SaveLookShot(root.copy(frame.adjusted(-20, -20, 20, 20)),
                     QStringLiteral("popup-panel-x11-%1").arg(QString::fromLatin1(theme).toLower()));
        // Just outside the rounded corner's arc the backdrop shows, not black.
        const QColor corner = root.pixelColor(frame.topLeft() + QPoint(1, 1));
        EXPECT_GT(corner.red() + corner.green() + corner.blue(), 150) << theme << " " << corner.name().toStdString();
        panel.HideNow();
    }
}

}  // namespace
