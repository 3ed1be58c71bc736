// The row under the pointer lights up with the panel, however the pointer got there: resting there before a
// centred show, or jumping onto a row right after a show (as XTest, some tablets and remote desktops move it),
// with no motion after it and crossing notices from the last hide still on their way.
#include "OpenboxTest.h"
#include "PanelParts.h"
#include "WaitUntil.h"

#include "Services/Settings.h"
#include "UI/Panel/HoverRowView.h"
#include "UI/Panel/PanelSectionView.h"
#include "UI/Panel/PopupPanel.h"
#include "UI/Panel/PopupPanelView.h"

#include <QApplication>
#include <QCursor>
#include <QDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class PanelHoverAtShowTest : public OpenboxTest
{
protected:
    void SetUp() override
    {
        OpenboxTest::SetUp();
        if (HasFatalFailure())
            return;
        Settings::SetDefaultExpandedSections(0);
    }

    // Every header's and row's hover mark agrees with where the pointer is.
    static bool HoverFollowsThePointer(const PopupPanel &panel)
    {
        const QPoint pointer = QCursor::pos();
        for (const PanelSectionView *section : panel.View->ShownSections) {
            QList<HoverRowView *> views = section->Rows;
            views.prepend(section->Header);
            for (const HoverRowView *view : views) {
                if (view && view->IsHovered != OnScreen(view).contains(pointer))
                    return false;
            }
        }
        return true;
    }
};

}

TEST_F(PanelHoverAtShowTest, TheRowUnderAPointerThatJumpedAtTheShowIsLit)
{
    QStringList folders;
    for (int i = 0; i < 6; ++i) {
        folders << home.Home() + QStringLiteral("/folder %1").arg(i);
        QDir().mkpath(folders.last());
    }
    Settings::SetListFolders(folders);
    Settings::SetDefaultExpandedSections(int(PanelSectionKind::Folders));
    PopupPanel panel;
    PanelSectionView *section = nullptr;
    for (PanelSectionView *candidate : panel.View->Sections)
        if (candidate->Def->Kind == PanelSectionKind::Folders)
            section = candidate;
    ASSERT_NE(section, nullptr);
    // Each show follows a hide with the pointer on the same row. The jump comes at once, or while the program is
    // still busy showing (the server moves the pointer a moment after the request; this thread waits for it
    // without handling the panel's events meanwhile).
    for (const int jumpAfterMs : { 0, 0, 50, 150, 300 }) {
        SCOPED_TRACE(testing::Message() << "after " << jumpAfterMs << " ms");
        hand->MoveTo(300, 200);
        ASSERT_TRUE(WaitUntil([&] { return QCursor::pos() == QPoint(300, 200); }));
        panel.Show(false);
        ASSERT_GT(section->Rows.size(), 2);
        const HoverRowView *target = section->Rows.at(2);
        const QPoint onto = target->mapToGlobal(target->rect().center());
        hand->MoveTo(onto.x(), onto.y(), jumpAfterMs);
        EXPECT_TRUE(WaitUntil([&] { return target->IsHovered && HoverFollowsThePointer(panel); }, 5s));
        panel.HideNow();
        ASSERT_TRUE(WaitUntil([&] { return !panel.isVisible(); }));
    }
}

TEST_F(PanelHoverAtShowTest, ARowUnderThePointerBeforeTheShowIsLit)
{
    // Centred, the panel opens at the same place wherever the pointer is.
    PopupPanel panel;
    panel.Show(true);
    ASSERT_TRUE(WaitUntil([&] { return panel.isVisible(); }));
    const HoverRowView *target = panel.View->ShownSections.at(3)->Header;
    const QPoint onto = target->mapToGlobal(target->rect().center());
    const QPoint shownAt = panel.pos();
    panel.HideNow();
    ASSERT_TRUE(WaitUntil([&] { return !panel.isVisible(); }));

    hand->MoveTo(onto.x(), onto.y());
    ASSERT_TRUE(WaitUntil([&] { return QCursor::pos() == onto; }));
    panel.Show(true);
    ASSERT_EQ(panel.pos(), shownAt);
    EXPECT_TRUE(WaitUntil([&] { return target->IsHovered && HoverFollowsThePointer(panel); }, 5s));
}
