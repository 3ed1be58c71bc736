#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/PasteService.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

// A viewable top-level window whose WM_CLASS instance name is `instance`; None when there is none.
Window ViewableWindowOfClass(Display *display, const char *instance)
{
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return None;
    Window found = None;
    for (unsigned int i = 0; i < count && found == None; ++i) {
        XWindowAttributes attributes;
        XClassHint hint {};
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable
            || !XGetClassHint(display, children[i], &hint)) {
            continue;
        }
        if (qstrcmp(hint.res_name, instance) == 0)
            found = children[i];
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    if (children)
        XFree(children);
    return found;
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

    // Starts the terminal reading `bytes` bytes and gives its window the keyboard: the window its program names
    // in $WINDOWID, or else its viewable top-level window of class `instance`.
    void StartTerminal(const QString &program, QStringList arguments, qsizetype bytes, const char *instance)
    {
        ASSERT_NE(display, nullptr);
        const QString script = QStringLiteral("echo \"$WINDOWID\" > '%1'; stty raw -echo; head -c %2 > '%3'")
                                   .arg(idFile)
                                   .arg(bytes)
                                   .arg(outFile);
        arguments << QStringLiteral("-e") << QStringLiteral("sh") << QStringLiteral("-c") << script;
        terminal.setProcessChannelMode(QProcess::MergedChannels);
        terminal.start(program, arguments);
        ASSERT_TRUE(terminal.waitForStarted(10000));
        ASSERT_TRUE(WaitUntil([&] { return QFile::exists(idFile); }, 20s)) << terminal.readAll().constData();
        Window window = ReadAll(idFile).trimmed().toULong();
        ASSERT_TRUE(WaitUntil(
            [&] {
                if (window == None)
                    window = ViewableWindowOfClass(display, instance);
                XWindowAttributes attributes;
                if (window == None || !XGetWindowAttributes(display, window, &attributes)
                    || attributes.map_state != IsViewable) {
                    return false;
                }
                XSetInputFocus(display, window, RevertToParent, CurrentTime);
                Window focus = None;
                int revert = 0;
                XGetInputFocus(display, &focus, &revert);
                return focus == window;
            },
            20s));
    }

    // A picture has no text form: nothing may reach the terminal, not even the Ctrl+V byte. Then the text.
    void PasteAPictureThenTheText(const QByteArray &expected)
    {
        PasteService::PastePngData(SmallPng());
        PasteService::CopyText(QString::fromUtf8(expected));
        PasteService::SynthesizeCmdV();
        EXPECT_TRUE(WaitUntil(
            [&] { return terminal.state() == QProcess::NotRunning || ReadAll(outFile).size() >= expected.size(); },
            10s));
        EXPECT_EQ(ReadAll(outFile), expected);
    }

    Display *display;
    QProcess terminal;
    const QString idFile = home.Root() + QStringLiteral("/terminal-window");
    const QString outFile = home.Root() + QStringLiteral("/typed");
};

const QByteArray Sample = QStringLiteral("pasted: h\u00e9llo $HOME `date` 'q' \"d\" \\ ~ \u20ac|end").toUtf8();

TEST_F(TerminalPasteTest, XtermReceivesExactlyTheTextAndNothingForAPicture)
{
    StartTerminal(QStringLiteral("xterm"), { QStringLiteral("-u8") }, Sample.size(), "xterm");
    PasteAPictureThenTheText(Sample);
}

// A VTE terminal (GTK): Debian's lxterminal.
TEST_F(TerminalPasteTest, LxterminalReceivesExactlyTheTextAndNothingForAPicture)
{
    StartTerminal(QStringLiteral("lxterminal"), { QStringLiteral("--no-remote") }, Sample.size(), "lxterminal");
    PasteAPictureThenTheText(Sample);
}

}
