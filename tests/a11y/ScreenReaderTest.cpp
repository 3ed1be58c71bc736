// The preferences window and the panel read over the real accessibility bus, as a screen reader reads them:
// at-spi2-core's bus and registry, Qt's bridge in the program, and a reader's calls and events on the bus.
#include "AccessibilityBus.h"
#include "AccessibleNaming.h"
#include "PrefsFixture.h"
#include "WaitUntil.h"
#include "XTestDriver.h"

#include "Services/Favorite.h"
#include "Services/Settings.h"
#include "Services/Snippet.h"
#include "Services/SnippetStore.h"
#include "UI/Panel/PanelSectionView.h"
#include "UI/Panel/PanelSections.h"
#include "UI/Panel/PopupPanel.h"
#include "UI/Panel/PopupPanelView.h"
#include "UI/Preferences/PreferencesWindowController.h"

#include <QDir>
#include <QGuiApplication>
#include <QTabWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using Ref = AccessibilityBus::Ref;

struct Found
{
    Ref Object;
    int Role = -1;
    QString Name;
};

class ScreenReader : public PrefsFixture
{
protected:
    void SetUp() override
    {
        PrefsFixture::SetUp();
        ASSERT_TRUE(bus.Start()) << bus.Error().toStdString();
    }
    void TearDown() override
    {
        panel.reset();
        PrefsFixture::TearDown();
    }

    Ref Application()
    {
        const std::optional<Ref> application = bus.WaitForApplication();
        EXPECT_TRUE(application.has_value()) << "the program never joined the accessibility bus";
        return application.value_or(Ref());
    }

    // What shows on screen, depth first as a reader walks it; a pop-up's list and a table's cells are parts of
    // their control and are not walked into.
    void Walk(const Ref &object, QList<Found> &found)
    {
        if (!bus.States(object).contains(AccessibilityBus::Showing))
            return;
        const int role = bus.RoleOf(object);
        found.append({ object, role, bus.Name(object) });
        if (role == AccessibilityBus::ComboBox || role == AccessibilityBus::Table || role == AccessibilityBus::List)
            return;
        for (const Ref &child : bus.Children(object))
            Walk(child, found);
    }

    QList<Found> Shown()
    {
        QList<Found> found;
        for (const Ref &window : bus.Children(Application()))
            Walk(window, found);
        return found;
    }

    AccessibilityBus bus;
    std::unique_ptr<PopupPanel> panel;
};

}

TEST_F(ScreenReader, EveryControlOfEveryPreferencesTabHasANameOfItsOwn)
{
    Settings::SetSectionOrder({ 1, 2, 4, 8, 16, 32, 64 });
    Build(false);
    QTabWidget *tabs = prefs->TabView;
    for (int i = 0; i < tabs->count(); ++i) {
        const QString label = tabs->tabText(i);
        SCOPED_TRACE(label.toStdString());
        // The tab is chosen as a reader chooses it: the page tab's action.
        QList<Found> shown = Shown();
        const auto tab = std::find_if(shown.cbegin(), shown.cend(), [&](const Found &f) {
            return f.Role == AccessibilityBus::PageTab && f.Name == label;
        });
        ASSERT_NE(tab, shown.cend()) << "no page tab named " << label.toStdString();
        ASSERT_TRUE(bus.DoAction(tab->Object, 0));
        ASSERT_TRUE(WaitUntil([&] { return tabs->currentIndex() == i; }, 5s));

        shown = Shown();
        QList<NamedControl> controls;
        for (const Found &f : shown) {
            if (AccessibilityBus::IsControl(f.Role))
                controls.append({ QString::number(f.Role), f.Name, f.Object.Path });
        }
        // The page tabs and at least one control of the page.
        EXPECT_GT(controls.size(), tabs->count());
        const QStringList faults = NamingFaults(controls);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();

        // Every pop-up beside a label is labelled by it, and named as it says.
        for (const Found &f : shown) {
            if (f.Role != AccessibilityBus::ComboBox)
                continue;
            const QList<Ref> labels = bus.Related(f.Object, AccessibilityBus::LabelledBy);
            if (labels.isEmpty())
                continue;
            EXPECT_EQ(bus.Name(labels.first()), f.Name);
        }
    }

    // The two pop-ups that both show "Off" are told apart, each by its label.
    tabs->setCurrentIndex(0);
    QStringList popups;
    for (const Found &f : Shown()) {
        if (f.Role == AccessibilityBus::ComboBox) {
            popups << f.Name;
            EXPECT_EQ(bus.Related(f.Object, AccessibilityBus::LabelledBy).size(), 1) << f.Name.toStdString();
        }
    }
    EXPECT_EQ(popups, (QStringList { "Extra mouse button", "Keyboard shortcut", "Cursor lands on" }));
}

