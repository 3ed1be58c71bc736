/*
 * Tests FavoritePrompts, the prompts that add an app, a folder or a URL to the stored favorites.
 * The pure helpers UrlFavorite and FolderName are checked against tables of inputs. AddUrl, AddApp
 * and AddFolder run against FakeDialogs, whose scripted answers play the user. A prompt appends to
 * Settings::Favorites and calls the onAdded callback only when something was added, and the
 * fixture counts those calls.
 */
#include "UI/Panel/FavoritePrompts.h"

#include "FakeDesktop.h"
#include "PanelTestSupport.h"
#include "TempHome.h"

#include "Services/Settings.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>

#include <gtest/gtest.h>

TEST(FavoritePromptsRules, UrlTextBecomesAFavorite)
{
    // Target is nullopt where the text must be refused; Name is only checked when a favorite comes
    // back.
    struct Case
    {
        QString Typed;
        std::optional<QString> Target;
        QString Name;
    };
    const Case cases[] = {
        { "example.org", "https://example.org", "example.org" },
        { " ftp://h/x ", "ftp://h/x", "h" },
        { "https://Example.COM/Path?q=1", "https://Example.COM/Path?q=1", "example.com" },
        { "mailto://", "mailto://", "mailto://" },
        { "", std::nullopt, "" },
        { "   ", std::nullopt, "" },
        { "http://exa mple.org", std::nullopt, "" },
        { "https://[::1", std::nullopt, "" },
    };
    for (const Case &c : cases) {
        // Tags any failure with the typed text, since every case runs in one loop.
        SCOPED_TRACE(c.Typed.toStdString());
        const std::optional<Favorite> favorite = FavoritePrompts::UrlFavorite(c.Typed);
        // ASSERT stops the test before *c.Target is read when only one side has a value.
        ASSERT_EQ(favorite.has_value(), c.Target.has_value());
        if (!favorite)
            continue;
        EXPECT_EQ(favorite->Type, FavoriteType::Url);
        EXPECT_EQ(favorite->Target, *c.Target);
        EXPECT_EQ(favorite->Name, c.Name);
    }
    // The root keeps "/" as its name, and a trailing slash is ignored, so both spellings of a
    // folder give its last component.
    EXPECT_EQ(FavoritePrompts::FolderName(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(FavoritePrompts::FolderName(QStringLiteral("/home/ana/Projects")), QStringLiteral("Projects"));
    EXPECT_EQ(FavoritePrompts::FolderName(QStringLiteral("/home/ana/Projects/")), QStringLiteral("Projects"));
}

class FavoritePromptsTest : public TempHomeTest
{
protected:
    // Records every alert and chooser request, and answers with what the test puts into Answer,
    // ChosenApps, ChosenFolder and OnAlert.
    FakeDialogs dialogs;
    int added = 0;
    // Passed to every prompt; `added` counts how often a prompt reported a new favorite.
    std::function<void()> onAdded = [this] { ++added; };
};

TEST_F(FavoritePromptsTest, AddUrlReadsTheAccessoryField)
{
    QString typed;
    // Runs while the alert is being answered. It checks the accessory line edit and types `typed`
    // into it; AddUrl reads the field only after the answer.
    dialogs.OnAlert = [&typed](const DialogService::Alert &alert) {
        auto *field = qobject_cast<QLineEdit *>(alert.Accessory);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->placeholderText(), QStringLiteral("https://example.com"));
        EXPECT_EQ(field->size(), QSize(280, 24));
        field->setText(typed);
    };
    // Answer is not set for this first call, yet the URL is added and the callback runs once.
    typed = QStringLiteral("example.org");
    FavoritePrompts::AddUrl(onAdded);
    ASSERT_EQ(dialogs.Alerts.size(), 1);
    EXPECT_EQ(dialogs.Alerts[0].Message, QStringLiteral("Add URL to Favorites"));
    EXPECT_EQ(dialogs.Alerts[0].InformativeText, QStringLiteral("The link opens in your browser when clicked."));
    EXPECT_EQ(dialogs.Alerts[0].Buttons, (QStringList { "Add", "Cancel" }));
    EXPECT_EQ(Settings::Favorites(),
              QList<Favorite> { MakeFavorite(FavoriteType::Url, QStringLiteral("example.org"),
                                             QStringLiteral("https://example.org")) });
    EXPECT_EQ(added, 1);

    // Cancel, an empty text and an unparsable one add nothing.
    dialogs.Answer = DialogService::FirstButton + 1;
    FavoritePrompts::AddUrl(onAdded);
    dialogs.Answer = DialogService::FirstButton;
    typed = QString();
    FavoritePrompts::AddUrl(onAdded);
    typed = QStringLiteral("http://exa mple.org");
    FavoritePrompts::AddUrl(onAdded);
    // Still one favorite and one callback: none of the three refused attempts wrote Settings or
    // called onAdded.
    EXPECT_EQ(Settings::Favorites().size(), 1);
    EXPECT_EQ(added, 1);
}

TEST_F(FavoritePromptsTest, AddAppAndFolderUseTheChoosers)
{
    // Has no Name= key, so the favorite is named after the file name without ".desktop".
    const QString plain = home.Root() + QStringLiteral("/Foo.Bar.desktop");
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nExec=foo\n");
    file.close();
    // Has Name=Foo, which takes precedence over the file name.
    const QString named = home.Root() + QStringLiteral("/org.example.Foo.desktop");
    QFile namedFile(named);
    ASSERT_TRUE(namedFile.open(QIODevice::WriteOnly));
    namedFile.write("[Desktop Entry]\nType=Application\nName=Foo\nExec=foo\n");
    namedFile.close();

    // No app or folder has been chosen yet, so both choosers come back empty and nothing is added,
    // though each request is still recorded.
    FavoritePrompts::AddApp(onAdded); // cancelled
    FavoritePrompts::AddFolder(onAdded); // cancelled
    EXPECT_EQ(added, 0);
    ASSERT_EQ(dialogs.AppChoices.size(), 1);
    EXPECT_EQ(dialogs.AppChoices[0].Title, QStringLiteral("Add App"));
    EXPECT_EQ(dialogs.AppChoices[0].AcceptLabel, QStringLiteral("Add"));
    EXPECT_FALSE(dialogs.AppChoices[0].Multiple);
    ASSERT_EQ(dialogs.FolderChoices.size(), 1);
    EXPECT_EQ(dialogs.FolderChoices[0].Title, QStringLiteral("Add Folder"));
    EXPECT_EQ(dialogs.FolderChoices[0].StartFolder, QDir::homePath());
    EXPECT_EQ(dialogs.FolderChoices[0].AcceptLabel, QStringLiteral("Add"));

    dialogs.ChosenApps = QStringList { plain };
    FavoritePrompts::AddApp(onAdded);
    dialogs.ChosenApps = QStringList { named };
    FavoritePrompts::AddApp(onAdded);
    // A path that does not exist is still added, named from its file name.
    dialogs.ChosenApps = QStringList { QStringLiteral("/x/Foo.Bar.desktop") };
    FavoritePrompts::AddApp(onAdded);
    dialogs.ChosenFolder = QStringLiteral("/");
    FavoritePrompts::AddFolder(onAdded);
    // Favorites are appended in the order the prompts added them.
    EXPECT_EQ(Settings::Favorites(),
              (QList<Favorite> {
                  MakeFavorite(FavoriteType::App, QStringLiteral("Foo.Bar"), plain),
                  MakeFavorite(FavoriteType::App, QStringLiteral("Foo"), named),
                  MakeFavorite(FavoriteType::App, QStringLiteral("Foo.Bar"), QStringLiteral("/x/Foo.Bar.desktop")),
                  MakeFavorite(FavoriteType::Folder, QStringLiteral("/"), QStringLiteral("/")),
              }));
    EXPECT_EQ(added, 4);
}
