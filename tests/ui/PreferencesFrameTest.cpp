/*
 * Tests the preferences window's frame: its fixed size, window flags and tab order, and the order
 * of callbacks when a tab is selected. They also cover what showing the window reloads and when it
 * is centred, the Ctrl+W and Ctrl+Q keys, closed popups ignoring wheel and key input, the
 * digit-hint hover preview, and the one-line preview text. Each fixture test calls Build() first,
 * then reaches the window through Window() and the controller through prefs, and finds controls by
 * object name. Hooks such as AppearanceTabChanged and TabReloaders are replaced with lambdas that
 * append to a local list or bump a counter. The expectations then read that list or counter.
 */
#include "PrefsFixture.h"

#include "Services/PanelData.h"
#include "Services/Settings.h"
#include "UI/Preferences/HoverPreviewCheckbox.h"
#include "UI/Preferences/PreferencesControls.h"
#include "UI/Preferences/PreferencesWindowController.h"
#include "UI/Preferences/PrefsWindow.h"
#include "UI/Widgets/PreviewPopup.h"
#include "UI/Windows/ApplicationMenu.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

namespace {

using PreferencesFrame = PrefsFixture;

}

TEST_F(PreferencesFrame, FixedWindowWithElevenTabsInOrder)
{
    Build();
    EXPECT_EQ(Window()->size(), QSize(940, 580));
    // Equal minimum and maximum sizes leave the window no room to be resized.
    EXPECT_EQ(Window()->minimumSize(), Window()->maximumSize());
    EXPECT_EQ(Window()->windowTitle(), "Preferences");
    const Qt::WindowFlags flags = Window()->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // Closing hides the window instead of deleting it, which is why the Ctrl+W test can show the
    // same window again after closing it.
    EXPECT_FALSE(Window()->testAttribute(Qt::WA_DeleteOnClose));
    QStringList labels;
    for (int i = 0; i < prefs->TabView->count(); ++i)
        labels << prefs->TabView->tabText(i);
    EXPECT_EQ(labels,
              QStringList({ "General", "Appearance", "Sections", "Clipboard", "Snippets", "Websites", "Folders", "Apps",
                            "Files", "Timer", "Backup" }));
    // The tab view fills the window less a 10 px margin on every side: 940 − 2 × 10 = 920 wide and
    // 580 − 2 × 10 = 560 high.
    EXPECT_EQ(prefs->TabView->geometry(), QRect(10, 10, 920, 560));
}

TEST_F(PreferencesFrame, SelectingTabsReportsAppearanceBeforeReloading)
{
    Build();
    QStringList calls;
    prefs->AppearanceTabChanged = [&calls](bool appearance) { calls << (appearance ? "appearance" : "other"); };
    prefs->TabReloaders[QStringLiteral("Appearance")] = [&calls] { calls << "reload"; };

    // Tab names match case-sensitively, so lowercase "appearance" selects nothing: the index stays
    // at 0 and no callback runs.
    prefs->SelectTab(QStringLiteral("appearance"));
    EXPECT_EQ(prefs->TabView->currentIndex(), 0);
    EXPECT_TRUE(calls.isEmpty());
    prefs->SelectTab(QStringLiteral("Appearance"));
    EXPECT_EQ(prefs->TabView->currentIndex(), 1);
    EXPECT_TRUE(prefs->AppearanceTabSelected());
    // Selecting the tab that is already current adds no calls, and General has no reloader. The
    // expected trace is therefore one "appearance" and one "reload" from the first selection, then
    // "other" from General.
    prefs->SelectTab(QStringLiteral("Appearance"));
    prefs->SelectTab(QStringLiteral("General"));
    EXPECT_EQ(calls, QStringList({ "appearance", "reload", "other" }));
}

