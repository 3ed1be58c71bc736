// The popup panel under openbox, as a user meets it: a chosen row's text lands in the program in front (from the
// keyboard, a click and an Alt-click), the real triggers open it under the pointer or keep it up with the
// keyboard, each show paints it once and its focus comes and goes without a repaint, and pictures of it over a
// colourful desktop with and without a compositing manager.
#include "../ui/LookShots.h"
#include "ClipOwner.h"
#include "LineProcess.h"
#include "PanelParts.h"
#include "Picom.h"
#include "QuietOpenbox.h"
#include "TempHome.h"
#include "WaitUntil.h"
#include "XTestDriver.h"

#include "Services/Favorite.h"
#include "Services/PasteService.h"
#include "Services/Settings.h"
#include "Services/ThemeService.h"
#include "Services/TriggerService.h"
#include "UI/Panel/FavoritesRailView.h"
#include "UI/Panel/HoverRowView.h"
#include "UI/Panel/PanelSectionView.h"
#include "UI/Panel/PopupPanel.h"
#include "UI/Panel/PopupPanelView.h"
#include "UI/Panel/PopupSurface.h"

#include <QApplication>
#include <QConicalGradient>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QProcessEnvironment>
#include <QScreen>
#include <QWindow>

#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

using namespace std::chrono_literals;

namespace {

// The program makes its panel at start-up, long before the first show. A window mapped the moment it is made meets
// picom before picom has read its visual: picom then draws it as opaque for a while, black where the window is
// clear. The test gives a new panel the moment the program gives its own.
constexpr auto CompositorLearnsNewWindow = 300ms;

std::map<std::string, std::string> ChildEnvironment()
{
    std::map<std::string, std::string> environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString &name : system.keys())
        environment[name.toStdString()] = system.value(name).toStdString();
    return environment;
}

QString DisplayName() { return qEnvironmentVariable("DISPLAY"); }

class PopupPanelRoadTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        ASSERT_TRUE(openbox.Start(DisplayName()));
        hand = std::make_unique<XTestDriver>(DisplayName());
        ASSERT_TRUE(hand->IsOpen());
    }
    void TearDown() override
    {
        hand.reset();
        if (x)
            XCloseDisplay(x);
        TempHomeTest::TearDown();
    }

    Window Focus() const
    {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(x, &focus, &revert);
        return focus;
    }
    void Tap(const char *key)
    {
        hand->Key(key, true);
        hand->Key(key, false);
    }
    void ClickAt(QPoint global)
    {
        hand->MoveTo(global.x(), global.y());
        hand->Click(1, 30);
    }
    // Starts the line edit that plays the program in front and clicks into it, so openbox gives it the keyboard.
    Window StartFrontProgram(LineProcess &target)
    {
        if (!target.Start(ClipOwner::HelperPath(QStringLiteral("paste_target")), {}, ChildEnvironment()))
            return None;
        const std::optional<QString> line = target.WaitForLine(QStringLiteral("^window:"));
        if (!line)
            return None;
        const Window field = Window(line->mid(7).toULongLong());
        // Framed and mapped by openbox, else the click lands on the root.
        if (!WaitUntil(
                [&] {
                    XWindowAttributes attributes;
                    Window root = None, parent = None, *children = nullptr;
                    unsigned int count = 0;
                    const bool framed = XQueryTree(x, field, &root, &parent, &children, &count) && parent != root;
                    if (children)
                        XFree(children);
                    return framed && XGetWindowAttributes(x, field, &attributes) && attributes.map_state == IsViewable;
                },
                10s))
            return None;
        int rootX = 0, rootY = 0;
        Window child = None;
        XTranslateCoordinates(x, field, DefaultRootWindow(x), 150, 20, &rootX, &rootY, &child);
        ClickAt(QPoint(rootX, rootY));
        return WaitUntil([&] { return Focus() == field; }) ? field : None;
    }
    static QPoint CenterOf(const QWidget *widget) { return widget->mapToGlobal(widget->rect().center()); }

    Display *x = nullptr;
    QuietOpenbox openbox;
    std::unique_ptr<XTestDriver> hand;
};

