#include "TempHome.h"
#include "XvfbServer.h"

#include "platform/DisplayLoss.h"
#include "platform/Logging.h"
#include "platform/x11/X11DisplayLoss.h"

#include <QFile>
#include <QTemporaryFile>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// What the process writes to its standard error while it lives: where Qt's own message handler prints.
class StandardErrorCapture
{
public:
    StandardErrorCapture()
    {
        std::fflush(stderr);
        m_file.open();
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { Restore(); }

    QByteArray Text()
    {
        Restore();
        QFile file(m_file.fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    void Restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

class DisplayLossLogTest : public TempHomeTest
{
protected:
    ~DisplayLossLogTest() override { X11DisplayLoss::WatchConnectionForTesting(nullptr); }
};

// Once Qt's connection is broken, what Qt says about it is the loss the program reports in its own words; what
// the program says itself (a save failing on the way out) still reaches the log.
TEST_F(DisplayLossLogTest, OnlyQtsOwnMessagesAreDroppedOnceItsConnectionIsBroken)
{
    X11DisplayLoss::Install();
    int handled = 0;
    DisplayLoss::SetHandler([&handled] { ++handled; });
    XvfbServer xvfb;
    ASSERT_TRUE(xvfb.IsRunning()) << xvfb.Error().toStdString();
    xcb_connection_t *connection = xcb_connect(xvfb.Display().toLocal8Bit().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(connection));
    X11DisplayLoss::WatchConnectionForTesting(connection);

    xvfb.Stop();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    ASSERT_TRUE(xcb_connection_has_error(connection));

    StandardErrorCapture captured;
    qCWarning(lcStorage, "Cannot save the history on the way out");
    qWarning("The X11 connection broke: I/O error");
    const QByteArray text = captured.Text();
    EXPECT_TRUE(text.contains("tavrenk.storage: Cannot save the history on the way out")) << text.constData();
    EXPECT_FALSE(text.contains("The X11 connection broke")) << text.constData();
    // Qt's complaint, on the GUI thread, is where the loss is handled: Qt ends the process right after it.
    EXPECT_EQ(handled, 1);
    X11DisplayLoss::WatchConnectionForTesting(nullptr);
    xcb_disconnect(connection);
}

}
