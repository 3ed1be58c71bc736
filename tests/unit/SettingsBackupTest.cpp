/*
 * Tests SettingsBackup, which exports preference families and the snippet and pinned-file lists to
 * a property-list file and imports them back. The tests cover which keys and files go into a
 * backup, which files Import accepts, how an import merges and writes, and what holds after an
 * import fails part-way. The fixture supplies the paths of the list files, the preferences file
 * and the backup, plus raw read and write helpers. ExportedRoot and WriteBackup move a backup's
 * root dict between memory and disk. The last tests cover Relaunch, which either posts one quit
 * or, when the shell cannot start, keeps the program and its stores working.
 */
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/AppQuit.h"
#include "Services/FileStore.h"
#include "Services/PanelData.h"
#include "Services/Settings.h"
#include "Services/SettingsBackup.h"
#include "Services/SnippetStore.h"
#include "platform/MainThread.h"
#include "platform/PlistValue.h"
#include "platform/Relauncher.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <set>

namespace {

// The exact bytes of a one-item list; tests compare file contents against them byte for byte.
const char SnippetsText[] = "[\n  {\n    \"Name\": \"Greeting\",\n    \"Text\": \"Hello\"\n  }\n]";
const char FilesText[] = "[\n  {\n    \"Name\": \"a\",\n    \"LastPath\": \"/a\",\n    \"Bookmark\": \"\"\n  }\n]";

class SettingsBackupTest : public TempHomeTest
{
public:
    // List files live in the data folder, while preferences are at the path UserDefaults reports.
    QString Storage() const { return home.Data() + QStringLiteral("/Tavrenk"); }
    QString SnippetsFile() const { return Storage() + QStringLiteral("/snippets.json"); }
    QString FilesFile() const { return Storage() + QStringLiteral("/files.json"); }
    QString PreferencesFile() const { return UserDefaults::Standard().FilePath(); }
    QString Backup() const { return home.Root() + QStringLiteral("/backup.plist"); }

