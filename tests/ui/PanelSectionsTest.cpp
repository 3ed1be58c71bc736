/*
 * Checks the seven section definitions from PanelSections::All: their titles, kinds, mnemonics,
 * symbols and header menus, that each call makes new definition objects, and that each
 * definition's item builder gives the same titles as the matching PanelSections builder. It also
 * checks that "Open in Preferences…" hands the section title to the OpenPreferences hook and does
 * nothing when the hook is null, the defaults of a definition, a placeholder and an item action,
 * and that clearing the clipboard history empties both the service and its saved JSON file.
 */
#include "UI/Panel/PanelSections.h"

#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/ClipboardHistoryService.h"
#include "Services/StoragePaths.h"

#include <QFile>

#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

namespace {

// Menus are compared by their titles only, since the actions are closures.
QStringList MenuTitles(const QList<PanelMenuEntry> &entries)
{
    QStringList titles;
    for (const PanelMenuEntry &entry : entries)
        titles << entry.Title;
    return titles;
}

// The last header entry of every section in the table below; the null-hook loop relies on it being
// last.
const QString Open = QStringLiteral("Open in Preferences…");

// Empty on a failed open, so the wait loops simply poll again until the file exists.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}

class PanelSectionsTest : public TempHomeTest
{
};

TEST_F(PanelSectionsTest, AllHoldsTheSevenDefinitionsInOrder)
{
    struct Row
    {
        QString Title;
        PanelSectionKind Kind;
        QChar Mnemonic;
        QString Symbol;
        QStringList Menu;
    };
    // All seven mnemonics differ: Files has 'I', with 'F' already used by Folders.
    const Row expected[] = {
        { "Clipboard", PanelSectionKind::Clipboard, 'C', "doc.on.clipboard", { "Clear Clipboard History", Open } },
        { "Snippets", PanelSectionKind::Snippets, 'S', "note.text", { Open } },
        { "Websites", PanelSectionKind::Urls, 'W', "link", { Open } },
        { "Folders", PanelSectionKind::Folders, 'F', "folder", { Open } },
        { "Apps", PanelSectionKind::Apps, 'A', "square.grid.2x2", { Open } },
        { "Files", PanelSectionKind::Files, 'I', "doc", { Open } },
        { "Timer", PanelSectionKind::Timer, 'T', "timer", { Open } },
    };
    const auto first = PanelSections::All();
    const auto second = PanelSections::All();
    ASSERT_EQ(first.size(), 7);
    ASSERT_EQ(second.size(), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(expected[i].Title.toStdString());
        for (const auto &defs : { first, second }) {
            const PanelSectionDef &def = *defs[i];
            EXPECT_EQ(def.Title, expected[i].Title);
            EXPECT_EQ(def.Kind, expected[i].Kind);
            EXPECT_EQ(def.Mnemonic, expected[i].Mnemonic);
            EXPECT_EQ(def.Symbol, expected[i].Symbol);
            EXPECT_EQ(MenuTitles(def.HeaderActions), expected[i].Menu);
        }
        // Each call to All makes new definitions rather than handing back shared ones.
        EXPECT_NE(first[i].get(), second[i].get());
        // Each definition builds its own section's rows.
        PanelItemList (*const builders[])()
            = { &PanelSections::ClipboardItems, &PanelSections::SnippetItems, &PanelSections::UrlItems,
                &PanelSections::FolderItems,    &PanelSections::AppItems,     &PanelSections::FileItems,
                &PanelSections::TimerItems };
        QStringList built, direct;
        for (const auto &item : first[i]->Items())
            built << item->Title;
        for (const auto &item : builders[i]())
            direct << item->Title;
        EXPECT_EQ(built, direct);
    }
}

TEST_F(PanelSectionsTest, OpenInPreferencesHandsItsOwnTitleToTheHook)
{
    QStringList tabs;
    // Records every tab name the hook is given.
    PanelSections::OpenPreferences = [&tabs](const QString &tab) { tabs << tab; };
    QStringList titles;
    for (const auto &def : PanelSections::All()) {
        titles << def->Title;
        for (const PanelMenuEntry &entry : def->HeaderActions) {
            if (entry.Title == Open)
                entry.Action();
        }
    }
    EXPECT_EQ(tabs, titles);

    PanelSections::OpenPreferences = nullptr;
    for (const auto &def : PanelSections::All())
        def->HeaderActions.last().Action(); // no hook: nothing happens, nothing fails
    EXPECT_EQ(tabs.size(), 7);
}

TEST_F(PanelSectionsTest, DefaultsAndPlaceholder)
{
    // A default definition's item builder can be called, repeatedly, and yields nothing.
    PanelSectionDef def;
    const PanelItemList a = def.Items();
    const PanelItemList b = def.Items();
    EXPECT_TRUE(a.isEmpty());
    EXPECT_TRUE(b.isEmpty());
    EXPECT_TRUE(def.HeaderActions.isEmpty());

    const PanelItemList placeholder = PanelSections::Placeholder(QStringLiteral("No snippets yet"));
    ASSERT_EQ(placeholder.size(), 1);
    const PanelItem &item = *placeholder[0];
    EXPECT_EQ(item.Title, QStringLiteral("No snippets yet"));
    EXPECT_TRUE(item.IsPlaceholder);
    EXPECT_FALSE(item.ToolTip.has_value());
    EXPECT_FALSE(item.PreviewImagePath.has_value());
    EXPECT_TRUE(item.Icon.isNull());
    EXPECT_TRUE(item.Symbol.isEmpty());
    EXPECT_FALSE(item.OnActivate);
    EXPECT_TRUE(item.InlineActions.isEmpty());
    EXPECT_TRUE(item.ContextMenu.isEmpty());
    EXPECT_TRUE(item.StayOpenTitles.isEmpty());
    EXPECT_FALSE(item.Dimmed);
    EXPECT_FALSE(item.StaysOpen);

    // A default action's Run is callable and does nothing; passing nullptr as Run yields the same
    // target type as the default, so a null action is swapped for that no-op.
    const PanelItemAction action;
    EXPECT_TRUE(action.Symbol.isEmpty());
    EXPECT_TRUE(action.Title.isEmpty());
    ASSERT_TRUE(action.Run);
    action.Run();
    EXPECT_EQ(PanelItemAction(QStringLiteral("trash"), QStringLiteral("Delete"), nullptr).Run.target_type(),
              PanelItemAction().Run.target_type());
}

TEST_F(PanelSectionsTest, ClearClipboardHistoryEmptiesTheSavedHistory)
{
    ClipboardHistoryService &history = ClipboardHistoryService::Shared();
    // Started before capturing so the text set on the clipboard lands in the history and its file.
    history.Start();
    QApplication::clipboard()->setText(QStringLiteral("a secret worth clearing"));
    history.Capture();
    const QString file = StoragePaths::Root() + QStringLiteral("/clipboard.json");
    // Saving can lag behind Capture, so the test waits until the text is on disk.
    ASSERT_TRUE(WaitUntil([&] { return ReadAll(file).contains("a secret worth clearing"); }));

    // The first definition is Clipboard and its first header entry is "Clear Clipboard History".
    PanelSections::All().first()->HeaderActions.first().Action();
    EXPECT_TRUE(history.Entries().empty());
    // The file is rewritten as an empty JSON array, possibly later, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return ReadAll(file).trimmed() == QByteArray("[]"); }));
}
