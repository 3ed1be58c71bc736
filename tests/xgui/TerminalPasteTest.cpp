#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/PasteService.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <X11/Xlib.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray SmallPng()
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(qRgb(1, 2, 3));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return png;
}

// A terminal in front whose program reads its input raw into a file, byte for byte: what a paste typed there
// becomes, with no line discipline or echo in between.
class TerminalPasteTest : public TempHomeTest
{
protected:
    TerminalPasteTest()
        : display(XOpenDisplay(nullptr))
    {
    }
    ~TerminalPasteTest() override
    {
        terminal.kill();
        terminal.waitForFinished(5000);
        if (display)
            XCloseDisplay(display);
    }

    // Starts the terminal reading `bytes` bytes and gives its window the keyboard.
    void StartTerminal(const QString &program, QStringList arguments, qsizetype bytes)
    {
        ASSERT_NE(display, nullptr);
        const QString script = QStringLiteral("echo $WINDOWID > '%1'; stty raw -echo; head -c %2 > '%3'")
                                   .arg(idFile).arg(bytes).arg(outFile);
        arguments << QStringLiteral("-e") << QStringLiteral("sh") << QStringLiteral("-c") << script;
        terminal.setProcessChannelMode(QProcess::MergedChannels);
        terminal.start(program, arguments);
        ASSERT_TRUE(terminal.waitForStarted(10000));
        ASSERT_TRUE(WaitUntil([&] { return ReadAll(idFile).trimmed().toULong() != 0; }, 20s)) << terminal.readAll().constData();
        const Window window = ReadAll(idFile).trimmed().toULong();
        ASSERT_TRUE(WaitUntil([&] {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
                return false;
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            Window focus = None;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            return focus == window;
        }, 20s));
    }

    Display *display;
    QProcess terminal;
    const QString idFile = home.Root() + QStringLiteral("/terminal-window");
    const QString outFile = home.Root() + QStringLiteral("/typed");
};

TEST_F(TerminalPasteTest, XtermReceivesExactlyTheTextAndNothingForAPicture)
{
    const QString text = QStringLiteral("pasted: h\u00e9llo $HOME `date` 'q' \"d\" \\ ~ \u20ac|end");
    const QByteArray expected = text.toUtf8();
    StartTerminal(QStringLiteral("xterm"), { QStringLiteral("-u8") }, expected.size());

    // A picture has no text form: nothing may reach the terminal, not even the Ctrl+V byte.
    PasteService::PastePngData(SmallPng());
    PasteService::CopyText(text);
    PasteService::SynthesizeCmdV();
    EXPECT_TRUE(WaitUntil([&] { return terminal.state() == QProcess::NotRunning || ReadAll(outFile).size() >= expected.size(); }, 10s));
    EXPECT_EQ(ReadAll(outFile), expected);
}

}
