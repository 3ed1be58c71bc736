/*
 * Tests the Folders, Apps and Files tabs of the preferences window: adding through fake choosers,
 * removing, renaming, the folder options and link, and reloading when a tab is shown again.
 * FakeDialogs stands in for every chooser and alert and records what was asked; opened collects
 * URLs instead of launching them. Each change is checked through the fixture's version snapshots,
 * where AllMoved, OnlyMoved or NoneMoved say which sections were bumped. Files live in FileStore,
 * whose list the helpers read and extend directly, while folder and app lists and the section
 * order go through Settings and UserDefaults.
 */
#include "FakeDesktop.h"
#include "PrefsFixture.h"

#include "Services/FileStore.h"
#include "Services/Settings.h"
#include "UI/Preferences/PreferencesWindowController.h"
#include "platform/UserDefaults.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>

namespace {

using Pairs = QList<std::pair<QString, QString>>;

class PlacesTabs : public PrefsFixture
{
protected:
    void SetUp() override
    {
        PrefsFixture::SetUp();
        seams.OpenUrl = [this](const QUrl &url) { opened << url; };
    }

    // Reads every model row as a pair of the text in column 0 and column 1, such as the shown name
    // and the path.
    static Pairs Rows(QTableView *table)
    {
        Pairs rows;
        for (int i = 0; i < table->model()->rowCount(); ++i)
            rows.append(
                { table->model()->index(i, 0).data().toString(), table->model()->index(i, 1).data().toString() });
        return rows;
    }

