/*
 * Tests how PaletteCommands::Build turns favorites and panel section rows into palette commands,
 * and how CommandPaletteRunner opens a palette, runs the chosen command and hands focus back.
 * Sections() keeps the real section definitions and replaces only their row builders, so titles
 * and shortcuts are the app's own. In the runner tests, the typing is queued on a zero-delay timer
 * before Toggle is called. Toggle keeps the palette running until it closes, as the checks made
 * right after it show.
 */
#include "UI/Palette/PaletteCommands.h"
#include "UI/Palette/CommandPaletteRunner.h"

#include "FakeDesktop.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/ClipboardHistoryService.h"
#include "Services/Favorite.h"
#include "Services/Settings.h"
#include "UI/Palette/CommandPalette.h"
#include "UI/Panel/PanelSections.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The default no-op action makes the row count as runnable; passing {} gives a row with no action,
// which Build leaves out.
std::shared_ptr<PanelItem> Item(
    const QString &title, std::function<void()> activate = [] {})
{
    auto item = std::make_shared<PanelItem>();
    item->Title = title;
    item->OnActivate = std::move(activate);
    return item;
}

// The seven definitions with the given rows in place of what the builders make.
QList<std::shared_ptr<PanelSectionDef>> Sections(const QMap<PanelSectionKind, std::function<PanelItemList()>> &rows)
{
    QList<std::shared_ptr<PanelSectionDef>> sections = PanelSections::All();
    // Sections missing from the map get a builder that returns no rows.
    for (const auto &section : sections)
        section->Items = rows.value(section->Kind, [] { return PanelItemList(); });
    return sections;
}

QStringList Titles(const QList<PaletteCommand> &commands)
{
    QStringList titles;
    for (const PaletteCommand &command : commands)
        titles << command.Title;
    return titles;
}

// Returns a pointer into `commands`, valid only while that list lives, or null when no title
// matches; the tests use null as the false case.
const PaletteCommand *Find(const QList<PaletteCommand> &commands, const QString &title)
{
    for (const PaletteCommand &command : commands) {
        if (command.Title == title)
            return &command;
    }
    return nullptr;
}

class PaletteCommandsTest : public TempHomeTest
{
};

TEST_F(PaletteCommandsTest, BuildOrderFollowsFavoritesAndTheSectionOrder)
{
    Favorite term;
    term.Name = QStringLiteral("Term");
    term.Target = QStringLiteral("org.example.Term.desktop");
    Favorite separator;
    separator.Type = FavoriteType::Separator;
    Favorite site;
    site.Type = FavoriteType::Url;
    site.Target = QStringLiteral("https://example.org/");
    Settings::SetFavorites({ term, separator, site });
    // Only the sections named in the order are listed, in that order, so the Urls rows given below
    // never appear.
    Settings::SetSectionOrder({ 2, 1 });

    const auto commands = PaletteCommands::Build(
        {},
        Sections({
            { PanelSectionKind::Snippets,
              [] {
                  return PanelItemList { Item(QStringLiteral("s1")), Item(QStringLiteral("no action"), {}) };
              } },
            { PanelSectionKind::Clipboard, [] { return PanelItemList { Item(QStringLiteral("t1")) }; } },
            { PanelSectionKind::Urls, [] { return PanelItemList { Item(QStringLiteral("hidden section")) }; } },
        }));
    // Favorites come first, then each listed section's rows, then one jump per section, with Clear
    // Clipboard History last. The three favorites yield two commands, and the row built without an
    // action is absent.
    EXPECT_EQ(Titles(commands),
              QStringList({ "Favorites: Term", "Favorites: ", "Snippets: s1", "Clipboard: t1", "Open Snippets",
                            "Open Clipboard", "Clear Clipboard History" }));
    QList<bool> focusReturn;
    QStringList shortcuts;
    for (const PaletteCommand &command : commands) {
        focusReturn << command.NeedsFocusReturn;
        shortcuts << command.Shortcut;
    }
    // Only section rows ask for the focus to be returned; favorites and jumps do not.
    EXPECT_EQ(focusReturn, QList<bool>({ false, false, true, true, false, false, false }));
    // Each jump carries its section's mnemonic letter; row and favorite commands have none.
    EXPECT_EQ(shortcuts, QStringList({ "", "", "", "", "S", "C", "" }));
}

TEST_F(PaletteCommandsTest, PlaceholdersGiveNothingAndFilesJumpsWithI)
{
    Settings::SetSectionOrder({ 64, 1 });
    // A placeholder row gives no command, so only the jumps and the clear command remain, with the
    // Files jump first because it is first in the order.
    const auto commands = PaletteCommands::Build({}, Sections({ { PanelSectionKind::Clipboard, [] {
                                                                     return PanelSections::Placeholder(
                                                                         QStringLiteral("No clipboard history"));
                                                                 } } }));
    EXPECT_EQ(Titles(commands), QStringList({ "Open Files", "Open Clipboard", "Clear Clipboard History" }));
    EXPECT_EQ(commands.first().Shortcut, QStringLiteral("I"));
}