    static void Write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray Read(const QString &path)
    {
        QFile file(path);
        // A missing file reads as "<missing>", so a failed comparison shows a readable value and
        // never matches an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Exports and parses the result back. An export error or a root that is not a dict is recorded
    // as a test failure, and an empty dict is returned so the test can go on.
    PlistValue::Dict ExportedRoot()
    {
        EXPECT_EQ(SettingsBackup::Export(Backup()), std::nullopt);
        const auto root = PlistValue::Parse(Read(Backup()));
        EXPECT_TRUE(root && root->type() == PlistValue::Type::Dict);
        return root ? root->dictValue() : PlistValue::Dict {};
    }
    void WriteBackup(const PlistValue::Dict &root) { Write(Backup(), PlistValue::FromDict(root).ToXml()); }
    // Holds the version entry that written backups start from; tests add the other keys to it.
    static PlistValue::Dict Minimal() { return { { QStringLiteral("version"), PlistValue::FromInteger(1) } }; }
};

std::set<QString> KeysOf(const PlistValue::Dict &dict)
{
    std::set<QString> keys;
    for (const auto &[key, value] : dict)
        keys.insert(key);
    return keys;
}

TEST_F(SettingsBackupTest, ExportOfAFreshStoreHoldsOnlyVersionAndSettings)
{
    const PlistValue::Dict root = ExportedRoot();
    // With nothing stored, the export still holds an empty settings dict, and it has no snippets
    // or files keys because those files do not exist.
    EXPECT_EQ(KeysOf(root), (std::set<QString> { QStringLiteral("version"), QStringLiteral("settings") }));
    EXPECT_TRUE(root.at(QStringLiteral("settings")).dictValue().empty());
    // Checks the raw XML so that the version is known to be written as an integer, not just parsed
    // as one.
    EXPECT_TRUE(Read(Backup()).contains("<key>version</key>\n\t<integer>1</integer>")) << Read(Backup()).toStdString();
    EXPECT_EQ(QString::fromLatin1(SettingsBackup::ProposedFileName), QStringLiteral("Tavrenk Settings.plist"));
}

TEST_F(SettingsBackupTest, ExportKeepsStoredTypesAndOnlyOurFamilies)
{
    Settings::SetPanelFontSize(14);
    Settings::SetRailHidden(true);
    Settings::SetTimerSoundSeconds(-1);
    Settings::SetThemeName(QStringLiteral("Ocean"));
    UserDefaults::Standard().SetString(QStringLiteral("Other.Key"), QStringLiteral("x"));
    UserDefaults::Standard().SetInteger(QStringLiteral("Panel.Unknown"), 3);
    UserDefaults::Standard().Synchronize();
    // The snippets file starts with a UTF-8 byte order mark, yet the exported text equals
    // SnippetsText, so the mark is dropped.
    Write(SnippetsFile(), QByteArray("\xEF\xBB\xBF") + SnippetsText);
    Write(FilesFile(), FilesText);

    const PlistValue::Dict root = ExportedRoot();
    const QString xml = QString::fromUtf8(Read(Backup()));
    // The types are taken from storage: the font size set as 14 is stored as a real, and -1 stays
    // an integer.
    EXPECT_TRUE(xml.contains(QRegularExpression(QStringLiteral("<key>Panel.FontSize</key>\\s*<real>14"))));
    EXPECT_TRUE(xml.contains(QRegularExpression(QStringLiteral("<key>Panel.RailHidden</key>\\s*<true/>"))));
    EXPECT_TRUE(
        xml.contains(QRegularExpression(QStringLiteral("<key>Timer.SoundSeconds</key>\\s*<integer>-1</integer>"))));
    const PlistValue::Dict &settings = root.at(QStringLiteral("settings")).dictValue();
    EXPECT_EQ(settings.at(QStringLiteral("Panel.ThemeName")), PlistValue::FromString(QStringLiteral("Ocean")));
    // The family decides: an unknown Panel key is exported, while Other.Key is left out.
    EXPECT_EQ(settings.at(QStringLiteral("Panel.Unknown")), PlistValue::FromInteger(3));
    EXPECT_EQ(settings.count(QStringLiteral("Other.Key")), 0u);
    EXPECT_EQ(root.at(QStringLiteral("snippets")), PlistValue::FromString(QString::fromUtf8(SnippetsText)));
    EXPECT_EQ(root.at(QStringLiteral("files")), PlistValue::FromString(QString::fromUtf8(FilesText)));
}

TEST_F(SettingsBackupTest, ExportSkipsAFolderInPlaceOfAListFile)
{
    // A folder at the snippets path is skipped instead of failing the export.
    ASSERT_TRUE(QDir().mkpath(SnippetsFile()));
    EXPECT_EQ(ExportedRoot().count(QStringLiteral("snippets")), 0u);
}

// Converts XML to a binary property list with libplist, so that Import can be tried on the binary
// form.
QByteArray BinaryPlist(const char *xml)
{
    plist_t node = nullptr;
    plist_from_xml(xml, static_cast<uint32_t>(strlen(xml)), &node);
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &bytes, &length);
    const QByteArray result(bytes, static_cast<qsizetype>(length));
    plist_to_bin_free(bytes);
    plist_free(node);
    return result;
}

struct ImportCase
{
    const char *label;
    QByteArray file;
    std::optional<QString> result;
};

TEST_F(SettingsBackupTest, ImportAcceptsOnlyOurBackups)
{
    const QString notOurs = QStringLiteral("This file is not a Tavrenk settings backup.");
    const auto xml = [](const char *body) {
        return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">") + body + "</plist>";
    };
    // A result of nullopt means the import succeeded. An integer version of any value passes, and
    // so do true and 1.5, in XML or binary form. A string version, no version, an array root, an
    // empty file, JSON, the old text form and nesting 50,000 deep all give the same not-ours
    // message.
    const ImportCase cases[] = {
        { "version 7", xml("<dict><key>version</key><integer>7</integer></dict>"), std::nullopt },
        { "version true", xml("<dict><key>version</key><true/></dict>"), std::nullopt },
        { "version 1.5", xml("<dict><key>version</key><real>1.5</real></dict>"), std::nullopt },
        { "binary", BinaryPlist("<plist version=\"1.0\"><dict><key>version</key><integer>1</integer></dict></plist>"),
          std::nullopt },
        { "version as text", xml("<dict><key>version</key><string>1</string></dict>"), notOurs },
        { "no version", xml("<dict><key>settings</key><dict/></dict>"), notOurs },
        { "array root", xml("<array><integer>1</integer></array>"), notOurs },
        { "empty file", QByteArray(), notOurs },
        { "JSON", "{\"version\": 1, \"settings\": {}}", notOurs },
        { "old text form", "{ version = 1; settings = { }; }", notOurs },
        { "nested 50,000 deep",
          xml("<dict><key>version</key><integer>1</integer><key>settings</key><dict><key>Panel.X</key>"
              + QByteArray("<array>").repeated(50'000) + QByteArray("</array>").repeated(50'000) + "</dict></dict>"),
          notOurs },
    };
    for (const ImportCase &c : cases) {
        Write(Backup(), c.file);
        EXPECT_EQ(SettingsBackup::Import(Backup()), c.result) << c.label;
    }
    // A file that cannot be read gets its own message, not the not-ours one.
    EXPECT_EQ(SettingsBackup::Import(home.Root() + QStringLiteral("/no-such.plist")),
              QStringLiteral("The file could not be read."));
}

