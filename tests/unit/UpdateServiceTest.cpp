/*
 * Tests the update checker by serving the latest-version document from a shared test web server,
 * whose routes and request counts are keyed by host and path, and by recording every alert in a
 * dialog recorder installed for each test. Background checks read their result as soon as
 * UpdateService::Check returns. Interactive checks run until WaitForIdleForTesting reports idle,
 * after which one main-thread post is drained so any alert has landed. The fixture's destructor
 * waits for idle before unhooking the recorder, so no late check can alert into a destroyed
 * object.
 */
#include "TempHome.h"
#include "TestWebServer.h"
#include "WaitUntil.h"

#include "Services/Settings.h"
#include "Services/UpdateDates.h"
#include "Services/UpdateService.h"
#include "Services/WebRequests.h"
#include "TavrenkBuildInfo.h"
#include "platform/DialogService.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace std::chrono_literals;
using Route = TestWebServer::Route;

namespace {

// Keeps each alert instead of showing it and always answers with the first button, so tests can
// inspect message, text, buttons and style afterwards.
class RecordingDialogs : public DialogService
{
public:
    int RunAlert(const Alert &alert) override
    {
        alerts.append(alert);
        return FirstButton;
    }
    QList<Alert> alerts;
};

class UpdateServiceTest : public TempHomeTest
{
protected:
    // Every alert raised while the fixture lives goes to the recorder below.
    UpdateServiceTest() { DialogService::SetForTesting(&dialogs); }
    ~UpdateServiceTest() override
    {
        // Waiting comes before unhooking: a check still running could otherwise post an alert
        // after the recorder is gone.
        UpdateService::WaitForIdleForTesting(20s);
        DialogService::SetForTesting(nullptr);
    }

    // Replaces the document route on the product host, so each call overrides the previous answer;
    // the status defaults to 200.
    void Serve(const QByteArray &body, int status = 200)
    {
        Route route;
        route.status = status;
        route.body = body;
        server.SetRoute(Host(), DocumentPath, route);
    }
    static QByteArray Host() { return QByteArray(TavrenkBuildInfo::WebHost); }
    // Counts only requests for the document path on the product host, whatever the route answered.
    int DocumentRequests() const { return server.RequestCount(Host(), DocumentPath); }

    // Runs an interactive check to its end and then the alert it posted, if any.
    std::optional<QString> Interactive(UpdateService &service)
    {
        // The callback may run on another thread than the test, so the result is guarded by this
        // mutex.
        std::mutex mutex;
        std::optional<QString> offered;
        service.CheckNow([&](const Version &version) {
            std::lock_guard lock(mutex);
            offered = version.ToString();
        });
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(UpdateService::WaitForIdleForTesting(20s));
        // A check posts its alert before it goes idle, and the main thread runs posts in order: once this one has
        // run, so has the alert.
        bool postsRan = false;
        MainThread::Post([&postsRan] { postsRan = true; });
        EXPECT_TRUE(WaitUntil([&postsRan] { return postsRan; }));
        std::lock_guard lock(mutex);
        return offered;
    }

    // The result is read right after Check returns, so this relies on the callback having run
    // before that.
    static std::optional<QString> Background()
    {
        std::optional<QString> offered;
        UpdateService::Check([&](const Version &version) { offered = version.ToString(); }, false, {});
        return offered;
    }