TEST_F(PopupPanelRoadTest, AChosenRowPastesIntoTheProgramInFront)
{
    LineProcess target;
    const Window field = StartFrontProgram(target);
    ASSERT_NE(field, Window(None));

    Settings::SetDefaultExpandedSections(1);
    PopupPanel panel;
    PanelSectionView *clipboard = SectionOf(panel, PanelSectionKind::Clipboard);
    ASSERT_NE(clipboard, nullptr);
    QString next;
    clipboard->Def->Items = [&next] {
        auto row = std::make_shared<PanelItem>();
        row->Title = QStringLiteral("Paste the next word");
        row->OnActivate = [&next] {
            PasteService::CopyText(next);
            PasteService::SynthesizeCmdV();
        };
        return PanelItemList { row };
    };
    clipboard->ReloadItems();
    hand->MoveTo(700, 500);
    const auto show = [&] {
        panel.Show(false);
        return WaitUntil([&] { return panel.isVisible() && Focus() == panel.winId(); });
    };

    // From the keyboard: down to the row, Return.
    next = QStringLiteral("one");
    ASSERT_TRUE(show());
    ASSERT_EQ(clipboard->Rows.size(), 1);
    for (int i = 0; i < 3 && !clipboard->Rows[0]->IsFocused; ++i) {
        const int before = panel.View->FocusIndex;
        Tap("Down");
        ASSERT_TRUE(WaitUntil([&] { return panel.View->FocusIndex != before; }));
    }
    ASSERT_TRUE(clipboard->Rows[0]->IsFocused);
    Tap("Return");
    EXPECT_TRUE(target.WaitForLine(QStringLiteral("^text:one$")));
    EXPECT_TRUE(WaitUntil([&] { return !panel.isVisible(); }));
    EXPECT_TRUE(WaitUntil([&] { return Focus() == field; }));

    // A click on the row.
    next = QStringLiteral("two");
    ASSERT_TRUE(show());
    ClickAt(CenterOf(clipboard->Rows[0]));
    EXPECT_TRUE(target.WaitForLine(QStringLiteral("^text:onetwo$")));
    EXPECT_TRUE(WaitUntil([&] { return !panel.isVisible(); }));

    // An Alt-click pastes and keeps the panel, which takes the keyboard back once the paste has gone through.
    next = QStringLiteral("three");
    ASSERT_TRUE(show());
    hand->Key("Alt_L", true);
    ClickAt(CenterOf(clipboard->Rows[0]));
    hand->Key("Alt_L", false);
    EXPECT_TRUE(target.WaitForLine(QStringLiteral("^text:onetwothree$")));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(WaitUntil([&] { return Focus() == panel.winId() && !panel.SuppressHide; }))
        << "focus " << Focus() << ", SuppressHide " << panel.SuppressHide;
    EXPECT_TRUE(panel.isVisible());
    panel.HideNow();
    EXPECT_TRUE(WaitUntil([&] { return Focus() == field; }));
}

TEST_F(PopupPanelRoadTest, TheRealTriggersOpenThePanelAndTheHotKeyLeavesItTheKeyboard)
{
    Settings::SetPanelCursorAnchor(2);
    Settings::SetDefaultExpandedSections(0);
    Settings::SetTriggerHotkey({ 49, 2048 }); // Alt+Space
    PopupPanel panel;
    TriggerService triggers;
    triggers.OnTrigger = [&] { panel.Show(false); };
    triggers.OnRelease = [&] { panel.ReresolveHitTest(); };
    triggers.ShouldRedirect = [&](QPointF point) { return panel.ShouldRedirectClickAt(point); };
    triggers.OnHotkey = [&] { panel.Show(!Settings::HotkeyShowsAtCursor()); };
    triggers.Start();
    ASSERT_TRUE(triggers.HasTap());

    // A long right press: the first header lands under the pointer, and is hovered once the button is up.
    const QPoint pointer(640, 420);
    hand->MoveTo(pointer.x(), pointer.y());
    hand->Button(3, true);
    ASSERT_TRUE(WaitUntil([&] { return panel.isVisible(); }, 5s));
    const std::optional<QPointF> anchor = panel.View->CursorAnchor();
    ASSERT_TRUE(anchor);
    EXPECT_EQ(panel.frameGeometry().topLeft(), pointer - QPoint(qRound(anchor->x()), qRound(anchor->y())));
    PanelSectionView *first = panel.View->ShownSections.value(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->Header->geometry().contains(first->mapFromGlobal(pointer)));
    hand->Button(3, false);
    EXPECT_TRUE(WaitUntil([&] { return first->Header->IsHovered; }));
    EXPECT_TRUE(panel.isVisible());
    panel.HideNow();
    ASSERT_TRUE(WaitUntil([&] { return !panel.isVisible(); }));

    // The hot key held a while, then let go: the panel stays up with the keyboard, and a mnemonic works.
    hand->Key("Alt_L", true);
    hand->Key("space", true);
    hand->Key("space", false, 150);
    hand->Key("Alt_L", false);
    ASSERT_TRUE(WaitUntil([&] { return panel.isVisible() && Focus() == panel.winId(); }, 5s));
    PanelSectionView *snippets = SectionOf(panel, PanelSectionKind::Snippets);
    ASSERT_NE(snippets, nullptr);
    Tap("s");
    EXPECT_TRUE(WaitUntil([&] { return snippets->IsExpanded; }));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(Focus(), panel.winId());
    triggers.Dispose();
    panel.HideNow();
}

