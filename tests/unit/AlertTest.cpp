/*
 * Tests that Alert::Run passes its message, details, button and style to the dialog service on the
 * main thread, even when Run is called from another thread. A recording dialog service stands in
 * for the real one for the whole test and is cleared again in the fixture's destructor.
 */
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/Alert.h"
#include "platform/DialogService.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class RecordingDialogs : public DialogService
{
public:
    // Notes the alert and whether it runs on the thread that built this object, then answers with
    // FirstButton.
    int RunAlert(const Alert &alert) override
    {
        alerts.append(alert);
        onMainThread.append(std::this_thread::get_id() == mainThread);
        return FirstButton;
    }
    QList<Alert> alerts;
    QList<bool> onMainThread;
    // Set at construction, which happens on the thread running the test.
    std::thread::id mainThread = std::this_thread::get_id();
};

class AlertTest : public TempHomeTest
{
protected:
    AlertTest() { DialogService::SetForTesting(&dialogs); }
    // Clearing the pointer keeps later code from reaching this fixture's dialogs after they are
    // destroyed.
    ~AlertTest() override { DialogService::SetForTesting(nullptr); }
    RecordingDialogs dialogs;
};

TEST_F(AlertTest, RunsOnTheMainThreadWithItsFieldsAndOneButton)
{
    ::Alert informational;
    informational.MessageText = QStringLiteral("Message");
    informational.InformativeText = QStringLiteral("Details <b>as text</b>");
    // The worker thread is joined before the check, so Run has returned by then.
    std::thread([&] { informational.Run(); }).join();
    // Posted, never shown synchronously.
    EXPECT_TRUE(dialogs.alerts.isEmpty());
    ::Alert warning;
    warning.Style = ::Alert::WarningStyle;
    warning.ButtonTitle = QStringLiteral("Close");
    warning.Run();
    ::Alert critical;
    critical.Style = ::Alert::CriticalStyle;
    critical.Run();
    // The three alerts arrive in the order Run was called on them.
    ASSERT_TRUE(WaitUntil([&] { return dialogs.alerts.size() == 3; }));
    EXPECT_EQ(dialogs.alerts[0].Message, QStringLiteral("Message"));
    EXPECT_EQ(dialogs.alerts[0].InformativeText, QStringLiteral("Details <b>as text</b>"));
    // With no ButtonTitle set there is a single OK button, and with no Style set the alert is
    // informational.
    EXPECT_EQ(dialogs.alerts[0].Buttons, QStringList { QStringLiteral("OK") });
    EXPECT_EQ(dialogs.alerts[0].Style, DialogService::AlertStyle::Informational);
    EXPECT_EQ(dialogs.alerts[1].Buttons, QStringList { QStringLiteral("Close") });
    EXPECT_EQ(dialogs.alerts[1].Style, DialogService::AlertStyle::Warning);
    EXPECT_EQ(dialogs.alerts[2].Style, DialogService::AlertStyle::Critical);
    EXPECT_EQ(dialogs.onMainThread, (QList<bool> { true, true, true }));
}

}