TEST_F(PaletteCommandsTest, JumpsShowThePanelThenFocusTheSectionAndNeedNoPanel)
{
    Settings::SetSectionOrder({ 1 });
    QStringList calls;
    PaletteCommands::PanelHooks panel;
    panel.ShowAtPointer = [&] { calls << QStringLiteral("show"); };
    panel.FocusSection = [&](PanelSectionKind kind) { calls << QString::number(static_cast<int>(kind)); };
    // Run shows the panel first and then focuses the section; the kind is logged as its integer
    // value.
    const auto withPanel = PaletteCommands::Build(panel, Sections({}));
    Find(withPanel, QStringLiteral("Open Clipboard"))->Run();
    EXPECT_EQ(calls, QStringList({ "show", "1" }));

    const auto noPanel = PaletteCommands::Build({}, Sections({}));
    // With default-constructed hooks, Run must cope with unset functions.
    Find(noPanel, QStringLiteral("Open Clipboard"))->Run(); // nothing to show; must not throw
}

TEST_F(PaletteCommandsTest, ThePendingCopyIsListedOnlyWhenTheHistoryRuns)
{
    Settings::SetSectionOrder({ 1 });
    ClipboardHistoryService &history = ClipboardHistoryService::Shared();
    const auto historyRows = [&history] {
        PanelItemList items;
        for (const auto &entry : history.Entries())
            items << Item(entry->Text);
        return items;
    };
    QApplication::clipboard()->setText(QStringLiteral("before start"));
    // Before Start, a clipboard change is not recorded, so no row exists for it.
    EXPECT_FALSE(Find(PaletteCommands::Build({}, Sections({ { PanelSectionKind::Clipboard, historyRows } })),
                      QStringLiteral("Clipboard: before start")));

    history.Start();
    // Start does disk work, and the test waits up to ten seconds for it to finish before copying.
    ASSERT_TRUE(history.WaitForDiskWork(std::chrono::seconds(10)));
    QApplication::clipboard()->setText(QStringLiteral("fresh copy"));
    // No Capture call is made here; the new copy shows up as an entry by the time Build reads the
    // history.
    EXPECT_TRUE(Find(PaletteCommands::Build({}, Sections({ { PanelSectionKind::Clipboard, historyRows } })),
                     QStringLiteral("Clipboard: fresh copy")));
}

TEST_F(PaletteCommandsTest, ClearClipboardHistoryRunsWithoutConfirmation)
{
    ClipboardHistoryService &history = ClipboardHistoryService::Shared();
    history.Start();
    ASSERT_TRUE(history.WaitForDiskWork(std::chrono::seconds(10)));
    QApplication::clipboard()->setText(QStringLiteral("to forget"));
    // Capture records the current clipboard at once; the ASSERT ensures there is something to
    // clear.
    history.Capture();
    ASSERT_FALSE(history.Entries().empty());
    // last() is Clear Clipboard History even with empty sections, and running it empties the
    // history without asking.
    PaletteCommands::Build({}, Sections({})).last().Run();
    EXPECT_TRUE(history.Entries().empty());
}

// Runs a palette through the runner and picks the command titled `title` once it is up.
class PaletteRunnerTest : public TempHomeTest
{
protected:
    // FakeWorkspace supplies the frontmost window through Front and records every window it is
    // asked to activate.
    FakeWorkspace workspace;
    QStringList log;

    // The commands are captured by value, and the log shows the order in which the runner hides
    // the panel and builds the list.
    CommandPaletteRunner::Hooks HooksWith(QList<PaletteCommand> commands)
    {
        CommandPaletteRunner::Hooks hooks;
        hooks.HidePanel = [this] { log << QStringLiteral("hide"); };
        hooks.BuildCommands = [this, commands] {
            log << QStringLiteral("build");
            return commands;
        };
        return hooks;
    }

    static void ChooseWhenOpen(CommandPaletteRunner &runner, const QString &title)
    {
        QTimer::singleShot(0, &runner, [&runner, title] {
            // If no visible palette appears, the test fails and the timer gives up, so Toggle must
            // end some other way.
            if (!WaitUntil([&] { return runner.ActivePalette() && runner.ActivePalette()->isVisible(); })) {
                ADD_FAILURE() << "no palette";
                return;
            }
            // Typing the title filters the list, and Return picks the match.
            QTest::keyClicks(runner.ActivePalette()->SearchField(), title);
            QTest::keyClick(runner.ActivePalette()->SearchField(), Qt::Key_Return);
        });
    }
};