// A bright full-screen colour wheel under everything, so corners, blur and tint have something to show.
class ColourWheel : public QWidget
{
public:
    ColourWheel()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        setGeometry(QGuiApplication::primaryScreen()->geometry());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QConicalGradient wheel(rect().center(), 0);
        for (int i = 0; i <= 6; ++i)
            wheel.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 200, 255));
        painter.fillRect(rect(), wheel);
        painter.setPen(QPen(QColor(255, 255, 255, 160), 3));
        for (int y = 40; y < height(); y += 80)
            painter.drawLine(0, y, width(), y);
    }
};

bool HasHue(const QImage &image, const QRect &area, const QColor &accent)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int d = std::abs(c.hsvHue() - accent.hsvHue());
            if (c.hsvSaturation() > 100 && c.value() > 80 && std::min(d, 360 - d) < 15)
                return true;
        }
    }
    return false;
}

TEST_F(PopupPanelRoadTest, PicturesWithOpenboxAloneAndWithACompositor)
{
    ColourWheel wheel;
    wheel.show();
    ASSERT_TRUE(WaitUntil([&] { return wheel.windowHandle() && wheel.windowHandle()->isExposed(); }));
    QList<Favorite> favorites;
    for (const char *name : { "Documents", "Music", "Pictures", "", "Projects", "Downloads" }) {
        Favorite favorite;
        favorite.Name = QLatin1String(name);
        favorite.Type = *name ? FavoriteType::Folder : FavoriteType::Separator;
        favorite.Target = *name ? home.Home() + QLatin1Char('/') + favorite.Name : QStringLiteral("-");
        if (*name)
            QDir().mkpath(favorite.Target);
        favorites.append(favorite);
    }
    Settings::SetFavorites(favorites);
    Settings::SetDefaultExpandedSections(1 | 2);
    Settings::SetShowDigitHints(true);

    LineProcess compositor;
    for (const bool composited : { false, true }) {
        if (composited) {
            ASSERT_TRUE(Picom::Start(compositor, x));
            // picom owns the selection before it composites: wait until a see-through window shows the desktop.
            QWidget clear(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
            clear.setAttribute(Qt::WA_TranslucentBackground);
            clear.setGeometry(0, 0, 40, 40);
            clear.show();
            ASSERT_TRUE(WaitUntil(
                [&] {
                    const QColor c
                        = QGuiApplication::primaryScreen()->grabWindow(0, 20, 20, 1, 1).toImage().pixelColor(0, 0);
                    return c.red() + c.green() + c.blue() > 250;
                },
                10s));
        }
        for (const char *theme : { "Default", "GitHub Light" }) {
            SCOPED_TRACE(std::string(theme) + (composited ? " with picom" : " openbox alone"));
            ThemeService::SetTheme(QLatin1String(theme));
            PopupPanel panel;
            EXPECT_EQ(PopupSurface::Of(&panel)->Translucent(), composited);
            for (PanelSectionView *section : panel.View->Sections) {
                section->Def->Items = [] {
                    PanelItemList rows;
                    for (const char *title : { "Meeting notes for Thursday", "https://example.org/roadmap",
                                               "Quarterly report.pdf", "git log --oneline" }) {
                        auto row = std::make_shared<PanelItem>();
                        row->Title = QLatin1String(title);
                        row->Symbol = QStringLiteral("doc.plaintext");
                        row->InlineActions
                            = { { QStringLiteral("curlybraces"), QStringLiteral("Format JSON and paste"), {} },
                                { QStringLiteral("arrow.up.right.square"), QStringLiteral("Open URL"), {} } };
                        rows.append(row);
                    }
                    return rows;
                };
                section->ReloadItems();
            }
            if (composited)
                WaitUntil([] { return false; }, CompositorLearnsNewWindow);
            hand->MoveTo(420, 260);
            panel.Show(false);
            ASSERT_TRUE(WaitUntil([&] { return panel.isVisible() && Focus() == panel.winId(); }));
            // The pointer rests on the clipboard's second row; the keyboard sits on the first snippet.
            PanelSectionView *clipboard = SectionOf(panel, PanelSectionKind::Clipboard);
            PanelSectionView *snippets = SectionOf(panel, PanelSectionKind::Snippets);
            ASSERT_TRUE(clipboard && snippets && clipboard->Rows.size() == 4 && snippets->Rows.size() == 4);
            const QPoint hover = CenterOf(clipboard->Rows[1]);
            hand->MoveTo(hover.x(), hover.y());
            ASSERT_TRUE(WaitUntil([&] { return clipboard->Rows[1]->IsHovered; }));
            for (int i = 0; i < panel.View->Focusables.size(); ++i)
                if (panel.View->Focusables[i].Row == snippets->Rows[0])
                    panel.View->ApplyFocus(i);
            ASSERT_TRUE(snippets->Rows[0]->IsFocused);

            const QImage screen = Picom::SettledScreen();
            const QRect frame = panel.frameGeometry();
            SaveLookShot(screen.copy(frame.adjusted(-24, -24, 24, 24)),
                         QStringLiteral("popup-panel-openbox%1-%2")
                             .arg(composited ? QStringLiteral("-picom") : QString(),
                                  QString::fromLatin1(theme).toLower().replace(QLatin1Char(' '), QLatin1Char('-'))));
            // Just outside each rounded corner's arc the colourful backdrop shows, never black.
            for (const QPoint corner : { frame.topLeft() + QPoint(1, 1), frame.topRight() + QPoint(-1, 1),
                                         frame.bottomLeft() + QPoint(1, -1), frame.bottomRight() + QPoint(-1, -1) }) {
                const QColor c = screen.pixelColor(corner);
                EXPECT_GT(c.red() + c.green() + c.blue(), 250) << c.name().toStdString();
            }
            // The clipboard header's symbol is drawn in the theme's accent.
            const QRect header(clipboard->Header->mapToGlobal(QPoint(0, 0)), QSize(40, clipboard->Header->height()));
            EXPECT_TRUE(HasHue(screen, header, ThemeService::Current().Accent().ToQColor()));
            panel.HideNow();
            ASSERT_TRUE(WaitUntil([&] { return !panel.isVisible(); }));
        }
    }
    compositor.Stop();
}

// Delivers whatever is still queued, and the update requests that delivering it posts.
void SettlePaints()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Counts the paints of a widget that reach across all of it (a window's mask may round their corners).
class WholePaints : public QObject
{
public:
    explicit WholePaints(QWidget *widget)
        : m_widget(widget)
    {
        widget->installEventFilter(this);
    }
    int Count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint
            && static_cast<QPaintEvent *>(event)->region().boundingRect() == m_widget->rect())
            ++Count;
        return false;
    }

private:
    QWidget *m_widget;
};