TEST_F(PreferencesFrame, ShowingReloadsOnlyTheCurrentTabAndCentresOnce)
{
    Build();
    // Hidden first, so that ShowAndFocus takes the path of a window being shown.
    Window()->hide();
    int snippetsReloads = 0;
    int generalReloads = 0;
    prefs->TabReloaders[QStringLiteral("Snippets")] = [&] { ++snippetsReloads; };
    prefs->ShowAndFocus();
    // General is current on the first show, so the Snippets reloader does not run.
    EXPECT_EQ(snippetsReloads, 0);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Allows up to 2 px of rounding between the window's centre and the screen's centre.
    EXPECT_LE((Window()->geometry().center() - screen.center()).manhattanLength(), 2);
    EXPECT_TRUE(prefs->WindowCentered);

    prefs->SelectTab(QStringLiteral("Snippets"));
    EXPECT_EQ(snippetsReloads, 1);
    prefs->TabReloaders[QStringLiteral("General")] = [&] { ++generalReloads; };
    Window()->move(17, 23);
    // The window is shown again while still visible. Only the current tab, Snippets, reloads
    // (count 2), General's new reloader stays at 0, and the moved position is kept because
    // centring happens only once.
    prefs->ShowAndFocus();
    EXPECT_EQ(snippetsReloads, 2);
    EXPECT_EQ(generalReloads, 0);
    EXPECT_EQ(Window()->pos(), QPoint(17, 23));
}

TEST_F(PreferencesFrame, ControlWClosesWithoutShift)
{
    Build();
    // A line edit placed on the General page holds the focus, so the shortcut must work while a
    // text field could take the key.
    auto *field = new QLineEdit(Find("tab.general"));
    field->show();
    struct Case
    {
        Qt::KeyboardModifiers Modifiers;
        bool Closes;
    };
    // Ctrl alone or with Alt closes; adding Shift or dropping Ctrl leaves the window open.
    for (const Case c : { Case { Qt::ControlModifier, true }, Case { Qt::ControlModifier | Qt::AltModifier, true },
                          Case { Qt::ControlModifier | Qt::ShiftModifier, false }, Case { Qt::NoModifier, false } }) {
        SCOPED_TRACE(int(c.Modifiers));
        // Each round shows the window again, since a closing case leaves it hidden.
        prefs->ShowAndFocus();
        field->setFocus();
        // Through the window's shortcuts first, then the focused field, as Qt delivers a key of the active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
        QTest::keyClick(field, Qt::Key_W, c.Modifiers);
        EXPECT_EQ(Window()->isVisible(), !c.Closes);
    }
    // After closing, the controller still holds its window, and showing it works again.
    EXPECT_NE(prefs->Window(), nullptr);
    prefs->ShowAndFocus();
    EXPECT_TRUE(Window()->isVisible());
}

// Without a tray, the preferences window is where the program is quit: Ctrl+Q reaches the application menu there,
// also while a text field has the focus.
TEST_F(PreferencesFrame, ControlQQuitsFromTheWindow)
{
    int quits = 0;
    ApplicationMenu::Commands commands;
    commands.QuitApp = [&quits] { ++quits; };
    // The menu lives for the whole test; its QuitApp counts calls instead of quitting.
    ApplicationMenu menu(commands);
    Build();
    auto *field = new QLineEdit(Find("tab.general"));
    field->show();
    prefs->ShowAndFocus();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
    QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier);
    // One click must give exactly one quit, so the key is not handled twice.
    EXPECT_EQ(quits, 1);
}

