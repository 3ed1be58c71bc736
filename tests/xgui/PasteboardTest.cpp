#include "platform/Pasteboard.h"
#include "ClipOwner.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

namespace {

class PasteboardTest : public TempHomeTest
{
protected:
    Pasteboard &pasteboard = Pasteboard::Shared();
};

TEST_F(PasteboardTest, OnlyTheClipboardMovesTheCountAndOwnWritesMoveItOnce)
{
    ClipOwner primary(home.Root());
    ClipOwner clipboard(home.Root());
    const int64_t start = pasteboard.ChangeCount();
    ASSERT_TRUE(primary.Own({ { QStringLiteral("text/plain"), "selected with the mouse" } }, true));
    ASSERT_TRUE(clipboard.Own({ { QStringLiteral("text/plain"), "copied" } }));
    // The server reports selection changes in order: once the clipboard's has arrived, the primary's has too.
    ASSERT_TRUE(WaitUntil([&] { return pasteboard.ChangeCount() == start + 1; }));
    EXPECT_EQ(pasteboard.Text(), QStringLiteral("copied"));

    pasteboard.WriteText(QStringLiteral("ours"));
    EXPECT_EQ(pasteboard.ChangeCount(), start + 2);
    // A round trip through another client: any late notice of our own write would have arrived by now.
    EXPECT_EQ(ClipOwner::Read(QStringLiteral("text/plain")), QByteArray("ours"));
    EXPECT_EQ(pasteboard.ChangeCount(), start + 2);

    pasteboard.WriteData({ { Pasteboard::PngType, "png bytes" }, { Pasteboard::TiffType, "tiff bytes" } });
    EXPECT_EQ(pasteboard.ChangeCount(), start + 3);
    EXPECT_EQ(ClipOwner::Read(QStringLiteral("image/png")), QByteArray("png bytes"));
    EXPECT_EQ(ClipOwner::Read(QStringLiteral("image/tiff")), QByteArray("tiff bytes"));
    EXPECT_EQ(pasteboard.ChangeCount(), start + 3);
}

TEST_F(PasteboardTest, ReportsTypesUnderTheProgramsNames)
{
    ClipOwner owner(home.Root());
    int offers = 0;
    // Each offer carries a marker of its own: the end of the previous owner moves the count too.
    const auto offer = [&](QList<QPair<QString, QByteArray>> typed) {
        const QString marker = QStringLiteral("application/x-offer-%1").arg(++offers);
        typed.append({ marker, "m" });
        EXPECT_TRUE(owner.Own(typed));
        EXPECT_TRUE(WaitUntil([&] { return pasteboard.Types().contains(marker); }));
    };

    offer({ { QStringLiteral("text/plain"), "x" },
            { QStringLiteral("image/png"), "p" },
            { QStringLiteral("image/tiff"), "t" } });
    QStringList types = pasteboard.Types();
    EXPECT_TRUE(types.contains(Pasteboard::PlainTextType));
    EXPECT_TRUE(types.contains(Pasteboard::PngType));
    EXPECT_TRUE(types.contains(Pasteboard::TiffType));
    for (const char *housekeeping : { "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "application/x-qt-image" })
        EXPECT_FALSE(types.contains(QLatin1String(housekeeping))) << housekeeping;
    EXPECT_EQ(pasteboard.Data(Pasteboard::PngType), QByteArray("p"));
    EXPECT_FALSE(types.contains(Pasteboard::ConcealedType));

    struct Hint
    {
        QByteArray value;
        bool concealed;
    };
    for (const Hint &hint : { Hint { "secret", true }, Hint { "", true }, Hint { "public", false } }) {
        offer({ { QStringLiteral("text/plain"), "hunter2" },
                { QStringLiteral("x-kde-passwordManagerHint"), hint.value } });
        EXPECT_EQ(pasteboard.Types().contains(Pasteboard::ConcealedType), hint.concealed) << hint.value.constData();
    }
    offer({ { QStringLiteral("text/plain"), "x" }, { Pasteboard::TransientType, "" } });
    EXPECT_TRUE(pasteboard.Types().contains(Pasteboard::TransientType));

    offer({ { QStringLiteral("text/uri-list"),
              "# comment\r\nfile:///tmp/a%20b\r\nhttps://example.org/\r\nfile:///tmp/c\r\n" } });
    EXPECT_TRUE(pasteboard.Types().contains(Pasteboard::FileUrlType));
    EXPECT_EQ(pasteboard.FileUrlStrings(),
              (QStringList { QStringLiteral("file:///tmp/a%20b"), QStringLiteral("file:///tmp/c") }));

    // A browser's copied link.
    const QString link = QStringLiteral("https://example.org/\nExample");
    offer({ { QStringLiteral("text/x-moz-url"),
              QByteArray(reinterpret_cast<const char *>(link.utf16()), link.size() * 2) },
            { QStringLiteral("text/plain"), "https://example.org/" } });
    EXPECT_TRUE(pasteboard.FileUrlStrings().isEmpty());
    EXPECT_EQ(pasteboard.Text(), QStringLiteral("https://example.org/"));

    const int64_t count = pasteboard.ChangeCount();
    owner.Exit();
    ASSERT_TRUE(WaitUntil([&] { return pasteboard.ChangeCount() > count; }));
    EXPECT_TRUE(pasteboard.Types().isEmpty());
}

}