TEST_F(PaletteRunnerTest, APastingCommandRunsAfterTheFrontWindowIsActivatedAgain)
{
    workspace.Front = 0x4a00007;
    QElapsedTimer ranAfter;
    qint64 elapsedAtRun = -1;
    CommandPaletteRunner runner(
        HooksWith({ { QStringLiteral("Clipboard: hello"), {}, [&] { elapsedAtRun = ranAfter.elapsed(); }, true } }));
    ChooseWhenOpen(runner, QStringLiteral("hello"));
    runner.Toggle();
    ranAfter.start();
    // The front window is activated before Toggle returns, but the command has not run yet; it
    // runs later on a delay.
    EXPECT_EQ(workspace.Activated, QList<quint64>({ 0x4a00007 }));
    EXPECT_EQ(elapsedAtRun, -1);
    ASSERT_TRUE(WaitUntil([&] { return elapsedAtRun >= 0; }));
    // Timers may fire a little early; the delay is there, not an exact figure.
    EXPECT_GE(elapsedAtRun, 150);
    // The panel is hidden before the commands are built, and the palette is gone once the command
    // has run.
    EXPECT_EQ(log, QStringList({ "hide", "build" }));
    EXPECT_EQ(runner.ActivePalette(), nullptr);
}

TEST_F(PaletteRunnerTest, OtherCommandsAndNoForeignFrontWindowRunAtOnce)
{
    struct Case
    {
        quint64 Front;
        bool NeedsFocusReturn;
    };
    // The first case needs no focus return, and the second has no front window (0); both must run
    // inside Toggle with nothing activated.
    for (const Case c : { Case { 0x4a00007, false }, Case { 0, true } }) {
        workspace.Front = c.Front;
        workspace.Activated.clear();
        bool ran = false;
        CommandPaletteRunner runner(
            HooksWith({ { QStringLiteral("Websites: example"), {}, [&] { ran = true; }, c.NeedsFocusReturn } }));
        ChooseWhenOpen(runner, QStringLiteral("example"));
        runner.Toggle();
        EXPECT_TRUE(ran) << c.Front;
        EXPECT_TRUE(workspace.Activated.isEmpty());
    }
}

TEST_F(PaletteRunnerTest, TheChosenEntryOutlivesThePaletteAndAClearedHistory)
{
    workspace.Front = 0x4a00007;
    Settings::SetSectionOrder({ 1 });
    ClipboardHistoryService &history = ClipboardHistoryService::Shared();
    history.Start();
    ASSERT_TRUE(history.WaitForDiskWork(std::chrono::seconds(10)));
    QApplication::clipboard()->setText(QStringLiteral("kept alive"));
    QString pasted;
    // Rows as the clipboard section builds them: each action owns its entry.
    const auto rows = [&history, &pasted] {
        PanelItemList items;
        for (const std::shared_ptr<ClipboardEntry> &entry : history.Entries())
            items << Item(entry->Text, [entry, &pasted] { pasted = entry->Text; });
        return items;
    };
    CommandPaletteRunner::Hooks hooks;
    hooks.BuildCommands = [rows] {
        return PaletteCommands::Build({}, Sections({ { PanelSectionKind::Clipboard, rows } }));
    };
    CommandPaletteRunner runner(std::move(hooks));
    ChooseWhenOpen(runner, QStringLiteral("kept alive"));
    runner.Toggle();
    // The history is cleared after the choice but before the delayed run, which must still paste
    // the chosen text.
    history.Clear();
    ASSERT_TRUE(history.Entries().empty());
    ASSERT_TRUE(WaitUntil([&] { return !pasted.isEmpty(); }));
    EXPECT_EQ(pasted, QStringLiteral("kept alive"));
}

TEST_F(PaletteRunnerTest, ASecondRequestClosesTheOpenPalette)
{
    bool ran = false;
    CommandPaletteRunner runner(HooksWith({ { QStringLiteral("Snippets: x"), {}, [&] { ran = true; }, true } }));
    // A second Toggle while the palette is up closes it without running anything, and without a
    // second build.
    QTimer::singleShot(0, &runner, [&] {
        if (WaitUntil([&] { return runner.ActivePalette() && runner.ActivePalette()->isVisible(); }))
            runner.Toggle();
    });
    runner.Toggle();
    EXPECT_FALSE(ran);
    EXPECT_EQ(runner.ActivePalette(), nullptr);
    EXPECT_EQ(log, QStringList({ "hide", "build" }));
}

TEST_F(PaletteRunnerTest, ThePanelsRememberedWindowComesFirst)
{
    workspace.Front = 0x1111;
    bool ran = false;
    auto hooks = HooksWith({ { QStringLiteral("Snippets: x"), {}, [&] { ran = true; }, true } });
    // A window remembered by the panel is activated in place of the workspace's front window.
    hooks.PanelFocusTarget = [] { return quint64 { 0x2222 }; };
    CommandPaletteRunner runner(std::move(hooks));
    ChooseWhenOpen(runner, QStringLiteral("x"));
    runner.Toggle();
    EXPECT_EQ(workspace.Activated, QList<quint64>({ 0x2222 }));
    EXPECT_TRUE(WaitUntil([&] { return ran; }));
}

}