// Qt posts a repaint of each widget it shows. Delivered after the window's first expose, as when a trigger shows
// the panel from the event loop, those would paint and send the whole panel a second time, just as a compositing
// manager composes its first frame with it.
TEST_F(PopupPanelRoadTest, AShowFromTheEventLoopPaintsThePanelOnce)
{
    hand->MoveTo(300, 200);
    Picom::OnBothDesktops(x, [&](bool) {
        PopupPanel panel;
        WholePaints paints(panel.View);
        for (int show = 0; show < 3; ++show) {
            paints.Count = 0;
            QMetaObject::invokeMethod(
                qApp, [&] { panel.Show(false); }, Qt::QueuedConnection);
            ASSERT_TRUE(WaitUntil([&] { return paints.Count > 0; }));
            SettlePaints();
            EXPECT_EQ(paints.Count, 1) << "show " << show;
            panel.HideNow();
            ASSERT_TRUE(WaitUntil([&] { return !panel.isVisible(); }));
        }
    });
}

// The panel takes the keyboard focus as it shows, and gets it back after a menu or dialog of ours. The focus
// changes nothing it draws: it must not paint the whole panel again, right after the first paint that a
// compositing manager is about to show.
TEST_F(PopupPanelRoadTest, TheKeyboardFocusComingAndGoingLeavesThePanelAsPainted)
{
    hand->MoveTo(300, 200);
    Picom::OnBothDesktops(x, [&](bool composited) {
        PopupPanel panel;
        EXPECT_EQ(PopupSurface::Of(&panel)->Translucent(), composited);
        WholePaints paints(panel.View);
        panel.Show(false);
        ASSERT_TRUE(WaitUntil([&] { return paints.Count > 0 && panel.View->hasFocus(); }));
        SettlePaints();
        for (const bool focused : { false, true }) {
            paints.Count = 0;
            if (focused)
                panel.View->setFocus(Qt::OtherFocusReason);
            else
                panel.View->clearFocus();
            ASSERT_EQ(panel.View->hasFocus(), focused);
            SettlePaints();
            EXPECT_EQ(paints.Count, 0) << (focused ? "focus in" : "focus out");
        }
        panel.HideNow();
        ASSERT_TRUE(WaitUntil([&] { return !panel.isVisible(); }));
    });
}

