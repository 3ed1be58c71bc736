/*
 * Tests the notice that a folder cannot be saved to, as received by the fake notification server.
 * It checks the summary and body, the escaping of the body, and that no sound hint is sent. It
 * also checks that repeated failures for one folder give one notice, and that the server's
 * capabilities are asked only once. StorageFailures::SaveFailed is the entry point, and the
 * fixture installs the desktop backend as the other D-Bus test does.
 */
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

// The same reason is passed to every SaveFailed call and built into the expected body.
const QString Reason = QStringLiteral("cannot write: No space left on device");

QString NoticeBody(const QString &folder)
{
    // A two-argument arg fills %1 with the folder and %2 with the reason.
    return QStringLiteral("Tavrenk cannot save to the folder %1 (%2). It keeps your changes and saves them as soon as "
                          "it can; quitting Tavrenk before then loses them.")
        .arg(folder, Reason);
}

// A save that fails is told once per folder, quietly, as plain text the server shows as it stands.
TEST_F(StorageNoticeTest, AFolderThatCannotBeSavedToIsToldOnceInPlainText)
{
    FakeNotificationServer server;
    ASSERT_TRUE(server.Register());
    // The folder name holds &, < and >, which markup escaping changes.
    const QString folder = home.Data() + QStringLiteral("/Tom & Jerry <backup>/Tavrenk");
    StorageFailures::SaveFailed(folder, folder + QStringLiteral("/clipboard.json"), Reason);
    // A second failure in the same folder but on another path must not bring a second notice.
    StorageFailures::SaveFailed(folder, folder + QStringLiteral("/images"), Reason);
    ASSERT_TRUE(WaitUntil([&] { return !server.notified.isEmpty(); }));

    const FakeNotificationServer::Notified &sent = server.notified.first();
    EXPECT_EQ(sent.summary, QStringLiteral("Tavrenk cannot save"));
    // The default fake lists body-markup, so the body is expected HTML-escaped.
    EXPECT_EQ(sent.body, NoticeBody(folder).toHtmlEscaped());
    EXPECT_TRUE(sent.body.contains(QStringLiteral("Tom &amp; Jerry &lt;backup&gt;")));
    // With no sound-name hint, the notice is quiet, unlike the countdown's.
    EXPECT_FALSE(sent.hints.contains(QStringLiteral("sound-name")));

    // Everything posted so far has run: still one.
    bool ran = false;
    MainThread::Post([&ran] { ran = true; });
    ASSERT_TRUE(WaitUntil([&ran] { return ran; }, 5s));
    EXPECT_EQ(server.notified.size(), 1);
}

// A server that does not read bodies as markup shows them as they come: nothing is escaped for it. Its
// capabilities are asked once, not for every notification.
TEST_F(StorageNoticeTest, AServerWithoutBodyMarkupGetsTheBodyAsItStands)
{
    FakeNotificationServer server(FakeNotificationServer::Answer::AtOnce, { QStringLiteral("body") });
    ASSERT_TRUE(server.Register());
    const QString folder = home.Data() + QStringLiteral("/Tom & Jerry <backup>/Tavrenk");
    StorageFailures::SaveFailed(folder, folder + QStringLiteral("/clipboard.json"), Reason);
    // Waiting here keeps the two notices in a known order for the checks below.
    ASSERT_TRUE(WaitUntil([&] { return server.notified.size() == 1; }));
    const QString other = home.Data() + QStringLiteral("/a<b>&c");
    StorageFailures::SaveFailed(other, other + QStringLiteral("/clipboard.json"), Reason);
    ASSERT_TRUE(WaitUntil([&] { return server.notified.size() == 2; }));

    EXPECT_EQ(server.notified.at(0).body, NoticeBody(folder));
    EXPECT_EQ(server.notified.at(1).body, NoticeBody(other));
    // Two notices but one GetCapabilities, so the answer is reused.
    EXPECT_EQ(server.capabilityRequests, 1);
}

}
