#include "FakePasteboard.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/ClipboardHistoryService.h"

#include <gtest/gtest.h>

namespace {

class ClipboardPollTest : public TempHomeTest
{
};

// The poll thread reads the change count while the GUI thread captures, saves and deletes through the disk
// worker; ThreadSanitizer watches every hand-over.
TEST_F(ClipboardPollTest, PollCaptureAndDiskWorkShareNothingUnguarded)
{
    FakePasteboard pasteboard;
    ClipboardHistoryService history(pasteboard);
    history.Start();
    for (int i = 0; i < 5; ++i) {
        pasteboard.OfferText(QStringLiteral("copy %1").arg(i));
        ASSERT_TRUE(WaitUntil([&] { return history.Entries().size() == size_t(i + 1); }));
        pasteboard.Offer({ { Pasteboard::PngType, "not really a picture" } });
        history.Capture();
        history.Remove(history.Entries().front());
        history.MoveToTop(history.Entries().back());
    }
    history.Clear();
    EXPECT_TRUE(history.WaitForDiskWork(std::chrono::seconds(10)));
    history.Dispose();
    EXPECT_FALSE(history.IsRunning());
}

}