TEST_F(SettingsBackupTest, ImportMergesOnlyOurFamilies)
{
    Settings::SetThemeName(QStringLiteral("Ocean"));
    Write(SnippetsFile(), SnippetsText);
    PlistValue::Dict root = Minimal();
    // The font size comes as the string "14" and is stored as given, yet Settings still reads it
    // as 14. Other.X lies outside the families and is dropped.
    root[QStringLiteral("settings")] = PlistValue::FromDict({
        { QStringLiteral("Panel.FontSize"), PlistValue::FromString(QStringLiteral("14")) },
        { QStringLiteral("Other.X"), PlistValue::FromInteger(1) },
    });
    // A files entry that is not a string is ignored, so no pinned-files file is created.
    root[QStringLiteral("files")] = PlistValue::FromInteger(5);
    WriteBackup(root);

    ASSERT_EQ(SettingsBackup::Import(Backup()), std::nullopt);
    // The merge is by key: a key absent from the backup keeps its stored value.
    EXPECT_EQ(Settings::ThemeName(), QStringLiteral("Ocean"));
    EXPECT_EQ(UserDefaults::Standard().ObjectForKey(QStringLiteral("Panel.FontSize")),
              PlistValue::FromString(QStringLiteral("14")));
    EXPECT_EQ(Settings::PanelFontSize(), 14.0f);
    EXPECT_FALSE(UserDefaults::Standard().ObjectForKey(QStringLiteral("Other.X")).has_value());
    // On disk too: the merge was synchronized.
    const auto stored = PlistValue::Parse(Read(PreferencesFile()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->dictValue().count(QStringLiteral("Panel.FontSize")), 1u);
    // "snippets" absent and "files" a number: both files stay as they were.
    EXPECT_EQ(Read(SnippetsFile()), QByteArray(SnippetsText));
    EXPECT_FALSE(QFile::exists(FilesFile()));
}

TEST_F(SettingsBackupTest, ImportReplacesListFilesWithTheirText)
{
    Write(SnippetsFile(), "[]");
    PlistValue::Dict root = Minimal();
    root[QStringLiteral("snippets")]
        = PlistValue::FromString(QStringLiteral("\uFEFF") + QString::fromUtf8(SnippetsText));
    root[QStringLiteral("files")] = PlistValue::FromString(QStringLiteral("null"));
    WriteBackup(root);
    ASSERT_EQ(SettingsBackup::Import(Backup()), std::nullopt);
    EXPECT_EQ(Read(SnippetsFile()), QByteArray(SnippetsText));
    EXPECT_EQ(Read(FilesFile()), QByteArray("null"));
}

TEST_F(SettingsBackupTest, AGarbledBackupChangesNothing)
{
    Settings::SetThemeName(QStringLiteral("Ocean"));
    Write(SnippetsFile(), SnippetsText);
    Write(FilesFile(), FilesText);
    const QByteArray preferences = Read(PreferencesFile());

    struct Garbled
    {
        const char *key;
        QString error;
    };
    const Garbled cases[] = {
        { "snippets", QStringLiteral("The snippets in this backup could not be read.") },
        { "files", QStringLiteral("The pinned files in this backup could not be read.") },
    };
    // Each run makes one list hold a Name that is a number, while the settings and the other list
    // are valid. The import is refused as a whole: the preferences bytes, both list files and the
    // theme in memory all stay as they were.
    for (const Garbled &c : cases) {
        PlistValue::Dict root = Minimal();
        root[QStringLiteral("settings")] = PlistValue::FromDict(
            { { QStringLiteral("Panel.ThemeName"), PlistValue::FromString(QStringLiteral("Forest")) } });
        root[QStringLiteral("snippets")] = PlistValue::FromString(QStringLiteral("[]"));
        root[QStringLiteral("files")] = PlistValue::FromString(QStringLiteral("[]"));
        root[QString::fromLatin1(c.key)] = PlistValue::FromString(QStringLiteral("[{\"Name\": 5}]"));
        WriteBackup(root);
        EXPECT_EQ(SettingsBackup::Import(Backup()), c.error);
        EXPECT_EQ(Read(PreferencesFile()), preferences);
        EXPECT_EQ(Read(SnippetsFile()), QByteArray(SnippetsText));
        EXPECT_EQ(Read(FilesFile()), QByteArray(FilesText));
        EXPECT_EQ(Settings::ThemeName(), QStringLiteral("Ocean"));
    }
}

TEST_F(SettingsBackupTest, AFailedSynchronizeIsAnError)
{
    WriteBackup(Minimal());
    PlistValue::Dict root = Minimal();
    root[QStringLiteral("settings")] = PlistValue::FromDict(
        { { QStringLiteral("Panel.ThemeName"), PlistValue::FromString(QStringLiteral("Forest")) } });
    WriteBackup(root);
    // A file where the preferences folder should be.
    Write(home.Config() + QStringLiteral("/Tavrenk"), "in the way");
    const auto result = SettingsBackup::Import(Backup());
    ASSERT_TRUE(result.has_value());
    // The error must carry text, not just be present.
    EXPECT_FALSE(result->isEmpty());
}

// An import of snippets, pinned files and a preference that `breakIt` makes fail part-way: nothing stays held,
// the error says which lists were imported, and the stores show and save what their files now hold.
void ExpectAFailedImportToHoldNothing(SettingsBackupTest &test, const std::function<void()> &breakIt,
                                      const QString &said)
{
    Settings::SetThemeName(QStringLiteral("Ocean"));
    ASSERT_TRUE(UserDefaults::Standard().Synchronize());
    // Loading and then saving puts a list in the store's memory, so the test can see whether that
    // list survives the failed import.
    auto old = SnippetStore::Load();
    old->push_back(std::make_shared<Snippet>(Snippet { QStringLiteral("old"), QString() }));
    SnippetStore::Save(old);
    PlistValue::Dict root = {
        { QStringLiteral("version"), PlistValue::FromInteger(1) },
        { QStringLiteral("settings"),
          PlistValue::FromDict(
              { { QStringLiteral("Panel.ThemeName"), PlistValue::FromString(QStringLiteral("Forest")) } }) },
        { QStringLiteral("snippets"), PlistValue::FromString(QString::fromUtf8(SnippetsText)) },
        { QStringLiteral("files"), PlistValue::FromString(QString::fromUtf8(FilesText)) },
    };
    test.WriteBackup(root);
    breakIt();

    // Read before the import, so the later inequality shows that the import announced the list it
    // wrote.
    const int before = PanelData::VersionOf(PanelSectionKind::Snippets);
    const auto error = SettingsBackup::Import(test.Backup());
    ASSERT_TRUE(error.has_value());
    // The message ends with a blank line and then the sentence naming the lists that were
    // imported.
    EXPECT_TRUE(error->endsWith(QStringLiteral("\n\n") + said)) << error->toStdString();
    EXPECT_EQ(test.Read(test.SnippetsFile()), QByteArray(SnippetsText));
    // The merge did not stay behind in memory for a later save to finish.
    EXPECT_EQ(Settings::ThemeName(), QStringLiteral("Ocean"));
    // The stores show what their files now hold, and the user's next edits reach the disk.
    EXPECT_NE(PanelData::VersionOf(PanelSectionKind::Snippets), before);
    const auto shown = SnippetStore::Load();
    ASSERT_EQ(shown->size(), 1u);
    EXPECT_EQ(shown->at(0)->Name, QStringLiteral("Greeting"));
    shown->push_back(std::make_shared<Snippet>(Snippet { QStringLiteral("later"), QString() }));
    SnippetStore::Save(shown);
    EXPECT_TRUE(test.Read(test.SnippetsFile()).contains("\"later\""));
}

TEST_F(SettingsBackupTest, AnImportWhosePreferencesCannotBeSavedHoldsNothing)
{
    // The list files are written before the preferences. A non-empty folder at the preferences
    // path therefore fails the import only after both lists are in place, and the message names
    // both.
    ExpectAFailedImportToHoldNothing(
        *this,
        [&] {
            // A folder with something in it where the preferences file goes: no file can replace it.
            ASSERT_TRUE(QFile::remove(PreferencesFile()));
            Write(PreferencesFile() + QStringLiteral("/in the way"), "x");
        },
        QStringLiteral(
            "The snippets and the pinned files from this backup were already imported; the rest of it was not."));
    EXPECT_EQ(Read(FilesFile()), QByteArray(FilesText));
    // A save after the failure must reach the file, which shows that the file store was left able
    // to write.
    FileStore::Save(std::make_shared<FileEntryList>());
    EXPECT_EQ(Read(FilesFile()), QByteArray("[]"));
}

TEST_F(SettingsBackupTest, AnImportWhosePinnedFilesCannotBeWrittenHoldsNothing)
{
    // A non-empty folder at the pinned-files path stops the import after the snippets, before the
    // files and preferences.
    ExpectAFailedImportToHoldNothing(
        *this, [&] { Write(FilesFile() + QStringLiteral("/in the way"), "x"); },
        QStringLiteral("The snippets from this backup were already imported; the rest of it was not."));
    EXPECT_TRUE(QFileInfo(FilesFile()).isDir());
    // A fresh UserDefaults on the same path reads the disk, and the disk still holds Ocean.
    EXPECT_EQ(UserDefaults(PreferencesFile()).StringForKey(QStringLiteral("Panel.ThemeName")), QStringLiteral("Ocean"));
}

TEST_F(SettingsBackupTest, AnEmptyListTextLeavesThatListFileAlone)
{
    // An export of an empty (0-byte) snippets file carries the empty text.
    Write(SnippetsFile(), "");
    Write(FilesFile(), FilesText);
    Settings::SetThemeName(QStringLiteral("Forest"));
    // The export holds the theme Forest, and its snippets entry is the empty string.
    PlistValue::Dict root = ExportedRoot();
    ASSERT_EQ(root.at(QStringLiteral("snippets")), PlistValue::FromString(QString()));

    Write(SnippetsFile(), SnippetsText);
    Write(FilesFile(), "[]");
    Settings::SetThemeName(QStringLiteral("Ocean"));
    // An empty snippets text leaves the current snippets file alone, while the files and the theme
    // are restored from the backup.
    ASSERT_EQ(SettingsBackup::Import(Backup()), std::nullopt);
    EXPECT_EQ(Read(SnippetsFile()), QByteArray(SnippetsText));
    EXPECT_EQ(Read(FilesFile()), QByteArray(FilesText));
    EXPECT_EQ(Settings::ThemeName(), QStringLiteral("Forest"));

    // Both empty, and a text of white space only, which is no list.
    root[QStringLiteral("files")] = PlistValue::FromString(QStringLiteral("\uFEFF"));
    WriteBackup(root);
    // A text holding only a byte order mark counts as empty too.
    ASSERT_EQ(SettingsBackup::Import(Backup()), std::nullopt);
    EXPECT_EQ(Read(SnippetsFile()), QByteArray(SnippetsText));
    EXPECT_EQ(Read(FilesFile()), QByteArray(FilesText));
    // A single space is not empty, so it is parsed and refused as no list.
    root[QStringLiteral("snippets")] = PlistValue::FromString(QStringLiteral(" "));
    WriteBackup(root);
    EXPECT_EQ(SettingsBackup::Import(Backup()), QStringLiteral("The snippets in this backup could not be read."));
}

TEST_F(SettingsBackupTest, RoundTripKeepsEveryValueAndType)
{
    UserDefaults &defaults = UserDefaults::Standard();
    // Covers real, string with XML special characters, bool, integer, date, data and array values.
    const PlistValue::Dict values {
        { QStringLiteral("Panel.FontSize"), PlistValue::FromReal(14) },
        { QStringLiteral("Panel.ThemeName"), PlistValue::FromString(QStringLiteral("Ocean <&> \u00E9")) },
        { QStringLiteral("Trigger.LongRightClick"), PlistValue::FromBool(false) },
        { QStringLiteral("Timer.SoundSeconds"), PlistValue::FromInteger(-1) },
        // XML property lists keep dates to the second.
        { QStringLiteral("Update.LastCheck"),
          PlistValue::FromDate(QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), QTimeZone::utc())) },
        { QStringLiteral("App.Blob"), PlistValue::FromData(QByteArray("\x00\x01\xFF", 3)) },
        { QStringLiteral("Lists.Apps"), PlistValue::FromArray({ PlistValue::FromString(QStringLiteral("a")) }) },
    };
    for (const auto &[key, value] : values)
        defaults.SetValue(key, value);
    ASSERT_TRUE(defaults.Synchronize());
    ASSERT_EQ(SettingsBackup::Export(Backup()), std::nullopt);

    // Removes the file and resets the shared instance so that the import starts from an empty
    // domain.
    ASSERT_TRUE(QFile::remove(PreferencesFile()));
    UserDefaults::ResetStandardForTesting();
    ASSERT_TRUE(UserDefaults::Standard().PersistentDomain().empty());
    ASSERT_EQ(SettingsBackup::Import(Backup()), std::nullopt);
    const PlistValue::Dict imported = UserDefaults::Standard().PersistentDomain();
    // Every key and every typed value comes back.
    EXPECT_EQ(KeysOf(imported), KeysOf(values));
    for (const auto &[key, value] : values) {
        const auto it = imported.find(key);
        EXPECT_TRUE(it != imported.end() && it->second == value) << key.toStdString();
    }
}

