#include "FakePasteboard.h"
#include "TempHome.h"
#include "TestImages.h"
#include "WaitUntil.h"

#include "Services/ClipboardHistoryService.h"
#include "Services/StorageFailures.h"
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>

namespace {

class FullDiskThreadsTest : public TempHomeTest
{
};

// The disk worker meets a full disk and reports it while the GUI thread copies and the poll runs; the pictures
// kept for later and the unsaved state cross threads; ThreadSanitizer watches every hand-over.
TEST_F(FullDiskThreadsTest, FailuresReportedFromTheDiskWorkerShareNothingUnguarded)
{
    std::atomic<bool> full { true };
    AtomicFile::SetWriteFailureForTesting([&full](const QString &) { return full.load() ? ENOSPC : 0; });
    FakePasteboard pasteboard;
    ClipboardHistoryService history(pasteboard);
    history.Start();
    const QByteArray png = TestImages::Png(TestImages::Filled(3, 3, Qt::red));
    const auto copy = [&](int i) {
        pasteboard.OfferText(QStringLiteral("copy %1").arg(i));
        history.Capture();
        pasteboard.Offer({ { Pasteboard::PngType, png } });
        history.Capture();
    };
    for (int i = 0; i < 3; ++i)
        copy(i);
    ASSERT_TRUE(history.WaitForDiskWork(std::chrono::seconds(10)));
    EXPECT_FALSE(StorageFailures::Unsaved().isEmpty());
    full = false;
    for (int i = 3; i < 5; ++i)
        copy(i);
    history.Dispose();
    EXPECT_TRUE(history.FinishBeforeQuit(std::chrono::seconds(10)));
    EXPECT_TRUE(StorageFailures::Unsaved().isEmpty()) << StorageFailures::Unsaved().join('\n').toStdString();
    AtomicFile::SetWriteFailureForTesting({});
}

}