    // Must match the path that WebRequests::LatestVersionDocumentAddress is checked to produce
    // below.
    static constexpr const char *DocumentPath = "/latest-version/latest-version.json";
    // One server for all tests; Serve and SetRoute replace what an earlier test left on this path.
    TestWebServer &server = *TestWebServer::Shared();
    RecordingDialogs dialogs;
};

// All three addresses are https on the build's web host, and the running version is the one the
// build info declares.
TEST_F(UpdateServiceTest, TheAddressesAreTheProductHostsOwn)
{
    const QString base = QStringLiteral("https://") + QString::fromUtf8(TavrenkBuildInfo::WebHost);
    EXPECT_EQ(WebRequests::LatestVersionDocumentAddress(),
              base + QStringLiteral("/latest-version/latest-version.json"));
    EXPECT_EQ(WebRequests::UpdateDownloadAddress(), base + QStringLiteral("/download/Tavrenk.zip"));
    EXPECT_EQ(WebRequests::ReleaseNotesPage(), base + QStringLiteral("/latest-version"));
    EXPECT_EQ(UpdateService::GetCurrentVersion()->ToString(), QString::fromLatin1(TavrenkBuildInfo::Version));
}

TEST_F(UpdateServiceTest, DocumentsThatOfferAVersionAndOnesThatDoNot)
{
    // The build's version is 1.0.0.
    ASSERT_EQ(UpdateService::GetCurrentVersion(), Version::Parse(u"1.0.0"));
    // Each row is served once and checked both ways; offered is nullopt where no update should be
    // reported.
    const struct
    {
        const char *name;
        QByteArray body;
        int status;
        std::optional<QString> offered;
    } rows[] = {
        { "one more component", R"({"version": "1.0.0.0", "url": "https://elsewhere.test/x.zip"})", 200,
          QStringLiteral("1.0.0.0") },
        { "a JSON number", R"({"version": 2.1})", 200, QStringLiteral("2.1") },
        { "the status is not looked at", R"({"version": "3.0"})", 404, QStringLiteral("3.0") },
        { "not a version", R"({"version": "abc"})", 200, std::nullopt },
        { "a number that is no version", R"({"version": 3})", 200, std::nullopt },
        { "an HTML error page", "<html><body>Not Found</body></html>", 404, std::nullopt },
        { "a JSON array", R"(["2.0"])", 200, std::nullopt },
        { "empty", "", 200, std::nullopt },
    };
    for (const auto &row : rows) {
        Serve(row.body, row.status);
        EXPECT_EQ(Background(), row.offered) << row.name;
        UpdateService service;
        EXPECT_EQ(Interactive(service), row.offered) << row.name;
    }
    // No answer of any kind was an alert.
    EXPECT_TRUE(dialogs.alerts.isEmpty());
}

// A published version equal to or older than 1.0.0 offers nothing; only the interactive check then
// shows one informational alert with a single OK button.
TEST_F(UpdateServiceTest, UpToDateAlertOnlyForInteractiveChecks)
{
    for (const char *published : { "1.0.0", "0.9" }) {
        // Cleared per version so the size check counts just this pass's alert.
        dialogs.alerts.clear();
        Serve(QByteArray(R"({"version": ")") + published + "\"}");
        EXPECT_EQ(Background(), std::nullopt);
        UpdateService service;
        EXPECT_EQ(Interactive(service), std::nullopt);
        ASSERT_EQ(dialogs.alerts.size(), 1) << published;
        EXPECT_EQ(dialogs.alerts[0].Message, QStringLiteral("Tavrenk is up to date"));
        EXPECT_EQ(dialogs.alerts[0].InformativeText, QStringLiteral("You are using the latest version"));
        EXPECT_EQ(dialogs.alerts[0].Buttons, QStringList { QStringLiteral("OK") });
        EXPECT_EQ(dialogs.alerts[0].Style, DialogService::AlertStyle::Informational);
    }
}

TEST_F(UpdateServiceTest, AnIgnoredVersionIsOnlyOfferedInteractively)
{
    Serve(R"({"version": "2.01"})");
    Settings::SetIgnoredUpdateVersion(QStringLiteral("2.1"));
    EXPECT_EQ(Background(), std::nullopt);
    UpdateService service;
    EXPECT_EQ(Interactive(service), QStringLiteral("2.1"));
    Settings::SetIgnoredUpdateVersion(QStringLiteral("2.1.0"));
    EXPECT_EQ(Background(), QStringLiteral("2.1"));
    // An interactive check without a callback of its own uses the background one.
    std::atomic<int> calls = 0;
    // CheckNow with no callback of its own falls back to the one set here.
    service.SetUpdateAvailable([&](const Version &) { ++calls; });
    service.CheckNow();
    ASSERT_TRUE(UpdateService::WaitForIdleForTesting(20s));
    EXPECT_EQ(calls.load(), 1);
    // None of these checks wrote the last-check time; the loop does, as a later test shows.
    EXPECT_FALSE(Settings::LastUpdateCheck());
}

// The last check uses the round-trip format and the snooze the general one. Due at 24 hours but
// not at 23; a future last check or a future snooze blocks; unparsable values count as due;
// reminders off is never due.
TEST_F(UpdateServiceTest, WhenABackgroundCheckIsDue)
{
    const QDateTime now = QDateTime::currentDateTime();
    const auto stamp = [](const QDateTime &moment) { return UpdateDates::FormatRoundTrip(moment); };
    const struct
    {
        const char *name;
        std::optional<QString> lastCheck;
        std::optional<QString> snooze;
        bool noNotifications;
        bool due;
    } rows[] = {
        { "never checked", std::nullopt, std::nullopt, false, true },
        { "23 hours ago", stamp(now.addSecs(-23 * 3600)), std::nullopt, false, false },
        { "24 hours ago", stamp(now.addSecs(-24 * 3600)), std::nullopt, false, true },
        { "in the future", stamp(now.addSecs(3600)), std::nullopt, false, false },
        { "snoozed till tomorrow", stamp(now.addDays(-2)), UpdateDates::FormatGeneral(now.addDays(1)), false, false },
        { "snooze over", stamp(now.addDays(-2)), UpdateDates::FormatGeneral(now.addSecs(-60)), false, true },
        { "unparsable last check", QStringLiteral("yesterday"), std::nullopt, false, true },
        { "unparsable snooze", stamp(now.addDays(-2)), QStringLiteral("later"), false, true },
        { "notifications off", std::nullopt, std::nullopt, true, false },
    };
    for (const auto &row : rows) {
        // Both keys and the reminder flag are reset each row so no row inherits an earlier row's
        // state.
        UserDefaults::Standard().Remove(QStringLiteral("Update.LastCheck"));
        UserDefaults::Standard().Remove(QStringLiteral("Update.NextTimeToCheckUpdates"));
        if (row.lastCheck)
            Settings::SetLastUpdateCheck(*row.lastCheck);
        if (row.snooze)
            Settings::SetNextTimeToCheckUpdates(*row.snooze);
        Settings::SetNoUpdateReminders(row.noNotifications);
        EXPECT_EQ(UpdateService::ShouldCheckNow(now), row.due) << row.name;
    }
}

// The route stalls after its headers, so the loop's request never completes and the last-check
// time can only have been written before the answer.
TEST_F(UpdateServiceTest, TheLoopWritesTheCheckTimeFirstAndStopsPromptly)
{
    // The document never comes: the loop's request hangs until the service goes.
    Route stall;
    stall.stallAfterHeaders = true;
    server.SetRoute(Host(), DocumentPath, stall);
    const QDateTime fixed(QDate(2030, 6, 1), QTime(12, 0, 0, 250), Qt::LocalTime);
    QElapsedTimer stopping;
    {
        // The service takes the clock the loop reads and the pause between its passes.
        UpdateService service([&] { return fixed; }, 20ms);
        service.Start();
        ASSERT_TRUE(WaitUntil([&] { return DocumentRequests() == 1; }));
        // Compared as text: the stored stamp must be exactly the round-trip form of what the clock
        // returned.
        EXPECT_EQ(Settings::LastUpdateCheck(), UpdateDates::FormatRoundTrip(fixed));
        // Started just before the scope ends, so only the destructor is timed.
        stopping.start();
    }
    EXPECT_LT(stopping.elapsed(), 5000);
}

// The clock counts one pass per call. A found update must reach the callback off the main thread,
// and later passes must not fetch again.
TEST_F(UpdateServiceTest, TheLoopReportsOffTheMainThreadAndRespectsTheSnooze)
{
    Serve(R"({"version": "9.0"})");
    std::atomic<int> passes = 0;
    const auto clock = [&] {
        ++passes;
        return QDateTime::currentDateTime();
    };
    {
        std::mutex mutex;
        std::optional<QString> offered;
        bool onMainThread = true;
        UpdateService service(clock, 20ms);
        service.SetUpdateAvailable([&](const Version &version) {
            std::lock_guard lock(mutex);
            offered = version.ToString();
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        service.Start();
        ASSERT_TRUE(WaitUntil([&] {
            std::lock_guard lock(mutex);
            return offered.has_value();
        }));
        // Later passes find the check done less than a day ago.
        const int before = passes.load();
        // More than three further passes with still one request show the fresh last-check time
        // stops refetching.
        ASSERT_TRUE(WaitUntil([&] { return passes.load() > before + 3; }));
        std::lock_guard lock(mutex);
        EXPECT_EQ(offered, QStringLiteral("9.0"));
        EXPECT_FALSE(onMainThread);
        EXPECT_EQ(DocumentRequests(), 1);
        // A plain GET that tells one copy from no other: no User-Agent, no cookie.
        ASSERT_EQ(server.Requests().size(), 1);
        EXPECT_FALSE(server.Requests().first().headers.contains("user-agent"));
        EXPECT_FALSE(server.Requests().first().headers.contains("cookie"));
    }

    // Snoozed: passes run, no request is made.
    server.Reset();
    Serve(R"({"version": "9.0"})");
    // Last checked two days ago, so only the snooze can stop the fetch.
    Settings::SetLastUpdateCheck(UpdateDates::FormatRoundTrip(QDateTime::currentDateTime().addDays(-2)));
    Settings::SetNextTimeToCheckUpdates(UpdateDates::FormatGeneral(QDateTime::currentDateTime().addDays(1)));
    passes = 0;
    {
        UpdateService service(clock, 10ms);
        service.Start();
        ASSERT_TRUE(WaitUntil([&] { return passes.load() >= 5; }));
    }
    EXPECT_EQ(DocumentRequests(), 0);

    // Turned off at launch: no loop at all.
    Settings::SetNoUpdateReminders(true);
    passes = 0;
    {
        UpdateService service(clock, 10ms);
        service.Start();
    }
    EXPECT_EQ(passes.load(), 0);
}

}