TEST_F(PreferencesFrame, ClosedPopupsIgnoreWheelAndKeys)
{
    Build();
    prefs->SelectTab(QStringLiteral("Appearance"));
    auto *opacity = Find<PreviewPopup>("appearance.opacity");
    // The persistent defaults domain is snapshot here and compared at the end to show that nothing
    // was written.
    const PlistValue::Dict stored = UserDefaults::Standard().PersistentDomain();
    // A wheel event with an angle delta of -120, one notch downwards, is aimed at the closed
    // opacity popup.
    QWheelEvent wheel(QPointF(10, 10), opacity->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(opacity, &wheel);
    EXPECT_EQ(opacity->currentIndex(), 0);
    // Each of these keys would move a combo box's selection, S by keyboard search; the index must
    // stay 0 after every one.
    for (Qt::Key key : { Qt::Key_Down, Qt::Key_End, Qt::Key_PageDown, Qt::Key_S }) {
        SCOPED_TRACE(int(key));
        QTest::keyClick(opacity, key);
        EXPECT_EQ(opacity->currentIndex(), 0);
        // The popup is closed after each key, so every key is sent to a closed popup.
        opacity->hidePopup();
    }
    EXPECT_TRUE(UserDefaults::Standard().PersistentDomain() == stored);
    EXPECT_EQ(Settings::PanelOpacity(), 100);
}

TEST_F(PreferencesFrame, DigitHintHoverPreviewsWhileActiveAndNeverSticks)
{
    Build();
    prefs->SelectTab(QStringLiteral("Appearance"));
    auto *box = Find<HoverPreviewCheckbox>("appearance.digitHints");
    // A single enter event at local point (5, 5) and a single leave event are reused for every
    // step below.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)));
    QEvent leave(QEvent::Leave);

    // Not the active window: no preview.
    QApplication::sendEvent(box, &enter);
    EXPECT_FALSE(Settings::IsPreviewed(Settings::Key::ShowDigitHints));

    Window()->activateWindow();
    // Window activation is asynchronous, so this polls until the window reports itself active.
    ASSERT_TRUE(WaitUntil([this] { return Window()->isActiveWindow(); }));
    auto before = CurrentVersions();
    QApplication::sendEvent(box, &enter);
    EXPECT_TRUE(Settings::IsPreviewed(Settings::Key::ShowDigitHints));
    EXPECT_TRUE(Settings::ShowDigitHints());
    // Starting a preview moves every tracked version and sends exactly one theme-change notice.
    EXPECT_TRUE(AllMoved(before));
    EXPECT_EQ(themeChanges, 1);
    QApplication::sendEvent(box, &leave);
    EXPECT_FALSE(Settings::IsPreviewed(Settings::Key::ShowDigitHints));
    EXPECT_EQ(themeChanges, 2);
    before = CurrentVersions();
    QApplication::sendEvent(box, &leave);
    // A second leave with no preview running moves no version and sends no further notice.
    EXPECT_TRUE(NoneMoved(before));
    EXPECT_EQ(themeChanges, 2);

    // Closed while hovered: the leave may never come, the preview ends anyway.
    QApplication::sendEvent(box, &enter);
    ASSERT_TRUE(Settings::IsPreviewed(Settings::Key::ShowDigitHints));
    Window()->close();
    EXPECT_FALSE(Settings::IsPreviewed(Settings::Key::ShowDigitHints));
}

// Preview keeps at most 60 UTF-16 units and appends "…" when text is cut. CRLF becomes one space
// while a lone CR is dropped, and empty input stays empty.
TEST(PreferencesPreviewText, OneLineCutAfterSixtyUnits)
{
    const QString sixty(60, QLatin1Char('x'));
    // Four UTF-8 bytes forming one character that takes two UTF-16 units in a QString. Worked
    // case: 59 x's plus these 2 units come to 61 units, so cutting at 60 would split the pair; the
    // cut falls at 59 instead, before the "…".
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const struct
    {
        QString In;
        QString Out;
    } cases[] = {
        { sixty, sixty },
        { sixty + "y", sixty + "…" },
        { "a\r\nb", "a b" },
        { "a\rb", "ab" },
        { "", "" },
        // Never half a surrogate pair.
        { QString(59, QLatin1Char('x')) + emoji + "z", QString(59, QLatin1Char('x')) + "…" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(PreferencesControls::Preview(c.In), c.Out) << c.In.toStdString();
}
