// The popup panel on a real X server: it takes the keyboard from the front window without a window manager's
// help, sits at the pointer, and hands the keyboard back when it hides; plus a picture of the panel over a
// colourful backdrop, whose rounded corners must show the backdrop, not black.
#include "../ui/LookShots.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/Settings.h"
#include "Services/ThemeService.h"
#include "UI/PanelSectionView.h"
#include "UI/PopupPanel.h"
#include "UI/PopupPanelView.h"

#include <QApplication>
#include <QCursor>
#include <QtTest/QTest>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Another client's window holding the keyboard, as the front application would.
class FrontWindow
{
public:
    FrontWindow()
        : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 20, 20, 200, 100, 0, 0, 0xffffff);
        XSelectInput(m_display, m_window, StructureNotifyMask);
        XMapWindow(m_display, m_window);
        XEvent event;
        do
            XWindowEvent(m_display, m_window, StructureNotifyMask, &event);
        while (event.type != MapNotify);
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        XSync(m_display, False);
    }
    ~FrontWindow()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    Window Id() const { return m_window; }
    Display *Connection() const { return m_display; }
    Window Focus() const
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        return focus;
    }
    void Key(KeySym keysym)
    {
        const KeyCode code = XKeysymToKeycode(m_display, keysym);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XSync(m_display, False);
    }

private:
    Display *m_display;
    Window m_window = 0;
};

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

TEST_F(PopupPanelFocusTest, TakesTheKeyboardAtThePointerAndHandsItBack)
{
    FrontWindow front;
    ASSERT_TRUE(front.Connection());
    ASSERT_EQ(front.Focus(), front.Id());
    Settings::SetPanelCursorAnchor(2);
    PopupPanel panel;
    XWarpPointer(front.Connection(), None, DefaultRootWindow(front.Connection()), 0, 0, 0, 0, 400, 300);
    XSync(front.Connection(), False);
    ASSERT_TRUE(WaitUntil([] { return QCursor::pos() == QPoint(400, 300); }, 5s));

    panel.Show(false);
    const Window panelWindow = panel.winId();
    ASSERT_TRUE(WaitUntil([&] { return front.Focus() == panelWindow; }, 5s));
    const std::optional<QPointF> anchor = panel.View->CursorAnchor();
    ASSERT_TRUE(anchor);
    EXPECT_EQ(panel.frameGeometry().topLeft(), QPoint(400 - qRound(anchor->x()), 300 - qRound(anchor->y())));

    panel.HideNow();
    EXPECT_TRUE(WaitUntil([&] { return front.Focus() == front.Id(); }, 5s));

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