TEST_F(SettingsBackupTest, StaleCachesCannotOverwriteTheImportUntilARelaunchFails)
{
    const auto old = SnippetStore::Load();
    old->push_back(std::make_shared<Snippet>(Snippet { QStringLiteral("old"), QString() }));
    SnippetStore::Save(old);
    PlistValue::Dict root = Minimal();
    root[QStringLiteral("snippets")] = PlistValue::FromString(QString::fromUtf8(SnippetsText));
    WriteBackup(root);
    ASSERT_EQ(SettingsBackup::Import(Backup()), std::nullopt);

    const int before = PanelData::VersionOf(PanelSectionKind::Snippets);
    // After the import, saving the list loaded before it bumps the section version and keeps that
    // list in memory, but the file still holds the imported text.
    SnippetStore::Save(old);
    EXPECT_NE(PanelData::VersionOf(PanelSectionKind::Snippets), before);
    EXPECT_EQ(SnippetStore::Load(), old);
    EXPECT_EQ(Read(SnippetsFile()), QByteArray(SnippetsText));

    // The relaunch fails: the program goes on with the imported list, and its saves reach the file again.
    Relauncher::SetShellForTesting(home.Root() + QStringLiteral("/no-such-shell"));
    // A failed relaunch reloads the imported list, and saves reach the file again.
    ASSERT_TRUE(SettingsBackup::Relaunch().has_value());
    const auto shown = SnippetStore::Load();
    ASSERT_EQ(shown->size(), 1u);
    EXPECT_EQ(shown->at(0)->Name, QStringLiteral("Greeting"));
    shown->push_back(std::make_shared<Snippet>(Snippet { QStringLiteral("later"), QString() }));
    SnippetStore::Save(shown);
    EXPECT_TRUE(Read(SnippetsFile()).contains("\"Greeting\""));
    EXPECT_TRUE(Read(SnippetsFile()).contains("\"later\""));
}

