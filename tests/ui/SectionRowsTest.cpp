/*
 * Exercises the rows PanelSections builds for the clipboard, snippet, website, folder, app, file
 * and timer sections: their titles, symbols, inline actions, context menus, and what activating or
 * choosing them does. SectionRowsTest runs in a temporary home with the real clipboard and history
 * service, recording fakes for accessibility, workspace and dialogs, and a Ctrl+V sender that only
 * counts. Results are read back from the clipboard text, the fakes' records, the stores and
 * settings, and PanelData's per-section version counters. TimerRowsTest instead drives
 * CountdownFixture's hand-moved clock.
 */
#include "UI/Panel/PanelSections.h"

#include "CountdownFixture.h"
#include "FakeAccessibility.h"
#include "FakeDesktop.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/ClipboardEntry.h"
#include "Services/ClipboardHistoryService.h"
#include "Services/FileStore.h"
#include "Services/PanelData.h"
#include "Services/PasteService.h"
#include "Services/Settings.h"
#include "Services/SnippetStore.h"
#include "Services/TimerSoundService.h"
#include "platform/Trash.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStyle>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Collects titles in order, so duplicates and ordering are part of every comparison.
QStringList Titles(const QList<PanelMenuEntry> &entries)
{
    QStringList titles;
    for (const PanelMenuEntry &entry : entries)
        titles << entry.Title;
    return titles;
}

QStringList Titles(const PanelItemList &items)
{
    QStringList titles;
    for (const auto &item : items)
        titles << item->Title;
    return titles;
}

// Runs only the first entry with that exact title; a missing title records a failure but lets the
// test go on.
void Choose(const PanelItem &item, const QString &title)
{
    for (const PanelMenuEntry &entry : item.ContextMenu) {
        if (entry.Title == title) {
            entry.Action();
            return;
        }
    }
    ADD_FAILURE() << "no menu entry " << title.toStdString();
}

// Builds a bare entry that is not in the history, for rows made directly with ClipboardItem.
std::shared_ptr<ClipboardEntry> Entry(const QString &text, const QString &kind = QStringLiteral("text"))
{
    auto entry = std::make_shared<ClipboardEntry>();
    entry->Kind = kind;
    entry->Text = text;
    return entry;
}

// resize gives the file its exact size without writing content. The ASSERTs return only from this
// helper, not from the calling test.
void WriteBytes(const QString &path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
}

// Rows of the clipboard and list sections with the real clipboard, a recording workspace and a recording Ctrl+V.
class SectionRowsTest : public TempHomeTest
{
protected:
    // Installed before any test body runs, so no real keystroke is sent, and each Ctrl+V the code
    // asks for only increments ctrlV.
    SectionRowsTest()
    {
        PasteService::SetKeystrokeSenderForTesting([this] { ++ctrlV; });
    }

    // Copies the text and lets the history record it; the newest entry.
    std::shared_ptr<ClipboardEntry> Record(const QString &text)
    {
        // The history is polled with Capture until the new text is its front entry, because the
        // clipboard change may not be seen at once.
        QGuiApplication::clipboard()->setText(text);
        ClipboardHistoryService &history = ClipboardHistoryService::Shared();
        EXPECT_TRUE(WaitUntil([&] {
            history.Capture();
            return !history.Entries().empty() && history.Entries().front()->Text == text;
        }));
        return history.Entries().front();
    }

    static QString ClipboardText() { return QGuiApplication::clipboard()->text(); }

    FakeAccessibility accessibility { true };
    FakeWorkspace workspace;
    FakeDialogs dialogs;
    // Ctrl+V is sent asynchronously, so tests wait for this count to reach a value and then check
    // that it did not go past it.
    int ctrlV = 0;
};

}

