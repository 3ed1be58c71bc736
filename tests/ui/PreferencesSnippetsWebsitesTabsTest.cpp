/*
 * Tests drive the Clipboard, Snippets and Websites tabs of the preferences window through widgets
 * found by object name. They check what lands in SnippetStore and Settings, and which panel
 * sections' versions moved. The ListTabs fixture replaces the page-title fetch seam so each
 * nameless website add records the URL and keeps its completion, letting a test answer the title
 * later, with nothing, or never. Helpers seed and read back the snippet store, read table cells,
 * double-click after switching to the table's tab, and drop a row-drag payload straight into a
 * table model. Each test seeds state before Build so the window reads it.
 */
#include "PrefsFixture.h"
#include "TestWebServer.h"

#include "Services/PanelData.h"
#include "Services/Settings.h"
#include "Services/SnippetStore.h"
#include "UI/Panel/PanelSections.h"
#include "UI/Preferences/PreferencesHost.h"
#include "UI/Preferences/PreferencesOptions.h"
#include "UI/Preferences/PreferencesWindowController.h"
#include "UI/Preferences/PrefsWindow.h"
#include "UI/Preferences/TwoColumnTableSource.h"
#include "platform/UserDefaults.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <functional>

using namespace std::chrono_literals;

namespace {

using Pairs = QList<std::pair<QString, QString>>;

class ListTabs : public PrefsFixture
{
protected:
    void SetUp() override
    {
        PrefsFixture::SetUp();
        // Only the latest completion is kept: a later add overwrites pendingTitle, so calling it
        // answers the most recent fetch. Tests call it only after an add that fetched.
        seams.FetchPageTitle = [this](const QString &url, std::function<void(std::optional<QString>)> done) {
            fetched << url;
            pendingTitle = std::move(done);
        };
    }

    // Replaces the whole store with the given pairs in order; an empty list saves an empty store.
    static void SeedSnippets(const Pairs &snippets)
    {
        auto list = std::make_shared<SnippetList>();
        for (const auto &[name, text] : snippets)
            list->push_back(std::make_shared<Snippet>(Snippet { name, text }));
        SnippetStore::Save(list);
    }

    // Reads back through SnippetStore::Load, so tests compare what was saved rather than what the
    // table shows.
    static Pairs StoredSnippets()
    {
        Pairs pairs;
        for (const auto &snippet : *SnippetStore::Load())
            pairs.append({ snippet->Name, snippet->Text });
        return pairs;
    }

    // Column 0 is the name, column 1 the displayed text, which for snippets is the one-line
    // preview and not the stored text.
    static Pairs Rows(QTableView *table)
    {
        Pairs rows;
        for (int i = 0; i < table->model()->rowCount(); ++i)
            rows.append(
                { table->model()->index(i, 0).data().toString(), table->model()->index(i, 1).data().toString() });
        return rows;
    }

    // On the table's tab, as a user double-clicks.
    static void DoubleClick(QTableView *table, int row)
    {
        // A view on a hidden tab has no real geometry, so the tab is shown before its visual rect
        // is measured.
        ShowTabOf(table);
        DoubleClickAt(table, table->visualRect(table->model()->index(row, 0)).center());
    }