TEST_F(SettingsBackupTest, IsBackupKeyTakesTheSevenFamilies)
{
    // Each family is matched as an exact, case-sensitive prefix that ends in a dot. A bare family
    // name, an empty key and a family inside a longer word all fail.
    for (const char *key : { "Panel.X", "Clipboard.X", "Lists.X", "Trigger.X", "Timer.X", "Update.X", "App.X" })
        EXPECT_TRUE(SettingsBackup::IsBackupKey(QString::fromLatin1(key))) << key;
    for (const char *key : { "Other.X", "panel.X", "Panel", "", "XPanel.X" })
        EXPECT_FALSE(SettingsBackup::IsBackupKey(QString::fromLatin1(key))) << key;
}

TEST_F(SettingsBackupTest, RelaunchFailureKeepsTheProgramRunning)
{
    int quits = 0;
    AppQuit::SetHandler([&] { ++quits; });
    Relauncher::SetShellForTesting(home.Root() + QStringLiteral("/no-such-shell"));
    const auto error = SettingsBackup::Relaunch();
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
    bool settled = false;
    // Waits for a posted marker to run before checking that no quit was posted.
    MainThread::Post([&] { settled = true; });
    ASSERT_TRUE(WaitUntil([&] { return settled; }));
    EXPECT_EQ(quits, 0);
}

