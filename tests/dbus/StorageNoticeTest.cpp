#include "FakeNotificationServer.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/StorageFailures.h"
#include "platform/MainThread.h"
#include "platform/Notifications.h"

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

class StorageNoticeTest : public TempHomeTest
{
protected:
    StorageNoticeTest() { Notifications::SetForTesting(desktop.get()); }
    ~StorageNoticeTest() override { Notifications::SetForTesting(nullptr); }

    std::unique_ptr<Notifications> desktop = Notifications::CreateDesktop();
};

// A save that fails is told once per folder, quietly, as plain text the server shows as it stands.
TEST_F(StorageNoticeTest, AFolderThatCannotBeSavedToIsToldOnceInPlainText)
{
    FakeNotificationServer server;
    ASSERT_TRUE(server.Register());
    const QString folder = home.Data() + QStringLiteral("/Tom & Jerry <backup>/Tavrenk");
    StorageFailures::SaveFailed(folder, folder + QStringLiteral("/clipboard.json"),
                                QStringLiteral("cannot write: No space left on device"));
    StorageFailures::SaveFailed(folder, folder + QStringLiteral("/images"),
                                QStringLiteral("cannot write: No space left on device"));
    ASSERT_TRUE(WaitUntil([&] { return !server.notified.isEmpty(); }));

    const FakeNotificationServer::Notified &sent = server.notified.first();
    EXPECT_EQ(sent.summary, QStringLiteral("Tavrenk cannot save"));
    EXPECT_EQ(sent.body,
              QStringLiteral("Tavrenk cannot save to the folder %1 (cannot write: No space left on device). It keeps "
                             "your changes and saves them as soon as it can; quitting Tavrenk before then loses them.")
                  .arg(folder)
                  .toHtmlEscaped());
    EXPECT_TRUE(sent.body.contains(QStringLiteral("Tom &amp; Jerry &lt;backup&gt;")));
    EXPECT_FALSE(sent.hints.contains(QStringLiteral("sound-name")));

    // Everything posted so far has run: still one.
    bool ran = false;
    MainThread::Post([&ran] { ran = true; });
    ASSERT_TRUE(WaitUntil([&ran] { return ran; }, 5s));
    EXPECT_EQ(server.notified.size(), 1);
}

}
