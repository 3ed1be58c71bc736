#include "platform/Pasteboard.h"
#include "ClipOwner.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

namespace {

// Qt stamps a clipboard write with the time of the last event its own connection handled, and the server refuses a
// write older than the current owner's claim. Hands Qt's connection an event of the server's present time (a
// property change on a window of its own), and returns once Qt has handled it.
void BringQtsTimeUpToDate()
{
    class PropertyChangeSeen : public QAbstractNativeEventFilter
    {
    public:
        PropertyChangeSeen(xcb_window_t window, xcb_atom_t atom)
            : m_window(window)
            , m_atom(atom)
        {
        }
        bool Seen() const { return m_seen; }
        // Filters run just before Qt handles the event, in the same call, so Qt has its time once this is seen.
        bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
        {
            const auto *event = static_cast<const xcb_generic_event_t *>(message);
            if (type == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
                m_seen = m_seen || (notify->window == m_window && notify->atom == m_atom);
            }
            return false;
        }

    private:
        xcb_window_t m_window;
        xcb_atom_t m_atom;
        bool m_seen = false;
    };

    QWindow window;
    window.create();
    xcb_connection_t *connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const auto windowId = xcb_window_t(window.winId());
    PropertyChangeSeen seen(windowId, XCB_ATOM_CUT_BUFFER0);
    qGuiApp->installNativeEventFilter(&seen);
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, windowId, XCB_ATOM_CUT_BUFFER0, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(connection);
    const bool handled = WaitUntil([&] { return seen.Seen(); });
    qGuiApp->removeNativeEventFilter(&seen);
    ASSERT_TRUE(handled);
}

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
    // Under load the reader's connection can see the copy well before Qt's own does, and a write stamped before
    // the copy would be refused (a refused write has a test of its own, in the reader's).
    ASSERT_NO_FATAL_FAILURE(BringQtsTimeUpToDate());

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