// The relaunch shell waits for this test process; end it so that nothing outlives the test.
void EndRelaunchShellsOf(const QString &script)
{
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmdline(QStringLiteral("/proc/") + name + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        // /proc cmdline holds the arguments separated by NUL bytes. A process is ended only if it
        // carries both the tavrenk-relaunch argument and this script's path.
        const QList<QByteArray> arguments = cmdline.readAll().split('\0');
        if (arguments.contains("tavrenk-relaunch") && arguments.contains(QFile::encodeName(script)))
            ::kill(static_cast<pid_t>(name.toLongLong()), SIGKILL);
    }
}

TEST_F(SettingsBackupTest, RelaunchPostsOneQuit)
{
    const QString marker = home.Root() + QStringLiteral("/relaunched");
    const QString script = home.Root() + QStringLiteral("/relaunch.sh");
    Write(script, "#!/bin/sh\necho started > '" + QFile::encodeName(marker) + "'\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The script replaces the program that a relaunch would start, so the test can see whether it
    // ran.
    Relauncher::SetTargetForTesting(script);
    int quits = 0;
    AppQuit::SetHandler([&] { ++quits; });

    ASSERT_EQ(SettingsBackup::Relaunch(), std::nullopt);
    // Posted, never run synchronously.
    EXPECT_EQ(quits, 0);
    ASSERT_TRUE(WaitUntil([&] { return quits == 1; }));
    bool settled = false;
    MainThread::Post([&] { settled = true; });
    // A later marker that has run shows that no second quit followed the first.
    ASSERT_TRUE(WaitUntil([&] { return settled; }));
    EXPECT_EQ(quits, 1);
    // This process keeps running in the test, so the script has not started.
    EXPECT_FALSE(QFile::exists(marker));
    // The shell is still waiting for this process, so it is ended here rather than left running.
    EndRelaunchShellsOf(script);
}

}