TEST_F(SectionRowsTest, PreviewIsOneShortenedLine)
{
    // 199 x's followed by this pair make 201 UTF-16 units, so the 200-unit cut would fall between
    // its two halves.
    const QString surrogatePair = QString::fromUtf8("\xF0\x9F\x98\x80");
    const struct
    {
        QString Text;
        QString Expected;
    } cases[] = {
        { "  a\r\nb  ", "a b" },
        { "\n\nx\n\n", "x" },
        { "a\rb", "ab" },
        { "a\tb", "a\tb" },
        { "a \nb", "a  b" },
        { QString(200, 'x'), QString(200, 'x') },
        { QString(250, 'y'), QString(200, 'y') + "…" },
        { QString(199, 'x') + surrogatePair, QString(199, 'x') + "…" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(PanelSections::Preview(c.Text), c.Expected) << c.Text.toStdString();
}

TEST_F(SectionRowsTest, TextRowsTakeTheirShapeFromTheContent)
{
    // The symbol names for JSON-looking and XML-looking text.
    const QString json = "curlybraces", xml = "chevron.left.forwardslash.chevron.right";
    const struct
    {
        QString Kind;
        QString Text;
        QString Symbol;
        QStringList Inline;
        QStringList Menu;
    } cases[] = {
        { "text",
          "https://x.org",
          "link",
          { "Open URL" },
          { "Paste", "Copy", "Open URL", "Save as Snippet…", "Save as Website…", "Delete Entry" } },
        { "text",
          "{bad",
          json,
          { "Format JSON and paste" },
          { "Paste", "Copy", "Paste Formatted JSON", "Save as Snippet…", "Delete Entry" } },
        { "text",
          "<a/>",
          xml,
          { "Format XML and paste" },
          { "Paste", "Copy", "Paste Formatted XML", "Save as Snippet…", "Delete Entry" } },
        { "text", "hello", "doc.plaintext", {}, { "Paste", "Copy", "Save as Snippet…", "Delete Entry" } },
        { "weird", "hello", "doc.plaintext", {}, { "Paste", "Copy", "Save as Snippet…", "Delete Entry" } },
        { "File", "hello", "doc.plaintext", {}, { "Paste", "Copy", "Save as Snippet…", "Delete Entry" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Kind.toStdString() + " " + c.Text.toStdString());
        const auto item = PanelSections::ClipboardItem(Entry(c.Text, c.Kind));
        EXPECT_EQ(item->Title, c.Text);
        EXPECT_EQ(item->Symbol, c.Symbol);
        QStringList inlineTitles;
        for (const PanelItemAction &action : item->InlineActions)
            inlineTitles << action.Title;
        EXPECT_EQ(inlineTitles, c.Inline);
        EXPECT_EQ(Titles(item->ContextMenu), c.Menu);
        // Copy and Delete Entry leave the panel open; the other menu entries close it.
        EXPECT_EQ(item->StayOpenTitles, (QSet<QString> { "Copy", "Delete Entry" }));
        EXPECT_FALSE(item->ToolTip.has_value());
        EXPECT_FALSE(item->StaysOpen);
    }
}

TEST_F(SectionRowsTest, TextRowActionsPasteCopyAndFormat)
{
    // The history lists newest first, so after the second recording the older text sits at index
    // 1.
    const auto older = Record("first text");
    Record("second text");

    // Copy: the text and the same object on top, and nothing typed.
    const auto olderRow = PanelSections::ClipboardItems().at(1);
    Choose(*olderRow, "Copy");
    EXPECT_EQ(ClipboardText(), "first text");
    // Copying an older row moves that same entry object to the top, rather than recording a new
    // entry.
    ASSERT_EQ(ClipboardHistoryService::Shared().Entries().front(), older);

    // Invalid JSON pastes nothing at all.
    const auto bad = PanelSections::ClipboardItem(Entry("{bad"));
    Choose(*bad, "Paste Formatted JSON");
    bad->InlineActions.first().Run();

    const auto good = PanelSections::ClipboardItem(Entry(R"({"a":[1,{}],"b":"x"})"));
    Choose(*good, "Paste Formatted JSON");
    // Formatting uses two-space indentation, keeps the key order, and writes an empty object as
    // {}.
    EXPECT_EQ(ClipboardText(), "{\n  \"a\": [\n    1,\n    {}\n  ],\n  \"b\": \"x\"\n}");
    // Ctrl+V comes in the order of the requests: one for the formatted JSON, none before it.
    ASSERT_TRUE(WaitUntil([&] { return ctrlV >= 1; }));
    EXPECT_EQ(ctrlV, 1);

    // Activating a text row puts its text on the clipboard and requests the second Ctrl+V.
    PanelSections::ClipboardItem(Entry("plain"))->OnActivate();
    EXPECT_EQ(ClipboardText(), "plain");
    ASSERT_TRUE(WaitUntil([&] { return ctrlV >= 2; }));
    EXPECT_EQ(ctrlV, 2);
}

TEST_F(SectionRowsTest, SaveHooksGetTheProposedNameAndTheTrimmedAddress)
{
    // 29 n's, a space and 10 z's: 40 characters in all, with the only word break at position 29.
    QString text = QString(29, 'n') + " " + QString(10, 'z');
    ASSERT_EQ(text.size(), 40);
    const auto row = PanelSections::ClipboardItem(Entry(text));
    // With no hook set, choosing the entry does nothing, and nothing fails.
    Choose(*row, "Save as Snippet…"); // unset hook: nothing

    QList<std::pair<QString, QString>> snippets, websites;
    PanelSections::SaveAsSnippet = [&](const QString &n, const QString &t) { snippets.append({ n, t }); };
    PanelSections::EditWebsite = [&](const QString &n, const QString &u) { websites.append({ n, u }); };
    Choose(*row, "Save as Snippet…");
    ASSERT_EQ(snippets.size(), 1);
    // The proposed name stops before the space and ends with an ellipsis, while the snippet text
    // stays whole.
    EXPECT_EQ(snippets[0].first, QString(29, 'n') + "…");
    EXPECT_EQ(snippets[0].second, text);

    Choose(*PanelSections::ClipboardItem(Entry("  https://x.org \n")), "Save as Website…");
    ASSERT_EQ(websites.size(), 1);
    // The website hook gets an empty name and the address with its outer spaces and newline
    // trimmed.
    EXPECT_EQ(websites[0], std::make_pair(QString(), QString("https://x.org")));
}

TEST_F(SectionRowsTest, FileRowsPasteAndRevealTheirPaths)
{
    auto entry = Entry("p1 p2", "file");
    entry->FilePaths = QStringList { "/p1", "/p2" };
    const auto row = PanelSections::ClipboardItem(entry);
    EXPECT_EQ(Titles(row->ContextMenu), (QStringList { "Paste Path(s)", "Show in File Manager", "Delete Entry" }));
    EXPECT_EQ(row->StayOpenTitles, QSet<QString> { "Delete Entry" });
    row->OnActivate();
    // Activation pastes the paths joined by newlines, and the reveal hands both paths to the
    // workspace in one call.
    EXPECT_EQ(ClipboardText(), "/p1\n/p2");
    Choose(*row, "Show in File Manager");
    EXPECT_EQ(workspace.Revealed, (QList<QStringList> { { "/p1", "/p2" } }));

    // A file entry with no paths empties the clipboard and still requests Ctrl+V; the count
    // reaching 2 covers this row and the row above.
    const auto none = PanelSections::ClipboardItem(Entry("", "file"));
    QGuiApplication::clipboard()->setText("before");
    none->OnActivate();
    EXPECT_EQ(ClipboardText(), "");
    ASSERT_TRUE(WaitUntil([&] { return ctrlV == 2; }));

    // A folder path gets no icon, even though the workspace offers a file icon; it takes the "doc"
    // symbol and no preview.
    auto folder = Entry("home", "file");
    folder->FilePaths = QStringList { home.Home() };
    workspace.FileIcon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    const auto folderRow = PanelSections::ClipboardItem(folder);
    EXPECT_TRUE(folderRow->Icon.isNull());
    EXPECT_EQ(folderRow->Symbol, "doc");
    EXPECT_FALSE(folderRow->PreviewImagePath.has_value());
}

// Only the first path is considered. It must be an existing regular file with a picture extension,
// matched in any letter case, and of at most 20'971'520 bytes (20 × 1024 × 1024); one byte more is
// refused.
TEST_F(SectionRowsTest, OnlyASmallPictureFileFirstIsPreviewed)
{
    const QString dir = home.Home();
    WriteBytes(dir + "/limit.png", 20'971'520);
    WriteBytes(dir + "/over.png", 20'971'521);
    WriteBytes(dir + "/X.JPG", 10);
    WriteBytes(dir + "/a.txt", 10);
    // Directories named like pictures must not be previewed, and neither may a file inside one.
    ASSERT_TRUE(QDir(dir).mkpath("d.png"));
    ASSERT_TRUE(QDir(dir).mkpath("dir.png"));
    WriteBytes(dir + "/dir.png/file", 10);
    const struct
    {
        QStringList Paths;
        bool Previewed;
    } cases[] = {
        { { dir + "/limit.png" }, true },
        { { dir + "/over.png" }, false },
        { { dir + "/X.JPG" }, true },
        { { dir + "/a.txt" }, false },
        { { dir + "/d.png" }, false },
        { { dir + "/missing.png" }, false },
        { { dir + "/a.txt", dir + "/limit.png" }, false },
        { { dir + "/dir.png/file" }, false },
        { {}, false },
    };
    for (const auto &c : cases) {
        const auto result = PanelSections::ImagePreviewPathFor(c.Paths);
        EXPECT_EQ(result.has_value(), c.Previewed) << c.Paths.join(",").toStdString();
        if (c.Previewed) {
            EXPECT_EQ(*result, c.Paths.first());
        }
    }
}

TEST_F(SectionRowsTest, PictureRowsAndTheEmptyHistory)
{
    // An empty history yields one placeholder row rather than no rows.
    const auto empty = PanelSections::ClipboardItems();
    ASSERT_EQ(empty.size(), 1);
    EXPECT_TRUE(empty.first()->IsPlaceholder);
    EXPECT_EQ(empty.first()->Title, "Clipboard history is empty");

    const auto recorded = Record("keep");
    auto picture = Entry("Image", "image");
    picture->ImagePath = home.Home() + "/gone.png";
    picture->CopiedAt = *DateTimeValue::ParseIso8601(u"2024-03-01T09:05:30");
    const auto row = PanelSections::ClipboardItem(picture);
    // An image row's title is its text followed by the copy time as hours and minutes.
    EXPECT_EQ(row->Title, "Image · 09:05");
    EXPECT_EQ(row->Symbol, "photo");
    EXPECT_EQ(Titles(row->ContextMenu), (QStringList { "Paste Image", "Copy Image", "Delete Entry" }));

    // A missing picture file: "Paste Image" types nothing, "Copy Image" puts nothing on the clipboard.
    Choose(*row, "Copy Image");
    EXPECT_EQ(ClipboardText(), "keep");
    Choose(*row, "Paste Image");
    // A later paste's Ctrl+V would follow any the picture had asked for.
    PanelSections::ClipboardItems().front()->OnActivate();
    ASSERT_TRUE(WaitUntil([&] { return ctrlV >= 1; }));
    EXPECT_EQ(ctrlV, 1);
    // Pasting from the history leaves the same entry object at the front.
    EXPECT_EQ(ClipboardHistoryService::Shared().Entries().front(), recorded);
}

TEST_F(SectionRowsTest, EmptyListsShowTheirMessage)
{
    // Settings are emptied and the temporary home has no snippets or files, so each builder below
    // has nothing to list.
    Settings::SetShowTrashInFolders(false);
    Settings::SetListFolders({});
    Settings::SetListUrls({});
    Settings::SetListApps({});
    const struct
    {
        PanelItemList (*Build)();
        QString Message;
    } cases[] = {
        { &PanelSections::SnippetItems, "No snippets yet — add them in Preferences" },
        { &PanelSections::UrlItems, "No websites yet — add them in Preferences" },
        { &PanelSections::FolderItems, "No folders yet — add them in Preferences" },
        { &PanelSections::AppItems, "No apps yet — add them in Preferences" },
        { &PanelSections::FileItems, "No files yet — add them in Preferences" },
    };
    for (const auto &c : cases) {
        const PanelItemList items = c.Build();
        ASSERT_EQ(items.size(), 1);
        EXPECT_TRUE(items.first()->IsPlaceholder);
        EXPECT_EQ(items.first()->Title, c.Message);
    }
}

TEST_F(SectionRowsTest, TrashRowShowsWhenWantedAndPresent)
{
    Settings::SetListFolders({});
    Settings::SetShowTrashInFolders(true);
    // Even with the setting on, the Trash row appears only once Trash::Folder() exists on disk.
    EXPECT_TRUE(PanelSections::FolderItems().first()->IsPlaceholder) << "no trash folder yet";
    ASSERT_TRUE(QDir().mkpath(Trash::Folder()));
    const PanelItemList items = PanelSections::FolderItems();
    ASSERT_EQ(Titles(items), QStringList { "Trash" });
    EXPECT_FALSE(items.first()->IsPlaceholder);
    EXPECT_TRUE(items.first()->ContextMenu.isEmpty());

    // Whatever file browser the user chose, the trash opens through the desktop.
    Settings::SetOpenFoldersInDunmarrow(true);
    items.first()->OnActivate();
    EXPECT_EQ(workspace.Opened, QList<QUrl> { QUrl("trash:///") });

    Settings::SetShowTrashInFolders(false);
    EXPECT_TRUE(PanelSections::FolderItems().first()->IsPlaceholder);
}

TEST_F(SectionRowsTest, FolderTitles)
{
    Settings::SetShowTrashInFolders(false);
    const QString homePath = home.Home();
    Settings::SetListFolders({ homePath, homePath + "/", "/", "/tmp/a", "rel" });
    // The exact home path becomes "Home", "/tmp/a" shows its last component, and the home path
    // with a trailing slash, "/" and "rel" keep their full text.
    EXPECT_EQ(Titles(PanelSections::FolderItems()), (QStringList { "Home", homePath + "/", "/", "a", "rel" }));
}

TEST_F(SectionRowsTest, MissingFolderPromptRemovesOnlyTheFirstEqualPath)
{
    Settings::SetShowTrashInFolders(false);
    const QString gone = home.Home() + "/gone";
    Settings::SetListFolders({ gone, "/b", gone });

    // The second button, Keep, leaves the list and the folder section's version unchanged.
    dialogs.Answer = DialogService::FirstButton + 1; // Keep
    int before = PanelData::VersionOf(PanelSectionKind::Folders);
    // The first row is the missing folder, so activating it raises the alert instead of opening
    // anything.
    PanelSections::FolderItems().first()->OnActivate();
    ASSERT_EQ(dialogs.Alerts.size(), 1);
    EXPECT_EQ(dialogs.Alerts[0].Message, "Folder is missing");
    EXPECT_EQ(dialogs.Alerts[0].InformativeText,
              "“gone” can’t be found. It may have been deleted or does not exist on this computer.");
    EXPECT_EQ(dialogs.Alerts[0].Path, gone);
    EXPECT_EQ(dialogs.Alerts[0].Buttons, (QStringList { "Remove Shortcut", "Keep" }));
    EXPECT_EQ(Settings::ListFolders(), (QStringList { gone, "/b", gone }));
    EXPECT_EQ(PanelData::VersionOf(PanelSectionKind::Folders), before);

    // Remove Shortcut drops only the first equal path, bumps the folder version, and leaves the
    // snippet version untouched.
    dialogs.Answer = DialogService::FirstButton;
    const int snippetsBefore = PanelData::VersionOf(PanelSectionKind::Snippets);
    PanelSections::FolderItems().first()->OnActivate();
    EXPECT_EQ(Settings::ListFolders(), (QStringList { "/b", gone }));
    EXPECT_GT(PanelData::VersionOf(PanelSectionKind::Folders), before);
    EXPECT_EQ(PanelData::VersionOf(PanelSectionKind::Snippets), snippetsBefore);
}

TEST_F(SectionRowsTest, DeletesRemoveThisVeryObject)
{
    auto snippets = SnippetStore::Load();
    // Two snippets that are equal in value, so only identity can tell which one a row deletes.
    snippets->push_back(std::make_shared<Snippet>(Snippet { "same", "text" }));
    snippets->push_back(std::make_shared<Snippet>(Snippet { "same", "text" }));
    SnippetStore::Save(snippets);
    const auto first = snippets->at(0);
    const int before = PanelData::VersionOf(PanelSectionKind::Snippets);
    const PanelItemList rows = PanelSections::SnippetItems();
    EXPECT_EQ(rows[1]->ToolTip, "text");
    EXPECT_EQ(Titles(rows[1]->ContextMenu), (QStringList { "Paste", "Copy", "Delete" }));
    Choose(*rows[1], "Delete");
    ASSERT_EQ(SnippetStore::Load()->size(), 1u);
    // The surviving snippet is the very first object, which shows that row 1 deleted its own
    // object.
    EXPECT_EQ(SnippetStore::Load()->front(), first);
    EXPECT_GT(PanelData::VersionOf(PanelSectionKind::Snippets), before);
    // Reloading from disk after the reset proves the deletion was saved to the file.
    SnippetStore::ResetForTesting();
    EXPECT_EQ(SnippetStore::Load()->size(), 1u) << "the file was rewritten";

    auto files = FileStore::Load();
    // The same identity rule holds for file rows and their Delete Shortcut entry.
    files->push_back(std::make_shared<FileEntry>(FileEntry { "f", "/x/f", "", false }));
    files->push_back(std::make_shared<FileEntry>(FileEntry { "f", "/x/f", "", false }));
    FileStore::Save(files);
    const auto firstFile = files->at(0);
    Choose(*PanelSections::FileItems()[1], "Delete Shortcut");
    ASSERT_EQ(FileStore::Load()->size(), 1u);
    EXPECT_EQ(FileStore::Load()->front(), firstFile);
}

TEST_F(SectionRowsTest, WebsiteRows)
{
    Settings::SetListUrls(
        { { "A", "https://a.example" }, { "Bad", "http://exa mple.com" }, { "A", "https://a.example" } });
    PanelItemList rows = PanelSections::UrlItems();
    EXPECT_EQ(Titles(rows[0]->ContextMenu), (QStringList { "Copy URL", "Edit Shortcut…", "Delete Shortcut" }));
    // An address that is not a valid URL opens nothing.
    rows[1]->OnActivate();
    EXPECT_TRUE(workspace.Opened.isEmpty());
    rows[0]->OnActivate();
    EXPECT_EQ(workspace.Opened, QList<QUrl> { QUrl("https://a.example") });

    const int apps = PanelData::VersionOf(PanelSectionKind::Apps);
    Choose(*rows[2], "Delete Shortcut");
    // Deleting row 2 removes the last of the equal websites, not the first.
    EXPECT_EQ(Settings::ListUrls(),
              (QList<Settings::Website> { { "Bad", "http://exa mple.com" }, { "A", "https://a.example" } }));
    // The website change is checked against the Apps version counter.
    EXPECT_GT(PanelData::VersionOf(PanelSectionKind::Apps), apps);
}

TEST_F(SectionRowsTest, MissingPinnedFileRow)
{
    auto files = FileStore::Load();
    files->push_back(std::make_shared<FileEntry>(FileEntry { "gone", "/path/gone.txt", "", true }));
    FileStore::Save(files);
    const auto row = PanelSections::FileItems().first();
    // A row whose path does not exist is dimmed, shows a question mark, names the path in its
    // tooltip, and offers only deletion.
    EXPECT_TRUE(row->Dimmed);
    EXPECT_EQ(row->Symbol, "questionmark.circle");
    EXPECT_EQ(row->ToolTip, "Missing — /path/gone.txt");
    EXPECT_EQ(Titles(row->ContextMenu), QStringList { "Delete Shortcut" });
}

TEST_F(SectionRowsTest, AppsLaunchTheirEntryWithoutAShell)
{
    const QString dir = home.Home();
    const QString record = dir + "/args.txt";
    const QString recorder = dir + "/recorder.sh";
    {
        QFile script(recorder);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes each argument on its own line to a temporary file, then moves it into
        // place, so the record appears complete once it exists.
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.out.tmp\"\nmv \"$0.out.tmp\" \""
                     + record.toUtf8() + "\"\n");
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    const QString entry = dir + "/rec.desktop";
    {
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // %U expands to nothing because no URLs are passed. "\\\\" in this literal puts two
        // backslashes in the file; reading the entry leaves \$ and \`, and quoting turns those
        // into plain $ and `, which reach the program unexpanded.
        file.write("[Desktop Entry]\nType=Application\nName=Recorder App\nExec=" + recorder.toUtf8()
                   + " %U \"a b\" \"x;y\" \"\\\\$(touch z)\" \"q\\\\`w\"\n");
    }
    const QString noExec = dir + "/noexec.desktop";
    {
        QFile file(noExec);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Nothing\n");
    }
    const QString missing = dir + "/Missing Tool.desktop";
    Settings::SetListApps({ entry, noExec, missing });
    const PanelItemList rows = PanelSections::AppItems();
    EXPECT_EQ(Titles(rows).first(), "Recorder App");

    rows[0]->OnActivate();
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(record); }));
    QFile out(record);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // Each quoted argument arrives as one literal value, with no splitting at ; or command
    // substitution.
    EXPECT_EQ(QString::fromUtf8(out.readAll()), "a b\nx;y\n$(touch z)\nq`w\n");

    // An entry with no Exec starts nothing and raises no alert.
    rows[1]->OnActivate();
    EXPECT_TRUE(dialogs.Alerts.isEmpty());
    EXPECT_TRUE(workspace.Started.isEmpty());

    dialogs.Answer = DialogService::FirstButton + 1;
    // A missing entry raises the alert, naming the app by its file name without the extension.
    rows[2]->OnActivate();
    ASSERT_EQ(dialogs.Alerts.size(), 1);
    EXPECT_EQ(dialogs.Alerts[0].Message, "App is missing");
    EXPECT_TRUE(dialogs.Alerts[0].InformativeText.startsWith("“Missing Tool” can’t be found."));
}

