// Choosing applications as the desktop lists them: the installed desktop entries that should be shown, by their
// names and icons, narrowed as the user types, with "Other…" for any file; and the folder chooser's caption and
// start. Desktop entries are written into the temporary home's XDG folders.
#include "FakeDesktop.h"
#include "LookShots.h"
#include "TempHome.h"
#include "WaitUntil.h"
#include "WhenModal.h"

#include "platform/ApplicationChooser.h"
#include "platform/DialogService.h"
#include "platform/Workspace.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Gives each test its own desktop entries: XDG_DATA_DIRS is pointed at a folder inside the
// temporary home, and the user's applications folder is filled in SetUp, so InstalledApplications
// lists only entries written here.
class ApplicationChooserTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        // Records whether the variable was set at all, not just its value, so TearDown can unset
        // it instead of leaving it set to an empty string.
        const char *dirs = std::getenv("XDG_DATA_DIRS");
        m_savedDirs = dirs ? std::optional<std::string>(dirs) : std::nullopt;
        // The machine's own applications stay out: the system folder is one of ours.
        system = home.Root() + QStringLiteral("/system");
        // The final 1 replaces any existing value; encodeName converts the path to the file
        // system's encoding.
        setenv("XDG_DATA_DIRS", QFile::encodeName(system).constData(), 1);
        user = home.Data() + QStringLiteral("/applications");

        // Only this entry has an icon, a file written by IconFile, and the first test reads that
        // icon back by its colour.
        Write(user, "org.example.Files.desktop", "Name=Files\nIcon=" + IconFile() + "\n");
        Write(user, "xterm.desktop", "Name=XTerm\n");
        // An entry in a subfolder of applications is still found, and its reported path keeps the
        // subfolder.
        Write(user, "kde/editor.desktop", "Name=Kate Editor\n");
        // This entry and the next three each carry one reason to leave an entry out: NoDisplay,
        // OnlyShowIn naming a desktop that does not exist, a TryExec that does not exist, and
        // Hidden. None of them appears in any expected list.
        Write(user, "settings-daemon.desktop", "Name=Settings Daemon\nNoDisplay=true\n");
        Write(user, "other-desktop.desktop", "Name=Elsewhere\nOnlyShowIn=NoSuchDesktop;\n");
        Write(user, "gone.desktop", "Name=Gone Tool\nTryExec=/nonexistent/gone-tool\n");
        Write(user, "notes.desktop", "Name=Notes\nHidden=true\n");
        // The user's hidden entry masks the system's of the same id; another system entry shows.
        Write(system + "/applications", "notes.desktop", "Name=System Notes\n");
        // The lowercase name comes first in the expected lists, ahead of "Files", so that order
        // only holds if names are compared without regard to case.
        Write(system + "/applications", "calculator.desktop", "Name=calculator\n");
    }

    void TearDown() override
    {
        // Restores the environment so that later tests in the same process see the original data
        // folders.
        if (m_savedDirs)
            setenv("XDG_DATA_DIRS", m_savedDirs->c_str(), 1);
        else
            unsetenv("XDG_DATA_DIRS");
    }

    // Each entry gets the header, Type=Application and Exec=true, so callers pass only the lines
    // they vary. A failed ASSERT here returns from this helper only, not from the test.
    static void Write(const QString &dir, const QString &name, const QString &lines)
    {
        const QString path = dir + QLatin1Char('/') + name;
        // mkpath creates any missing parents, such as the kde folder for the nested entry.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("[Desktop Entry]\nType=Application\nExec=true\n" + lines).toUtf8());
    }

    // Writes a solid 32×32 PNG in colour (40, 120, 220) and returns its path for an Icon= line;
    // the first test checks the centre pixel (16, 16) for that colour.
    QString IconFile() const
    {
        const QString path = home.Root() + QStringLiteral("/files-icon.png");
        QImage picture(32, 32, QImage::Format_ARGB32);
        picture.fill(QColor(40, 120, 220));
        picture.save(path);
        return path;
    }

    // Narrowing is read from each row's hidden flag, so only rows that are not hidden are
    // collected, in list order.
    static QStringList Shown(const QListWidget *list)
    {
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            if (!list->item(i)->isHidden())
                names << list->item(i)->text();
        return names;
    }

    QString system;
    QString user;

private:
    std::optional<std::string> m_savedDirs;
};

}

TEST_F(ApplicationChooserTest, TheDesktopsApplicationsByNameAndIcon)
{
    const QList<Workspace::InstalledApp> apps = Workspace::Shared().InstalledApplications();
    QStringList names;
    QStringList paths;
    for (const Workspace::InstalledApp &app : apps) {
        names << app.Name;
        paths << app.Path;
    }
    // Paths show where each entry was found: calculator under the system folder and the rest under
    // the user folder, including the nested kde entry.
    EXPECT_EQ(names, QStringList({ "calculator", "Files", "Kate Editor", "XTerm" }));
    EXPECT_EQ(paths,
              QStringList({ system + "/applications/calculator.desktop", user + "/org.example.Files.desktop",
                            user + "/kde/editor.desktop", user + "/xterm.desktop" }));
    // Index 1 is "Files", the only entry written with an icon.
    EXPECT_FALSE(apps[1].Icon.isNull());
    EXPECT_EQ(apps[1].Icon.pixmap(32).toImage().pixelColor(16, 16), QColor(40, 120, 220));
}