TEST_F(ScreenReader, ThePanelSpeaksPlainTextInTheOrderItShows)
{
    QDir(home.Home()).mkpath(QStringLiteral("Projects"));
    Settings::SetFavorites(
        { { QStringLiteral("Projects"), home.Home() + QStringLiteral("/Projects"), FavoriteType::Folder } });
    // The Timer section shown above the Files section.
    Settings::SetSectionOrder({ 32, 64, 1 });
    panel = std::make_unique<PopupPanel>();
    panel->Show(false);
    ASSERT_TRUE(WaitUntil([&] { return panel->isVisible(); }));

    QStringList titles;
    for (PanelSectionView *section : panel->View->ShownSections)
        titles << section->Def->Title;
    ASSERT_EQ(titles, (QStringList { "Timer", "Files", "Clipboard" }));

    QStringList headers;
    bool sawFavorite = false;
    for (const Found &f : Shown()) {
        const QString description = bus.Description(f.Object);
        EXPECT_FALSE(LooksLikeMarkup(f.Name)) << f.Name.toStdString();
        EXPECT_FALSE(LooksLikeMarkup(description)) << f.Name.toStdString() << ": " << description.toStdString();
        if (f.Name == QLatin1String("Projects")) {
            sawFavorite = true;
            EXPECT_EQ(description, "Projects");
        }
        for (const QString &title : titles) {
            if (f.Name.startsWith(title + QLatin1Char(',')))
                headers << title;
        }
    }
    EXPECT_TRUE(sawFavorite);
    EXPECT_EQ(headers, titles);
}

TEST_F(ScreenReader, AfterEscapeCollapsesASectionItsHeaderIsAnnouncedCollapsed)
{
    Settings::SetSectionOrder({ 2, 1 });
    Settings::SetDefaultExpandedSections(0);
    auto snippets = std::make_shared<SnippetList>();
    snippets->push_back(std::make_shared<Snippet>(Snippet { QStringLiteral("Greeting"), QStringLiteral("Hello") }));
    SnippetStore::Save(snippets);
    // One column: the right arrow expands the focused section.
    Settings::SetSectionColumns(1);
    panel = std::make_unique<PopupPanel>();
    const Ref application = Application();
    ASSERT_TRUE(bus.Listen({ QStringLiteral("focus:"), QStringLiteral("object:") }));
    panel->Show(false);
    ASSERT_TRUE(WaitUntil([&] { return panel->isVisible(); }));
    // Keys as a user types them, through the X server.
    XTestDriver keyboard(qEnvironmentVariable("DISPLAY"));
    ASSERT_TRUE(keyboard.IsOpen());
    const auto key = [&](const char *keysym) { keyboard.Tap(keysym); };

    // The panel takes the keyboard once its window is up.
    ASSERT_TRUE(WaitUntil([&] { return QGuiApplication::focusWindow() == panel->windowHandle(); }));
    key("Down");
    ASSERT_TRUE(WaitUntil([&] { return panel->View->FocusIndex == 0; }));
    key("Right");
    ASSERT_TRUE(WaitUntil([&] { return panel->View->ShownSections.first()->IsExpanded; }));
    // The focused header as a reader met it while it was expanded; a reader keeps what it read and changes it only
    // as the program's events tell it.
    Ref header;
    ASSERT_TRUE(WaitUntil([&] {
        for (const AccessibilityBus::Event &event : bus.Events()) {
            if (event.Type == QLatin1String("focus:") && event.Source.Service == application.Service)
                header = event.Source;
        }
        return !header.Path.isEmpty() && bus.Name(header).startsWith(QStringLiteral("Snippets"));
    }));
    QSet<int> known = bus.States(header);
    QString knownName = bus.Name(header);
    const qsizetype seen = bus.Events().size();

    // Into the section's row, then Escape: the section collapses and the focus goes back to its header.
    key("Down");
    ASSERT_TRUE(WaitUntil([&] { return panel->View->FocusIndex == 1; }));
    ASSERT_EQ(panel->View->Focusables[1].Section, panel->View->ShownSections.first());
    key("Escape");
    ASSERT_TRUE(WaitUntil([&] { return !panel->View->ShownSections.first()->IsExpanded; }));
    ASSERT_TRUE(panel->isVisible());
    // The focus comes back to the header.
    ASSERT_TRUE(WaitUntil([&] {
        const QList<AccessibilityBus::Event> events = bus.Events();
        for (qsizetype i = seen; i < events.size(); ++i) {
            if (events[i].Type == QLatin1String("focus:") && events[i].Source == header)
                return true;
        }
        return false;
    }));
    for (qsizetype i = seen; i < bus.Events().size(); ++i) {
        const AccessibilityBus::Event event = bus.Events()[i];
        if (!(event.Source == header))
            continue;
        if (event.Type.startsWith(QLatin1String("object:state-changed:"))) {
            const QString state = event.Type.mid(int(qstrlen("object:state-changed:")));
            const int bit = state == QLatin1String("expanded") ? AccessibilityBus::Expanded
                : state == QLatin1String("collapsed")          ? AccessibilityBus::Collapsed
                                                               : -1;
            if (bit >= 0 && event.Detail1)
                known.insert(bit);
            else if (bit >= 0)
                known.remove(bit);
        }
        if (event.Type == QLatin1String("object:property-change:accessible-name"))
            knownName = bus.Name(header);
    }
    EXPECT_FALSE(known.contains(AccessibilityBus::Expanded)) << "announced as expanded after it collapsed";
    EXPECT_FALSE(knownName.contains(QStringLiteral("expanded"))) << knownName.toStdString();
    EXPECT_FALSE(bus.Name(header).contains(QStringLiteral("expanded")));
}