    // Creates an empty file under the temporary home and returns its full path; it uses EXPECT
    // because gtest's ASSERT cannot be used in a function that returns a value.
    QString MakeFile(const QString &name) const
    {
        const QString path = home.Home() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    // Appends straight to the list that FileStore::Load returns, without calling Save; later tests
    // count on that list being what later loads and the tab see, and the fourth field makes the
    // row show the " — missing" suffix.
    static std::shared_ptr<FileEntry> Pin(const QString &name, const QString &path, bool missing = false)
    {
        auto entry = std::make_shared<FileEntry>(FileEntry { name, path, QString(), missing });
        FileStore::Load()->push_back(entry);
        return entry;
    }

    static QStringList StoredFileNames()
    {
        QStringList names;
        for (const auto &entry : *FileStore::Load())
            names << entry->Name;
        return names;
    }

    // Returns an empty string when the order key has never been stored.
    QString StoredOrder() const
    {
        return UserDefaults::Standard().StringForKey(QStringLiteral("Panel.SectionOrder")).value_or(QString());
    }

    FakeDialogs dialogs;
    QList<QUrl> opened;
};

}

// Each case stores a prior list, builds the window, feeds the chosen paths to the fake chooser and
// clicks Add. Duplicates inside one choice collapse, comparison is case-sensitive, an empty path
// and a path containing a line feed are dropped, and every click bumps all versions even when
// nothing new was added.
TEST_F(PlacesTabs, AddingFoldersAndAppsSkipsDuplicatesAndLineFeedsAndAlwaysStores)
{
    const struct
    {
        const char *what;
        const char *tab;
        QStringList prior;
        QStringList chosen;
        QStringList stored;
    } cases[] = {
        { "duplicates within one choice",
          "apps",
          {},
          { "/a.desktop", "/a.desktop", "/b.desktop" },
          { "/a.desktop", "/b.desktop" } },
        { "only listed paths", "apps", { "/a.desktop" }, { "/a.desktop" }, { "/a.desktop" } },
        { "case counts", "folders", { "/srv/A" }, { "/srv/a", "" }, { "/srv/A", "/srv/a" } },
        { "a line feed would split the path",
          "folders",
          { "/srv" },
          { "/srv/two\nlines", "/srv/ok" },
          { "/srv", "/srv/ok" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const bool folders = QLatin1String(c.tab) == QLatin1String("folders");
        (folders ? Settings::SetListFolders : Settings::SetListApps)(c.prior);
        Build();
        (folders ? dialogs.ChosenPaths : dialogs.ChosenApps) = c.chosen;
        const Versions before = CurrentVersions();
        Click(Find<QAbstractButton>(QString::fromLatin1(c.tab) + ".add"));
        EXPECT_EQ(folders ? Settings::ListFolders() : Settings::ListApps(), c.stored);
        EXPECT_TRUE(AllMoved(before));
        // The table must match the stored list row for row, so it is refreshed right after the
        // store.
        EXPECT_EQ(Find<QTableView>(QString::fromLatin1(c.tab) + ".table")->model()->rowCount(), c.stored.size());
    }
}

TEST_F(PlacesTabs, TheChoosersAskForFoldersOrAppsAndCancelChangesNothing)
{
    Settings::SetListApps({ "/usr/share/applications/x.desktop" });
    Build();
    // std::nullopt is how the fakes report a cancelled chooser.
    dialogs.ChosenPaths = std::nullopt;
    dialogs.ChosenApps = std::nullopt;
    const Versions before = CurrentVersions();
    Click(Find<QAbstractButton>("folders.add"));
    Click(Find<QAbstractButton>("apps.add"));
    EXPECT_TRUE(NoneMoved(before));
    // Cancelling folders must not even write the defaults into storage; the key stays absent.
    EXPECT_FALSE(UserDefaults::Standard().ObjectForKey(QStringLiteral("Lists.Folders")));
    // Only the folder chooser is a path choice; apps go through the separate app chooser counted
    // below.
    ASSERT_EQ(dialogs.PathChoices.size(), 1);

    const DialogService::FileChoice &folders = dialogs.PathChoices[0];
    EXPECT_EQ(folders.Mode, DialogService::FileMode::Directory);
    EXPECT_TRUE(folders.Multiple);
    EXPECT_EQ(folders.AcceptLabel, "Add");
    EXPECT_EQ(folders.Title, "Add Folder");
    EXPECT_EQ(folders.StartFolder, QDir::homePath());
    EXPECT_TRUE(folders.NameFilters.isEmpty());

    // Applications come from the chooser of installed applications.
    ASSERT_EQ(dialogs.AppChoices.size(), 1);
    const DialogService::AppChoice &apps = dialogs.AppChoices[0];
    EXPECT_TRUE(apps.Multiple);
    EXPECT_EQ(apps.AcceptLabel, "Add");
    EXPECT_EQ(apps.Title, "Add App");
}

// With nothing stored the table shows the four defaults, and the first change stores those
// defaults followed by the additions. "/" and "/srv/x/" are shown under their whole path and
// "/srv/y" under its last part "y". Removing the first row then leaves 4 + 3 − 1 = 6 entries and
// bumps all versions.
TEST_F(PlacesTabs, FoldersShowTheDefaultsNameTheRootByItsPathAndStoreOnFirstChange)
{
    Build();
    const QStringList defaults = Settings::ListFolders();
    EXPECT_EQ(Find<QTableView>("folders.table")->model()->rowCount(), 4);
    dialogs.ChosenPaths = QStringList { "/", "/srv/x/", "/srv/y" };
    Click(Find<QAbstractButton>("folders.add"));
    EXPECT_EQ(Settings::ListFolders(), defaults + QStringList({ "/", "/srv/x/", "/srv/y" }));
    EXPECT_EQ(Rows(Find<QTableView>("folders.table")).mid(4),
              Pairs({ { "/", "/" }, { "/srv/x/", "/srv/x/" }, { "y", "/srv/y" } }));

    auto *table = Find<QTableView>("folders.table");
    const Versions before = CurrentVersions();
    table->selectRow(0);
    Click(Find<QAbstractButton>("folders.remove"));
    EXPECT_EQ(Settings::ListFolders().size(), 6);
    EXPECT_TRUE(AllMoved(before));
}

// Turning trash off bumps all versions, while the open-in option changes only the setting and
// bumps nothing.
TEST_F(PlacesTabs, FolderOptionsAndTheLink)
{
    Build();
    Versions before = CurrentVersions();
    Click(Find<QAbstractButton>("folders.showTrash"));
    EXPECT_FALSE(Settings::ShowTrashInFolders());
    EXPECT_TRUE(AllMoved(before));

    before = CurrentVersions();
    Click(Find<QAbstractButton>("folders.openInDunmarrow"));
    EXPECT_TRUE(Settings::OpenFoldersInDunmarrow());
    EXPECT_TRUE(NoneMoved(before));

    auto *link = Find<QAbstractButton>("folders.dunmarrowLink");
    Click(link);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl("https://" + link->text()));
    EXPECT_EQ(opened[0].scheme(), "https");
    // The Apps tab has no folder options.
    QWidget *apps = Window()->findChild<QWidget *>(QStringLiteral("tab.apps"));
    ASSERT_NE(apps, nullptr);
    EXPECT_EQ(apps->findChild<QCheckBox *>(), nullptr);
}

// Each case empties the store, sets a section order and adds the same file twice. An order of
// "1,2" gets 64 appended, the unreadable "x" is replaced by "64", and "64,1" already has it, so it
// stays as it is. In every case the duplicate pick leaves one entry, and only the Files section is
// bumped.
TEST_F(PlacesTabs, AddingFilesTurnsTheFilesSectionOn)
{
    const QString a = MakeFile("a.txt");
    const struct
    {
        const char *storedOrder;
        const char *expected;
    } cases[] = {
        { "1,2", "1,2,64" },
        { "x", "64" },
        { "64,1", "64,1" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.storedOrder);
        FileStore::Save(std::make_shared<FileEntryList>());
        UserDefaults::Standard().SetString(QStringLiteral("Panel.SectionOrder"), QString::fromLatin1(c.storedOrder));
        Build();
        dialogs.ChosenPaths = QStringList { a, a };
        const Versions before = CurrentVersions();
        Click(Find<QAbstractButton>("files.add"));
        EXPECT_EQ(StoredOrder(), QString::fromLatin1(c.expected));
        EXPECT_TRUE(OnlyMoved(before, PanelSectionKind::Files));
        ASSERT_EQ(FileStore::Load()->size(), 1u);
    }
    const FileEntry &entry = *FileStore::Load()->front();
    EXPECT_EQ(entry.Name, "a.txt");
    EXPECT_EQ(entry.LastPath, a);
    // The entry carries a bookmark as well as the last path and the file's name.
    EXPECT_FALSE(entry.Bookmark.isEmpty());
    EXPECT_EQ(dialogs.PathChoices.last().Mode, DialogService::FileMode::ExistingFiles);
    EXPECT_EQ(dialogs.PathChoices.last().AcceptLabel, "Add");

    // Only listed files still save; cancel does nothing.
    Versions before = CurrentVersions();
    // The chooser still returns a file that is already listed; nothing is added, but the store is
    // saved and Files is bumped again.
    Click(Find<QAbstractButton>("files.add"));
    EXPECT_TRUE(OnlyMoved(before, PanelSectionKind::Files));
    dialogs.ChosenPaths = std::nullopt;
    before = CurrentVersions();
    Click(Find<QAbstractButton>("files.add"));
    EXPECT_TRUE(NoneMoved(before));
}

// Renaming goes through an alert whose accessory is a QLineEdit that the test fills from OnAlert
// before the fake returns the answer. Whitespace alone is rejected, the second button cancels, and
// a padded name is trimmed before it is stored.
TEST_F(PlacesTabs, RenamingAFileEntry)
{
    Pin("a.txt", "/srv/a.txt");
    Pin("b.txt", "/srv/b.txt", true);
    Build();
    auto *table = Find<QTableView>("files.table");
    EXPECT_EQ(Rows(table), Pairs({ { "a.txt", "/srv/a.txt" }, { "b.txt", "/srv/b.txt — missing" } }));

    // Without a selection, Rename does nothing and raises no alert.
    Click(Find<QAbstractButton>("files.rename"));
    EXPECT_TRUE(dialogs.Alerts.isEmpty());

    const struct
    {
        const char *typed;
        int answer;
        const char *name;
    } cases[] = {
        { "   ", DialogService::FirstButton, "a.txt" },
        { "New", DialogService::FirstButton + 1, "a.txt" },
        { "  New  ", DialogService::FirstButton, "New" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        table->selectRow(0);
        dialogs.Answer = c.answer;
        // OnAlert holds c by reference; that is sound because the alert runs inside the Click of
        // the same loop pass.
        dialogs.OnAlert = [&c](const DialogService::Alert &alert) {
            auto *field = qobject_cast<QLineEdit *>(alert.Accessory);
            ASSERT_NE(field, nullptr);
            field->setText(QString::fromLatin1(c.typed));
        };
        const Versions before = CurrentVersions();
        Click(Find<QAbstractButton>("files.rename"));
        EXPECT_EQ(FileStore::Load()->front()->Name, QString::fromLatin1(c.name));
        if (QLatin1String(c.name) == QLatin1String("New"))
            EXPECT_TRUE(OnlyMoved(before, PanelSectionKind::Files));
        else
            EXPECT_TRUE(NoneMoved(before));
    }
    const DialogService::Alert &alert = dialogs.Alerts.last();
    EXPECT_EQ(alert.Message, "Rename file entry");
    EXPECT_EQ(alert.InformativeText, "Display name shown in the panel:");
    EXPECT_EQ(alert.Buttons, QStringList({ "Rename", "Cancel" }));
}

// gone.txt is pinned without a file behind it, so the background check marks it missing while the
// tab is on screen.
TEST_F(PlacesTabs, TheFilesTableFollowsTheStoreWhileShown)
{
    const QString kept = MakeFile("kept.txt");
    Pin("kept.txt", kept);
    Pin("gone.txt", home.Home() + "/gone.txt");
    Pin("c.txt", MakeFile("c.txt"));
    Build();
    prefs->SelectTab(QStringLiteral("Files"));
    auto *table = Find<QTableView>("files.table");
    // Selects c.txt so that the test can see the selection dropped when the table reloads.
    table->selectRow(2);

    // The store's check marks the entry missing: the row says so at once and the selection is gone.
    FileStore::ValidateInBackground();
    // The check runs off the main thread, so the test polls until row 1 shows the suffix.
    ASSERT_TRUE(WaitUntil([&] { return Rows(table).value(1).second.endsWith(QStringLiteral(" — missing")); }));
    EXPECT_EQ(Rows(table)[1].second, home.Home() + "/gone.txt — missing");
    EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());
    // With the selection cleared, Remove finds no row and the store keeps all three entries.
    Click(Find<QAbstractButton>("files.remove"));
    EXPECT_EQ(FileStore::Load()->size(), 3u);

    // Added behind the tab without a save: the reloader shows it.
    Pin("late.txt", "/srv/late.txt");
    // Leaving the tab and coming back runs the Files reloader, which reads the store again and
    // picks up the pin that was never saved.
    prefs->SelectTab(QStringLiteral("General"));
    prefs->SelectTab(QStringLiteral("Files"));
    EXPECT_EQ(table->model()->rowCount(), 4);
    EXPECT_EQ(StoredFileNames().last(), "late.txt");
}

TEST_F(PlacesTabs, TheListTabsAloneReloadAndFolderEditsElsewhereShowOnReload)
{
    Build();
    QStringList labels;
    for (const auto &[label, reload] : prefs->TabReloaders)
        labels << label;
    // Only these five list tabs register reloaders, and the test checks their labels in this
    // order.
    EXPECT_EQ(labels, QStringList({ "Apps", "Files", "Folders", "Snippets", "Websites" }));

    // An application shows by its entry's Name=; one that cannot be read by its file name.
    const QString named = MakeFile(QStringLiteral("org.example.Files.desktop"));
    QFile entry(named);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Files\nExec=files\n");
    entry.close();
    // a.desktop does not exist, so it shows under its file name without the .desktop ending, while
    // the written entry shows its Name= value.
    Settings::SetListApps({ "/usr/share/applications/a.desktop", named });
    prefs->SelectTab(QStringLiteral("Apps"));
    EXPECT_EQ(Rows(Find<QTableView>("apps.table")),
              Pairs({ { "a", "/usr/share/applications/a.desktop" }, { "Files", named } }));
}