TEST_F(ApplicationChooserTest, TypingNarrowsTheListAndReturnTakesTheMatch)
{
    DialogService::AppChoice choice;
    choice.Title = QStringLiteral("Add App");
    choice.AcceptLabel = QStringLiteral("Add");
    QStringList first;
    QString title;
    QString accept;
    // The body runs once ChooseApplications below has shown the chooser modally, so its findings
    // go into locals and are checked after that call returns.
    WhenModal([&](QWidget *modal) {
        auto *chooser = qobject_cast<ApplicationChooser *>(modal);
        ASSERT_NE(chooser, nullptr);
        title = chooser->windowTitle();
        accept = chooser->Accept->text();
        first = Shown(chooser->List);
        SaveLookShot(chooser->grab().toImage(), QStringLiteral("application-chooser"));
        ASSERT_TRUE(WaitUntil([&] { return chooser->Filter->hasFocus(); }));
        // "e" keeps Files, Kate Editor and XTerm but drops calculator; adding "d" leaves only Kate
        // Editor, the one name containing "ed".
        QTest::keyClicks(chooser->Filter, "e");
        EXPECT_EQ(Shown(chooser->List), QStringList({ "Files", "Kate Editor", "XTerm" }));
        QTest::keyClicks(chooser->Filter, "d");
        EXPECT_EQ(Shown(chooser->List), QStringList({ "Kate Editor" }));
        // Return with one row left accepts that row, and the result is its entry's path, not its
        // name.
        QTest::keyClick(chooser->Filter, Qt::Key_Return);
    });
    const std::optional<QStringList> chosen = DialogService::Shared().ChooseApplications(choice);
    EXPECT_EQ(first, QStringList({ "calculator", "Files", "Kate Editor", "XTerm" }));
    EXPECT_EQ(title, "Add App");
    EXPECT_EQ(accept, "Add");
    EXPECT_EQ(chosen, std::optional<QStringList>(QStringList { user + "/kde/editor.desktop" }));

    // Cancel gives nothing.
    WhenModal([](QWidget *modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    // Escape rejects the chooser, which gives nullopt rather than an empty list.
    EXPECT_EQ(DialogService::Shared().ChooseApplications(choice), std::nullopt);
}

TEST_F(ApplicationChooserTest, SeveralAtOnceOrAnyFileThroughOther)
{
    DialogService::AppChoice choice;
    choice.Title = QStringLiteral("Add App");
    choice.AcceptLabel = QStringLiteral("Add");
    choice.Multiple = true;
    {
        // The chooser is built directly, without a modal loop, so Accept can be clicked and the
        // result read at once; with Multiple set, all four listed entries come back.
        ApplicationChooser chooser(choice, Workspace::Shared().InstalledApplications());
        chooser.List->selectAll();
        chooser.Accept->click();
        EXPECT_EQ(chooser.result(), QDialog::Accepted);
        EXPECT_EQ(chooser.Chosen().size(), 4);
    }

    // The file chooser that Other opens goes through FakeDialogs, which records each request in
    // PathChoices and answers with ChosenPaths.
    FakeDialogs dialogs;
    ApplicationChooser chooser(choice, Workspace::Shared().InstalledApplications());
    chooser.Other->click(); // cancelled
    EXPECT_NE(chooser.result(), QDialog::Accepted);
    ASSERT_EQ(dialogs.PathChoices.size(), 1);
    const DialogService::FileChoice &file = dialogs.PathChoices[0];
    // Other starts at the system applications folder, filters for desktop entries first, reuses
    // the chooser's accept label and allows several existing files.
    EXPECT_EQ(file.StartFolder, "/usr/share/applications");
    EXPECT_EQ(file.NameFilters, QStringList({ "Applications (*.desktop)", "All files (*)" }));
    EXPECT_EQ(file.AcceptLabel, "Add");
    EXPECT_EQ(file.Mode, DialogService::FileMode::ExistingFiles);

    // With a path supplied, Other accepts the chooser with that path alone, even though it is not
    // a desktop entry.
    dialogs.ChosenPaths = QStringList { QStringLiteral("/usr/bin/some-program") };
    chooser.Other->click();
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.Chosen(), QStringList { "/usr/bin/some-program" });
}

TEST_F(ApplicationChooserTest, TheFolderChooserStartsAtHomeWithItsOwnCaption)
{
    DialogService::FileChoice choice;
    choice.Title = QStringLiteral("Add Folder");
    choice.AcceptLabel = QStringLiteral("Add");
    // The expectation below holds only because the home path is the temporary home's.
    choice.StartFolder = QDir::homePath();
    QString title;
    QString directory;
    WhenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        directory = dialog->directory().absolutePath();
        // Rejecting the dialog makes ChooseFolder return nullopt.
        dialog->reject();
    });
    EXPECT_EQ(DialogService::Shared().ChooseFolder(choice), std::nullopt);
    EXPECT_EQ(title, "Add Folder");
    EXPECT_EQ(directory, home.Home());
}
