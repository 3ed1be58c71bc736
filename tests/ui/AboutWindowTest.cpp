#include "TempHome.h"

#include "UI/Windows/AboutWindow.h"
#include "platform/Bundle.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using AboutWindowTest = TempHomeTest;

TEST_F(AboutWindowTest, OneWindowWithNameAndVersionThatClosingHides)
{
    AboutWindow *window = AboutWindow::Show();
    EXPECT_TRUE(window->isVisible());
    QStringList texts;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            texts << label->text();
    }
    EXPECT_EQ(texts, QStringList({ "Tavrenk", "Version " + Bundle::ShortVersion() }));
    EXPECT_FALSE(Bundle::ShortVersion().isEmpty());

    // The window's keys work while it is the active window, as a person's keys do.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(AboutWindow::Show(), window);
    EXPECT_TRUE(window->isVisible());

    // Escape dismisses it, as it does a message.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(AboutWindow::Show(), window);
    EXPECT_TRUE(window->isVisible());
}

}