// Timer rows with the countdown's hand-moved clock.
class TimerRowsTest : public CountdownFixture
{
};

TEST_F(TimerRowsTest, PresetLabels)
{
    // Up to 59 minutes reads "N minute(s)", with the singular only for 1; whole hours read "N h",
    // and the rest read "N h M min".
    const std::pair<int, QString> cases[] = {
        { 0, "0 minutes" },   { 1, "1 minute" },   { 2, "2 minutes" },   { 59, "59 minutes" },
        { 60, "1 h" },        { 61, "1 h 1 min" }, { 90, "1 h 30 min" }, { 120, "2 h" },
        { 125, "2 h 5 min" }, { 1440, "24 h" },    { 6000, "100 h" },
    };
    for (const auto &[minutes, label] : cases)
        EXPECT_EQ(PanelSections::TimerPresetLabel(minutes), label) << minutes;
}

TEST_F(TimerRowsTest, RowsFollowTheState)
{
    // A duplicate preset gives its own row.
    Settings::SetTimerPresets({ 5, 10, 5 });
    PanelItemList rows = PanelSections::TimerItems();
    EXPECT_EQ(Titles(rows), (QStringList { "5 minutes", "10 minutes", "5 minutes" }));
    for (const auto &row : rows) {
        EXPECT_EQ(row->Symbol, "timer");
        EXPECT_FALSE(row->StaysOpen);
        EXPECT_TRUE(row->ContextMenu.isEmpty());
    }

    rows[0]->OnActivate();
    EXPECT_EQ(timer.State(), CountdownTimerService::Running);
    EXPECT_EQ(timer.Remaining(), std::chrono::minutes(5));
    // One second into a 5-minute run, the first row shows 4:59 remaining and pauses; the Reset row
    // stays open.
    TickAfter(1s);
    rows = PanelSections::TimerItems();
    EXPECT_EQ(Titles(rows), (QStringList { "4:59 remaining — pause", "Reset" }));
    EXPECT_EQ(rows[0]->Symbol, "pause.circle");
    EXPECT_FALSE(rows[0]->StaysOpen);
    EXPECT_EQ(rows[1]->Symbol, "arrow.counterclockwise");
    EXPECT_TRUE(rows[1]->StaysOpen);

    // 3909 seconds is 1 h 5 min 9 s, so after pausing the first row reads "Resume (1:05:09 left)".
    timer.Start(std::chrono::seconds(3909));
    rows = PanelSections::TimerItems();
    // Activating the first row while the timer runs pauses it.
    rows[0]->OnActivate();
    rows = PanelSections::TimerItems();
    EXPECT_EQ(Titles(rows), (QStringList { "Resume (1:05:09 left)", "Reset" }));
    EXPECT_EQ(rows[0]->Symbol, "play.circle");
    rows[1]->OnActivate();
    EXPECT_EQ(timer.State(), CountdownTimerService::Idle);

    // 3'000'000 minutes must become 180'000'000 seconds without overflowing.
    Settings::SetTimerPresets({ 3'000'000 });
    PanelSections::TimerItems().first()->OnActivate();
    EXPECT_EQ(timer.Remaining(), std::chrono::seconds(180'000'000));
}

TEST_F(TimerRowsTest, StopSoundComesFirstWhileTheSoundPlays)
{
    Settings::SetTimerPresets({ 5 });
    Settings::SetTimerSoundPath(WriteSoundFile());
    Settings::SetTimerSoundSeconds(30);
    RunOneSecondCountdown();
    ASSERT_TRUE(TimerSoundService::IsPlaying());
    PanelItemList rows = PanelSections::TimerItems();
    // While the sound plays, a Stop sound row comes before the presets and the running-timer rows
    // are gone.
    EXPECT_EQ(Titles(rows), (QStringList { "Stop sound", "5 minutes" }));
    EXPECT_EQ(rows[0]->Symbol, "speaker.slash");
    EXPECT_TRUE(rows[0]->StaysOpen);

    // Stopping the sound keeps the panel open, since this row stays open.
    rows[0]->OnActivate();
    EXPECT_FALSE(TimerSoundService::IsPlaying());
}