// Red on the left half of the screen, blue on the right, under everything.
class TwoColourDesktop : public QWidget
{
public:
    TwoColourDesktop()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        setGeometry(QGuiApplication::primaryScreen()->geometry());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width() / 2, height()), Qt::red);
        painter.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), Qt::blue);
    }
};

// Without a compositing manager the frosted background is a picture of the screen: dragged by its rail from the
// red half to the blue one, the panel shows blue through it once the drag is over, not the red it left.
TEST_F(PopupPanelRoadTest, MovedByItsRailTheBackgroundShowsTheNewPlace)
{
    TwoColourDesktop desktop;
    desktop.show();
    ASSERT_TRUE(WaitUntil([&] { return desktop.windowHandle() && desktop.windowHandle()->isExposed(); }));
    Settings::SetDefaultExpandedSections(0);
    ThemeService::SetTheme(QStringLiteral("Default"));
    PopupPanel panel;
    ASSERT_FALSE(PopupSurface::Of(&panel)->Translucent());
    hand->MoveTo(100, 200);
    panel.Show(false);
    // Settled: a late activation change would repaint the panel anyway.
    ASSERT_TRUE(WaitUntil([&] { return panel.isVisible() && Focus() == panel.winId() && panel.isActiveWindow(); }));
    FavoritesRailView *rail = panel.View->Rail;
    // A free spot of the rail, away from its buttons and the resize bands.
    const QPoint spot(rail->width() / 2, rail->height() / 2);
    ASSERT_EQ(rail->childAt(spot), nullptr);
    const QPoint start = rail->mapToGlobal(spot);
    ASSERT_LT(start.x() + 40, desktop.width() / 2);
    // Reddish or bluish where the backdrop shows through, a little beside the grab point.
    auto tint = [&](QPoint global) {
        const QColor c = QGuiApplication::primaryScreen()
                             ->grabWindow(0, global.x(), global.y() + 24, 1, 1)
                             .toImage()
                             .pixelColor(0, 0);
        return c.blue() - c.red();
    };
    ASSERT_TRUE(WaitUntil([&] { return tint(start) < -10; })) << tint(start);

    const int shift = desktop.width() / 2 + 40;
    hand->MoveTo(start.x(), start.y());
    hand->Button(1, true);
    for (int step = 1; step <= 8; ++step)
        hand->MoveTo(start.x() + shift * step / 8, start.y());
    ASSERT_TRUE(WaitUntil([&] { return panel.pos().x() > desktop.width() / 2; }));
    hand->Button(1, false);
    const QPoint end = rail->mapToGlobal(spot);
    EXPECT_TRUE(WaitUntil([&] { return tint(end) > 10; })) << tint(end);
    EXPECT_TRUE(panel.isVisible());
    SaveLookShot(Picom::SettledScreen().copy(panel.frameGeometry().adjusted(-60, -24, 24, 24)),
                 QStringLiteral("popup-panel-moved-by-rail"));
    panel.HideNow();
}

} // namespace
