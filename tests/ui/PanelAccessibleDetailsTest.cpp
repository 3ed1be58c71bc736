// The panel as a screen reader meets it, through Qt's accessible interfaces: plain-text names and descriptions
// (never the rich text of a tooltip), the sections in the order they are shown, and a section header that says
// what it is when the focus arrives on it. The same is read over the real accessibility bus in the a11y tests.
#include "AccessibleNaming.h"
#include "AccessibleTree.h"
#include "TempHome.h"

#include "Services/Favorite.h"
#include "Services/PanelData.h"
#include "Services/Settings.h"
#include "UI/Panel/FavoriteIconView.h"
#include "UI/Panel/HoverRowView.h"
#include "UI/Panel/PanelSectionView.h"
#include "UI/Panel/PopupPanel.h"
#include "UI/Panel/PopupPanelView.h"

#include <QAccessible>
#include <QDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

class PanelAccessibleDetails : public TempHomeTest
{
protected:
    void TearDown() override
    {
        panel.reset();
        TempHomeTest::TearDown();
    }

    // Every interface under the panel, depth first, as a reader walks it.
    QList<QAccessibleInterface *> All() const
    {
        QList<QAccessibleInterface *> all;
        WalkAccessible(QAccessible::queryAccessibleInterface(panel->View), [&](QAccessibleInterface *iface, int) {
            all.append(iface);
            return true;
        });
        return all;
    }

    void Key(int key) { QTest::keyClick(panel->windowHandle(), Qt::Key(key)); }

    std::unique_ptr<PopupPanel> panel;
};

}

TEST_F(PanelAccessibleDetails, NamesAndDescriptionsArePlainTextAndSectionsComeInTheirShownOrder)
{
    QDir(home.Home()).mkpath(QStringLiteral("Projects"));
    QDir(home.Home()).mkpath(QStringLiteral("R&D <drafts>"));
    Settings::SetFavorites(
        { { QStringLiteral("Projects"), home.Home() + QStringLiteral("/Projects"), FavoriteType::Folder },
          { QStringLiteral("R&D <drafts>"), home.Home() + QStringLiteral("/R&D <drafts>"), FavoriteType::Folder } });
    // The Timer section shown above the Files section, against the order the sections are defined in.
    Settings::SetSectionOrder({ 32, 64, 1 });
    panel = std::make_unique<PopupPanel>();
    panel->Show(false);
    ASSERT_TRUE(panel->isVisible());

    const QList<QAccessibleInterface *> all = All();
    QStringList favorites;
    QList<const QObject *> headers;
    for (QAccessibleInterface *iface : all) {
        const QString name = iface->text(QAccessible::Name);
        const QString description = iface->text(QAccessible::Description);
        EXPECT_FALSE(LooksLikeMarkup(name)) << name.toStdString();
        EXPECT_FALSE(LooksLikeMarkup(description)) << name.toStdString() << ": " << description.toStdString();
        if (auto *icon = qobject_cast<FavoriteIconView *>(iface->object())) {
            favorites << name;
            EXPECT_EQ(description, icon->Favorite.Name);
        }
        for (PanelSectionView *section : panel->View->ShownSections)
            if (iface->object() == section->Header)
                headers.append(section->Header);
    }
    EXPECT_EQ(favorites, (QStringList { "Projects", "R&D <drafts>" }));
    ASSERT_EQ(panel->View->ShownSections.size(), 3);
    QList<const QObject *> shown;
    for (PanelSectionView *section : panel->View->ShownSections)
        shown.append(section->Header);
    EXPECT_EQ(headers, shown) << "the headers are read in another order than they are shown";
    EXPECT_EQ(panel->View->ShownSections[0]->Def->Kind, PanelSectionKind::Timer);

    // A change of the order is followed at the next showing.
    panel->HideNow();
    Settings::SetSectionOrder({ 1, 64, 32 });
    panel->Show(false);
    headers.clear();
    for (QAccessibleInterface *iface : All())
        for (PanelSectionView *section : panel->View->ShownSections)
            if (iface->object() == section->Header)
                headers.append(section->Header);
    shown.clear();
    for (PanelSectionView *section : panel->View->ShownSections)
        shown.append(section->Header);
    EXPECT_EQ(headers, shown);
}

TEST_F(PanelAccessibleDetails, AfterEscapeTheFocusedHeaderSaysItIsCollapsed)
{
    Settings::SetSectionOrder({ 2, 1 });
    Settings::SetDefaultExpandedSections(0);
    Settings::SetSectionColumns(1);
    panel = std::make_unique<PopupPanel>();
    panel->Show(false);
    PanelSectionView *first = panel->View->ShownSections.first();

    Key(Qt::Key_Down);
    Key(Qt::Key_Right);
    ASSERT_TRUE(first->IsExpanded);
    Key(Qt::Key_Escape);
    ASSERT_FALSE(first->IsExpanded);
    ASSERT_TRUE(panel->isVisible());
    QAccessibleInterface *header = QAccessible::queryAccessibleInterface(first->Header);
    EXPECT_EQ(header->text(QAccessible::Name), first->Def->Title + QStringLiteral(", collapsed"));
    EXPECT_TRUE(header->state().focused);
    // No state that a reader would keep after the section collapsed.
    EXPECT_FALSE(header->state().expanded);
}