    static void DoubleClickAt(QTableView *table, QPoint at)
    {
        ShowTabOf(table);
        // A double click is a click followed by the second press's double-click event.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    static void ShowTabOf(QWidget *widget)
    {
        auto *tabs = widget->window()->findChild<QTabWidget *>();
        // Walks up the parent chain until it reaches a page of the window's tab widget; if none is
        // found, the current tab stays.
        for (QWidget *page = widget; page; page = page->parentWidget()) {
            if (tabs->indexOf(page) >= 0) {
                tabs->setCurrentWidget(page);
                return;
            }
        }
    }

    // A drop of `from` above row `row`, as a drag in the table makes it.
    static void Drop(QTableView *table, int from, int row)
    {
        // The payload is the source row as decimal text. `row` counts positions before the move,
        // so Drop(table, 2, 0) brings the third row to the front and Drop(table, 0, 3) sends the
        // first of three to the end.
        QMimeData data;
        data.setData(PreferencesOptions::RowDragType, QByteArray::number(from));
        ASSERT_TRUE(table->model()->dropMimeData(&data, Qt::MoveAction, row, 0, {}));
    }

    void AddSnippet(const QString &name, const QString &text)
    {
        // The same add button both adds and updates, depending on the edited row and the name.
        Find<QLineEdit>("snippets.name")->setText(name);
        Find<QPlainTextEdit>("snippets.text")->setPlainText(text);
        Click(Find<QAbstractButton>("snippets.add"));
    }

    void AddWebsite(const QString &name, const QString &url)
    {
        Find<QLineEdit>("websites.name")->setText(name);
        Find<QLineEdit>("websites.url")->setText(url);
        Click(Find<QAbstractButton>("websites.add"));
    }

    // URLs passed to the title fetch, in call order.
    QStringList fetched;
    std::function<void(std::optional<QString>)> pendingTitle;
};

}

TEST_F(ListTabs, ClipboardSizeShowsTheStoredSizeAndStoresTheChosenOneWithoutBump)
{
    // 75 matches no entry, so the combo shows "10 items" while the stored 75 stays untouched until
    // the user chooses.
    Settings::SetClipboardMaxItems(75);
    Build();
    auto *size = Find<QComboBox>("clipboard.size");
    EXPECT_EQ(size->currentText(), "10 items");
    EXPECT_EQ(Settings::ClipboardMaxItems(), 75);
    EXPECT_EQ(size->itemText(4), "200 items");
    const Versions before = CurrentVersions();
    Choose(size, "200 items");
    EXPECT_EQ(Settings::ClipboardMaxItems(), 200);
    // The clipboard size changes no panel section's version and sends the panel no change.
    EXPECT_TRUE(NoneMoved(before));
    EXPECT_EQ(panelChanges, 0);
}

TEST_F(ListTabs, AddOrUpdateSnippet)
{
    const struct
    {
        const char *what;
        Pairs prior;
        QString name;
        QString text;
        Pairs stored;
    } cases[] = {
        { "name trimmed, text kept", {}, "  Sig  ", "Best,\n  Me ", { { "Sig", "Best,\n  Me " } } },
        { "empty text", { { "A", "a" } }, "Sig", "", { { "A", "a" } } },
        { "empty name", {}, "   ", "text", {} },
        { "one space is text", {}, "Sig", " ", { { "Sig", " " } } },
        { "a name equal but for case replaces in place",
          { { "Sig", "old" }, { "Other", "o" } },
          "sIG",
          "new",
          { { "sIG", "new" }, { "Other", "o" } } },
        { "a new name appends", { { "A", "a" } }, "B", "b", { { "A", "a" }, { "B", "b" } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SeedSnippets(c.prior);
        Build();
        const Versions before = CurrentVersions();
        AddSnippet(c.name, c.text);
        EXPECT_EQ(StoredSnippets(), c.stored);
        EXPECT_EQ(Rows(Find<QTableView>("snippets.table")).size(), c.stored.size());
        // When nothing changed, the editor keeps the input so the user can correct it; after a
        // store, both fields are cleared.
        const bool changed = c.stored != c.prior;
        if (changed) {
            EXPECT_TRUE(OnlyMoved(before, PanelSectionKind::Snippets));
            EXPECT_TRUE(Find<QLineEdit>("snippets.name")->text().isEmpty());
            EXPECT_TRUE(Find<QPlainTextEdit>("snippets.text")->toPlainText().isEmpty());
        } else {
            EXPECT_TRUE(NoneMoved(before));
            EXPECT_EQ(Find<QLineEdit>("snippets.name")->text(), c.name);
        }
    }
}

TEST_F(ListTabs, SnippetTableShowsOneLinePreviewsAsPlainText)
{
    SeedSnippets({ { "<b>x</b>", "line one\r\nline two" }, { "Long", QString(61, QLatin1Char('a')) } });
    Build();
    // The CRLF becomes one space, and 61 characters are cut to 60 plus an ellipsis.
    EXPECT_EQ(Rows(Find<QTableView>("snippets.table")),
              Pairs({ { "<b>x</b>", "line one line two" }, { "Long", QString(60, QLatin1Char('a')) + "…" } }));
    // The cells are drawn by the view's item delegate, which never interprets markup.
    DoubleClick(Find<QTableView>("snippets.table"), 0);
    // The editor gets the raw stored name, not the preview.
    EXPECT_EQ(Find<QLineEdit>("snippets.name")->text(), "<b>x</b>");
}

TEST_F(ListTabs, DoubleClickEditsTheRowUntilAMoveTurnsTheUpdateIntoAMatchByName)
{
    SeedSnippets({ { "A", "a" }, { "B", "b" }, { "C", "c" } });
    Build();
    auto *table = Find<QTableView>("snippets.table");
    DoubleClick(table, 1);
    EXPECT_EQ(prefs->EditedSnippetRow(), 1);
    EXPECT_EQ(Find<QLineEdit>("snippets.name")->text(), "B");
    EXPECT_EQ(Find<QPlainTextEdit>("snippets.text")->toPlainText(), "b");
    // With a row being edited, the add updates that row in place even under a new name, then ends
    // the edit.
    AddSnippet("B renamed", "b2");
    EXPECT_EQ(StoredSnippets(), Pairs({ { "A", "a" }, { "B renamed", "b2" }, { "C", "c" } }));
    EXPECT_EQ(prefs->EditedSnippetRow(), -1);

    DoubleClick(table, 0);
    EXPECT_EQ(prefs->EditedSnippetRow(), 0);
    const Versions before = CurrentVersions();
    // Rows A, B renamed, C become C, A, B renamed; any move ends the edit.
    Drop(table, 2, 0);
    EXPECT_TRUE(OnlyMoved(before, PanelSectionKind::Snippets));
    EXPECT_EQ(prefs->EditedSnippetRow(), -1);
    // The editor still holds "A": it now updates the snippet of that name, wherever it is.
    Find<QPlainTextEdit>("snippets.text")->setPlainText("a2");
    Click(Find<QAbstractButton>("snippets.add"));
    EXPECT_EQ(StoredSnippets(), Pairs({ { "C", "c" }, { "A", "a2" }, { "B renamed", "b2" } }));

    // A double-click outside the rows does nothing.
    DoubleClickAt(table, QPoint(100, 140));
    EXPECT_EQ(prefs->EditedSnippetRow(), -1);
}

TEST_F(ListTabs, RemovingSnippetsNeedsASelection)
{
    SeedSnippets({ { "A", "a" }, { "B", "b" } });
    Build();
    Versions before = CurrentVersions();
    // With no selection, remove changes nothing and moves no version.
    Click(Find<QAbstractButton>("snippets.remove"));
    EXPECT_EQ(StoredSnippets().size(), 2);
    EXPECT_TRUE(NoneMoved(before));
    Find<QTableView>("snippets.table")->selectRow(0);
    Click(Find<QAbstractButton>("snippets.remove"));
    EXPECT_EQ(StoredSnippets(), Pairs({ { "B", "b" } }));
    EXPECT_TRUE(OnlyMoved(before, PanelSectionKind::Snippets));
}

TEST_F(ListTabs, TheSnippetTableFollowsSavesMadeElsewhere)
{
    SeedSnippets({ { "A", "a" }, { "B", "b" }, { "C", "c" }, { "D", "d" } });
    Build();
    prefs->SelectTab(QStringLiteral("Snippets"));
    auto *table = Find<QTableView>("snippets.table");
    table->selectRow(3);
    // The panel deletes B.
    auto list = SnippetStore::Load();
    list->erase(list->begin() + 1);
    SnippetStore::Save(list);
    // The table reloads on the store's change notice, not at once, so the test waits for the row
    // count.
    ASSERT_TRUE(WaitUntil([&] { return table->model()->rowCount() == 3; }));
    EXPECT_EQ(Rows(table), Pairs({ { "A", "a" }, { "C", "c" }, { "D", "d" } }));
    // The selection on D is dropped by the reload rather than moved, so the next remove deletes
    // nothing.
    EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());
    Click(Find<QAbstractButton>("snippets.remove"));
    EXPECT_EQ(StoredSnippets().size(), 3);
}

TEST_F(ListTabs, AnEditedSnippetThatWentAwayIsNeverOverwrittenByAnother)
{
    SeedSnippets({ { "A", "a" }, { "B", "b" }, { "C", "c" } });
    Build();
    auto *table = Find<QTableView>("snippets.table");
    DoubleClick(table, 2);
    ASSERT_EQ(prefs->EditedSnippetRow(), 2);
    // Deleting A shifts C from row 2 to row 1, so row 2 no longer names the edited snippet.
    auto list = SnippetStore::Load();
    list->erase(list->begin());
    SnippetStore::Save(list);
    ASSERT_TRUE(WaitUntil([&] { return table->model()->rowCount() == 2; }));
    EXPECT_EQ(prefs->EditedSnippetRow(), -1);
    AddSnippet("C2", "c2");
    // With the edit dropped, the add appends C2 and leaves C and B intact.
    EXPECT_EQ(StoredSnippets(), Pairs({ { "B", "b" }, { "C", "c" }, { "C2", "c2" } }));
}

TEST_F(ListTabs, PrefilledEditorsAndReloadsOnShowing)
{
    SeedSnippets({ { "A", "a" }, { "B", "b" } });
    Settings::SetListUrls({ { "Site", "https://site.test/" } });
    PreferencesHost host(seams);
    // As the shell wires the panel's hooks.
    PanelSections::SaveAsSnippet
        = [&host](const QString &name, const QString &text) { host.SaveAsSnippet(name, text); };
    PanelSections::EditWebsite = [&host](const QString &name, const QString &url) { host.EditWebsite(name, url); };
    host.ShowPreferences();
    PreferencesWindowController *window = host.Preferences();
    // Releases the fixture's own controller so the host's window is the only one under test.
    prefs.reset();
    auto *table = window->Window()->findChild<QTableView *>("snippets.table");

    window->SelectTab(QStringLiteral("Snippets"));
    DoubleClick(table, 1);
    ASSERT_EQ(window->EditedSnippetRow(), 1);
    // Saving from the panel ends any edit and prefills both editor fields.
    PanelSections::SaveAsSnippet(QStringLiteral("From panel"), QStringLiteral("copied\ntext"));
    EXPECT_EQ(window->EditedSnippetRow(), -1);
    EXPECT_EQ(window->SnippetNameField()->text(), "From panel");
    EXPECT_EQ(window->SnippetTextView()->toPlainText(), "copied\ntext");

    // The website is matched to row 0 and opened for editing.
    PanelSections::EditWebsite(QStringLiteral("Site"), QStringLiteral("https://site.test/"));
    EXPECT_EQ(window->EditedWebsiteRow(), 0);
    EXPECT_EQ(window->WebsiteNameField()->text(), "Site");
    EXPECT_EQ(window->WebsiteUrlField()->text(), "https://site.test/");

    // Changed behind the tab's back, without a save: only showing the window with the tab selected reloads.
    SnippetStore::Load()->push_back(std::make_shared<Snippet>(Snippet { "Quiet", "q" }));
    window->SelectTab(QStringLiteral("General"));
    window->ShowAndFocus();
    // Showing the window on another tab does not reload the snippet table.
    EXPECT_EQ(table->model()->rowCount(), 2);
    window->SelectTab(QStringLiteral("Snippets"));
    // Selecting the Snippets tab reloads it, and so does showing the window while that tab is
    // current.
    EXPECT_EQ(table->model()->rowCount(), 3);
    SnippetStore::Load()->push_back(std::make_shared<Snippet>(Snippet { "Quieter", "q" }));
    window->ShowAndFocus();
    EXPECT_EQ(table->model()->rowCount(), 4);
}

TEST_F(ListTabs, ANamelessWebsiteIsNamedAfterItsHostThenItsTitle)
{
    Build();
    Versions before = CurrentVersions();
    // The input is trimmed, given https, and named after its host. Every section's version moves,
    // the title fetch gets the normalized URL, and the URL field clears.
    AddWebsite(QString(), QStringLiteral(" example.com/a "));
    EXPECT_EQ(Settings::ListUrls(), Pairs({ { "example.com", "https://example.com/a" } }));
    EXPECT_TRUE(AllMoved(before));
    EXPECT_EQ(fetched, QStringList { "https://example.com/a" });
    EXPECT_TRUE(Find<QLineEdit>("websites.url")->text().isEmpty());

    before = CurrentVersions();
    // The title renames the entry only while its name is still the host.
    pendingTitle(QStringLiteral("Example"));
    EXPECT_EQ(Settings::ListUrls(), Pairs({ { "Example", "https://example.com/a" } }));
    EXPECT_TRUE(AllMoved(before));
    EXPECT_EQ(Rows(Find<QTableView>("websites.table")), Pairs({ { "Example", "https://example.com/a" } }));

    // Renamed before the answer: the answer changes nothing.
    AddWebsite(QString(), QStringLiteral("Example.COM"));
    // The name is the lowercased host, while the stored URL keeps its case.
    EXPECT_EQ(Settings::ListUrls().last(),
              std::pair(QStringLiteral("example.com"), QStringLiteral("https://Example.COM")));
    DoubleClick(Find<QTableView>("websites.table"), 1);
    // Editing row 1 renames it to Mine, so the late title no longer matches the host name and is
    // ignored.
    AddWebsite(QStringLiteral("Mine"), QStringLiteral("https://Example.COM"));
    before = CurrentVersions();
    pendingTitle(QStringLiteral("Late Title"));
    EXPECT_EQ(Settings::ListUrls(),
              Pairs({ { "Example", "https://example.com/a" }, { "Mine", "https://Example.COM" } }));
    EXPECT_TRUE(NoneMoved(before));
    // No answer: the host stays.
    AddWebsite(QString(), QStringLiteral("ftp://h/x"));
    // No title: the host name stays.
    pendingTitle(std::nullopt);
    EXPECT_EQ(Settings::ListUrls().last(), std::pair(QStringLiteral("h"), QStringLiteral("ftp://h/x")));
}

TEST_F(ListTabs, WebsiteInputThatStoresNothing)
{
    Settings::SetListUrls({ { "Keep", "https://keep.test/" } });
    Build();
    for (const char *url :
         { "", "https://", "https://exa mple.com", "http://[::1", "https://h.test:70000/", "file:///srv/notes.txt" }) {
        SCOPED_TRACE(url);
        const Versions before = CurrentVersions();
        AddWebsite(QString(), QString::fromLatin1(url));
        EXPECT_EQ(Settings::ListUrls(), Pairs({ { "Keep", "https://keep.test/" } }));
        EXPECT_TRUE(NoneMoved(before));
        // A rejected URL stays in the field for correcting.
        EXPECT_EQ(Find<QLineEdit>("websites.url")->text(), QString::fromLatin1(url));
    }
    EXPECT_TRUE(fetched.isEmpty());
    // A local file with a name of its own is a website like any other.
    AddWebsite(QStringLiteral("Notes"), QStringLiteral("file:///srv/notes.txt"));
    EXPECT_EQ(Settings::ListUrls().last(), std::pair(QStringLiteral("Notes"), QStringLiteral("file:///srv/notes.txt")));
}

TEST_F(ListTabs, WebsitesReplaceByNameRemoveAndMoveStoringEveryChange)
{
    Settings::SetListUrls({ { "A", "https://a.test/" }, { "B", "https://b.test/" }, { "C", "https://c.test/" } });
    Build();
    Versions before = CurrentVersions();
    // Names match without case, so b replaces B in place and keeps its row.
    AddWebsite(QStringLiteral("b"), QStringLiteral("https://b2.test/"));
    EXPECT_EQ(Settings::ListUrls(),
              Pairs({ { "A", "https://a.test/" }, { "b", "https://b2.test/" }, { "C", "https://c.test/" } }));
    EXPECT_TRUE(AllMoved(before));

    before = CurrentVersions();
    Drop(Find<QTableView>("websites.table"), 0, 3);
    EXPECT_EQ(Settings::ListUrls(),
              Pairs({ { "b", "https://b2.test/" }, { "C", "https://c.test/" }, { "A", "https://a.test/" } }));
    EXPECT_TRUE(AllMoved(before));

    before = CurrentVersions();
    // Without a selection, remove does nothing.
    Click(Find<QAbstractButton>("websites.remove"));
    EXPECT_TRUE(NoneMoved(before));
    Find<QTableView>("websites.table")->selectRow(1);
    Click(Find<QAbstractButton>("websites.remove"));
    EXPECT_EQ(Settings::ListUrls(), Pairs({ { "b", "https://b2.test/" }, { "A", "https://a.test/" } }));
    EXPECT_TRUE(AllMoved(before));
}

TEST_F(ListTabs, AWebsiteIsRenamedAfterTheTitleTheRealLookupFinds)
{
    TestWebServer &server = *TestWebServer::Shared();
    TestWebServer::Route page;
    page.body = "<html><head><title>Served &amp; Titled</title></head></html>";
    server.SetRoute("site.test", "/welcome", page);
    // Uses the real fetch against the test server route instead of the recording seam.
    seams.FetchPageTitle = PreferencesSeams::Real().FetchPageTitle;
    Build();
    AddWebsite(QString(), QStringLiteral("https://site.test/welcome"));
    EXPECT_EQ(Settings::ListUrls(), Pairs({ { "site.test", "https://site.test/welcome" } }));
    // The title's &amp; entity is decoded; the fetch is asynchronous, so the test waits up to 30
    // seconds.
    ASSERT_TRUE(WaitUntil([] { return Settings::ListUrls().value(0).first == QLatin1String("Served & Titled"); }, 30s));
    EXPECT_EQ(server.RequestCount("site.test", "/welcome"), 1);
}

TEST_F(ListTabs, AReloadForgetsAnEditedWebsiteThatMoved)
{
    Settings::SetListUrls({ { "A", "https://a.test/" }, { "B", "https://b.test/" }, { "C", "https://c.test/" } });
    Build();
    auto *table = Find<QTableView>("websites.table");
    DoubleClick(table, 1);
    ASSERT_EQ(prefs->EditedWebsiteRow(), 1);
    // Unchanged by a reload: still B.
    prefs->SelectTab(QStringLiteral("General"));
    prefs->SelectTab(QStringLiteral("Websites"));
    // Reloading while row 1 still holds B keeps the edit.
    EXPECT_EQ(prefs->EditedWebsiteRow(), 1);
    // The panel deletes A; row 1 is now C.
    Settings::SetListUrls({ { "B", "https://b.test/" }, { "C", "https://c.test/" } });
    prefs->SelectTab(QStringLiteral("General"));
    prefs->SelectTab(QStringLiteral("Websites"));
    // After A is gone, row 1 holds C, so the reload ends the edit instead of retargeting it.
    EXPECT_EQ(prefs->EditedWebsiteRow(), -1);
    AddWebsite(QStringLiteral("B2"), QStringLiteral("https://b2.test/"));
    // With no edited row, B2 appends and B is left unchanged.
    EXPECT_EQ(Settings::ListUrls(),
              Pairs({ { "B", "https://b.test/" }, { "C", "https://c.test/" }, { "B2", "https://b2.test/" } }));
}
