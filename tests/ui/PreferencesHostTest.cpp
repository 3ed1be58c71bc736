/*
 * Tests PreferencesHost, which opens the preferences window and drives the panel through
 * callbacks. The fixture builds a host over the shared seams and wires its four callbacks to a
 * plain QWidget. Showing near a window records that window and shows the widget, both hide
 * callbacks hide it (immediate hides are counted), and restarting bumps triggerRestarts. The tests
 * check that opening hides the panel and shows the window, that the panel shows only while
 * Appearance is selected or on theme changes, website and snippet editing, and a host with no
 * callbacks set.
 */
#include "PrefsFixture.h"

#include "Services/Settings.h"
#include "Services/ThemeService.h"
#include "UI/Preferences/PreferencesHost.h"
#include "UI/Preferences/PreferencesWindowController.h"
#include "UI/Preferences/PrefsWindow.h"

#include <QTabWidget>

namespace {

// The delegate's share with a stand-in panel: a window whose visibility the callbacks drive.
class PreferencesHostTest : public PrefsFixture
{
protected:
    void SetUp() override
    {
        PrefsFixture::SetUp();
        host = std::make_unique<PreferencesHost>(seams);
        host->ShowPanelPreviewNear = [this](QWidget *window) {
            previewNear = window;
            panel.show();
        };
        host->HidePanelAnimated = [this] { panel.hide(); };
        host->HidePanelNow = [this] {
            ++hiddenNow;
            panel.hide();
        };
        host->RestartTriggers = [this] { ++triggerRestarts; };
    }

    void TearDown() override
    {
        // The host is destroyed before the fixture's own teardown runs.
        host.reset();
        PrefsFixture::TearDown();
    }

    std::unique_ptr<PreferencesHost> host;
    QWidget panel;
    // Stays null until a preview is shown near a window; a preview without a window also leaves it
    // null.
    QWidget *previewNear = nullptr;
    int hiddenNow = 0;
};

}

TEST_F(PreferencesHostTest, OpeningATabHidesThePanelAndShowsTheWindow)
{
    panel.show();
    host->OpenPreferences(QStringLiteral("Timer"));
    EXPECT_FALSE(panel.isVisible());
    // Opening a tab hides the panel through the immediate hide, and only once.
    EXPECT_EQ(hiddenNow, 1);
    PreferencesWindowController *prefs = host->Preferences();
    ASSERT_NE(prefs, nullptr);
    EXPECT_TRUE(prefs->Window()->isVisible());
    EXPECT_EQ(prefs->TabView->tabText(prefs->TabView->currentIndex()), "Timer");
    // Showing again reuses the controller already built instead of making a new one.
    host->ShowPreferences();
    EXPECT_EQ(host->Preferences(), prefs);
}

TEST_F(PreferencesHostTest, TheAppearanceTabShowsThePanelBesideTheWindow)
{
    host->ShowPreferences();
    PreferencesWindowController *prefs = host->Preferences();
    EXPECT_FALSE(panel.isVisible());
    prefs->SelectTab(QStringLiteral("Appearance"));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(previewNear, prefs->Window());
    prefs->SelectTab(QStringLiteral("General"));
    EXPECT_FALSE(panel.isVisible());

    prefs->SelectTab(QStringLiteral("Appearance"));
    prefs->Window()->close();
    // Closing the window ends the preview and hides the panel.
    EXPECT_FALSE(panel.isVisible());
    // Shown again with Appearance selected: the preview comes back.
    host->ShowPreferences();
    EXPECT_TRUE(panel.isVisible());

    // The General tab's trigger changes restart the triggers through the host.
    prefs->TriggersChanged();
    EXPECT_EQ(triggerRestarts, 1);
}

TEST_F(PreferencesHostTest, ThemeChangesShowThePreview)
{
    host->SubscribeToThemeChanges();
    // With no preferences window open, a theme change still shows the preview, but near no window.
    ThemeService::RaiseChanged();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(previewNear, nullptr);
    panel.hide();
    host->ShowPreferences();
    // Once the window is shown, a theme change places the preview beside it.
    ThemeService::SetTheme(QStringLiteral("Nord"));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(previewNear, host->Preferences()->Window());
}

TEST_F(PreferencesHostTest, EditingAWebsiteFindsTheFirstExactUrl)
{
    Settings::SetListUrls(
        { { "a", "https://example.org/x" }, { "b", "https://example.org/y" }, { "c", "https://example.org/y" } });
    // Lookup is by URL, whatever the name's case, and the first exact match wins: rows 1 and 2
    // share the URL, and row 1 is chosen.
    host->EditWebsite(QStringLiteral("B"), QStringLiteral("https://example.org/y"));
    EXPECT_EQ(host->Preferences()->EditedWebsiteRow(), 1);
    EXPECT_EQ(host->Preferences()->TabView->tabText(host->Preferences()->TabView->currentIndex()), "Websites");
    // A URL differing only in case matches no row, giving -1.
    host->EditWebsite(QStringLiteral("B"), QStringLiteral("https://example.org/Y"));
    EXPECT_EQ(host->Preferences()->EditedWebsiteRow(), -1);
    // Saving as a snippet edits no existing row (-1) and switches the window to the Snippets tab.
    host->SaveAsSnippet(QStringLiteral("n"), QStringLiteral("t"));
    EXPECT_EQ(host->Preferences()->EditedSnippetRow(), -1);
    EXPECT_EQ(host->Preferences()->TabView->tabText(host->Preferences()->TabView->currentIndex()), "Snippets");
}

TEST_F(PreferencesHostTest, HooksWithoutAPanelDoNothingHarmful)
{
    // A host whose callbacks are all left unset, so every hook below runs with nothing to call.
    PreferencesHost bare(seams);
    bare.SubscribeToThemeChanges();
    bare.OpenPreferences(QStringLiteral("Appearance"));
    bare.SaveAsSnippet(QStringLiteral("n"), QStringLiteral("t"));
    bare.EditWebsite(QStringLiteral("n"), QStringLiteral("u"));
    ThemeService::RaiseChanged();
    bare.Preferences()->SelectTab(QStringLiteral("General"));
    bare.Preferences()->Window()->close();
    EXPECT_FALSE(bare.Preferences()->Window()->isVisible());
}
