/*
 * Installs the build once into a temporary prefix with CMake and checks what lands there: the file
 * list, the desktop and metainfo validators, the program's answers on the command line, and a run
 * on a private X server. SetUpTestSuite runs the install before any test and keeps its result, and
 * each test's SetUp stops at once when that install failed. OpenedFiles learns through inotify
 * which resources the running process opens. ProcessWindowShot cuts the process's window from the
 * screen, so the panel's top band can be compared with the rail picture decoded from the installed
 * resources.
 */
#include "AppProcess.h"
#include "InstalledFiles.h"
#include "PanelWindows.h"
#include "RailShot.h"
#include "TempHome.h"
#include "WaitUntil.h"
#include "XTestDriver.h"
#include "XvfbServer.h"

#include "Services/Settings.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// One install of this build into a temporary prefix, shared by the tests of this file.
class InstallTest : public TempHomeTest
{
protected:
    // Runs once before the first test; the temporary folder lives until TearDownTestSuite, so
    // every test of the suite reads one prefix.
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<QTemporaryDir>();
        // The exit code and merged output are kept, not asserted, so that SetUp can print them in
        // each test that depends on them.
        s_install = RunProgram(QStringLiteral(TAVRENK_CMAKE_COMMAND),
                               { "--install", TAVRENK_BUILD_DIR, "--prefix", Prefix() });
    }
    static void TearDownTestSuite() { s_folder.reset(); }
    void SetUp() override { ASSERT_EQ(s_install.ExitCode, 0) << s_install.Output.constData(); }

    // Dereferences s_folder, so it is only valid between SetUpTestSuite and TearDownTestSuite.
    static QString Prefix() { return s_folder->path() + QStringLiteral("/prefix"); }
    static QString Program() { return Prefix() + QStringLiteral("/bin/tavrenk"); }

    static inline std::unique_ptr<QTemporaryDir> s_folder;
    static inline Ran s_install;
};

TEST_F(InstallTest, OneProgramAndTheDesktopsFiles)
{
    QStringList executables;
    QStringList files;
    // Only files are listed, hidden ones too, so a dotfile left by the install still counts.
    QDirIterator it(Prefix(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(Prefix()).relativeFilePath(path);
        files << relative;
        // Goes by the permission bits, so any file installed with an execute bit breaks the exact
        // comparison below.
        if (QFileInfo(path).isExecutable())
            executables << relative;
    }
    EXPECT_EQ(executables, QStringList { "bin/tavrenk" });
    // ExpectedFiles is a lower bound: extra plain files pass unless one of the patterns below
    // catches them.
    for (const QString &expected : ExpectedFiles())
        EXPECT_TRUE(files.contains(expected)) << expected.toStdString();
    // Nothing of a self-updating folder or of the build tree's layout.
    EXPECT_TRUE(files.filter(QRegularExpression("^(bin/resources|bin/README|Tavrenk\\.app|self-update|lib)")).isEmpty())
        << files.join(u' ').toStdString();
    EXPECT_TRUE(files.filter(QRegularExpression("^share/tavrenk/desktop")).isEmpty());

    const Ran desktop = RunProgram(QStringLiteral("desktop-file-validate"),
                                   { Prefix() + QStringLiteral("/share/applications/tavrenk.desktop") });
    EXPECT_EQ(desktop.ExitCode, 0) << desktop.Output.constData();
    // Warnings still leave the exit code at 0; the empty output demands that none are printed.
    EXPECT_TRUE(desktop.Output.trimmed().isEmpty()) << desktop.Output.constData();
    const Ran metainfo = RunProgram(
        QStringLiteral("appstreamcli"),
        { "validate", "--no-net", Prefix() + QStringLiteral("/share/metainfo/com.morsquel.Tavrenk.metainfo.xml") });
    EXPECT_EQ(metainfo.ExitCode, 0) << metainfo.Output.constData();
}

TEST_F(InstallTest, TheInstalledProgramAnswersWithoutADisplay)
{
    // The temporary home goes into the environment, so the program cannot read the user's own
    // settings.
    auto environment = AppProcess::BaseEnvironment();
    home.ApplyTo(environment);
    struct Case
    {
        QStringList Arguments;
        int ExitCode;
        const char *Output;
    };
    // Output is a regular expression. In the third case, exit code 2 and a leading "\n" require
    // some other line before the usage, which ends the output.
    const Case cases[] = {
        { { "--version" }, 0, "^Tavrenk " TAVRENK_VERSION "\n$" },
        { { "--help" }, 0, "^Usage: tavrenk \\[--help \\| --version\\]\n(.|\n)*--version" },
        { { "--display", ":0" }, 2, "\nUsage: tavrenk \\[--help \\| --version\\]\n$" },
    };
    for (const Case &c : cases) {
        // Each failure in the loop is labelled with the arguments of its case.
        SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
        AppProcess app(Program());
        ASSERT_TRUE(app.Start(environment, c.Arguments));
        EXPECT_EQ(app.WaitForExit(), c.ExitCode);
        EXPECT_TRUE(QString::fromUtf8(app.Output()).contains(QRegularExpression(c.Output))) << app.Output().constData();
    }
}

// Files the process opens inside watched folders, by name.
class OpenedFiles
{
public:
    // The descriptor is non-blocking, so Names can drain the queue without waiting for the next
    // event.
    explicit OpenedFiles(const QStringList &folders)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const QString &folder : folders)
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN);
    }
    ~OpenedFiles() { ::close(m_fd); }
    OpenedFiles(const OpenedFiles &) = delete;
    OpenedFiles &operator=(const OpenedFiles &) = delete;

    // Appends every queued event's name to m_names, so the list grows over calls and may hold a
    // name more than once. The loop ends when read returns 0 or -1, which it does once the queue
    // is empty.
    const QStringList &Names()
    {
        // The alignment makes it valid to cast the buffer to inotify_event.
        alignas(inotify_event) char buffer[8192];
        ssize_t length = 0;
        while ((length = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                // An event with len 0 concerns the watched folder itself and carries no file name.
                if (event->len > 0)
                    m_names << QString::fromUtf8(event->name);
                // Each record is the header plus len bytes of name, padded with NULs, so the next
                // record starts here.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return m_names;
    }

private:
    int m_fd;
    QStringList m_names;
};

// The viewable top-level window of the process (the largest, when there are several), cut from the screen.
std::optional<QImage> ProcessWindowShot(Display *display, long pid)
{
    const std::optional<QRect> found = PanelWindows::LargestWindow(display, pid, false);
    if (!found || found->isEmpty())
        return std::nullopt;
    const QRect best = *found;
    // Reads the root window over the window's rectangle, so the shot is what the screen shows
    // there, including anything on top.
    XImage *image = XGetImage(display, DefaultRootWindow(display), best.x(), best.y(), best.width(), best.height(),
                              AllPlanes, ZPixmap);
    if (!image)
        return std::nullopt;
    QImage shot(best.size(), QImage::Format_RGB32);
    for (int y = 0; y < best.height(); ++y) {
        for (int x = 0; x < best.width(); ++x)
            shot.setPixel(x, y, static_cast<QRgb>(XGetPixel(image, x, y)) | 0xff000000u);
    }
    XDestroyImage(image);
    return shot;
}

TEST_F(InstallTest, TheInstalledProgramFindsItsResources)
{
    // The test decodes its copy of the picture from the installed folder, then clears the override
    // so that later code uses its default folder again.
    const QString resources = Prefix() + QStringLiteral("/share/tavrenk");
    Bundle::SetResourceFolderForTesting(resources);
    const RailShot::Picture picture = RailShot::Vivid();
    Bundle::SetResourceFolderForTesting({});
    ASSERT_FALSE(picture.Decoded.isNull());
    // These settings go to the temporary home before the program starts; Synchronize writes them
    // out so that the separate process reads them.
    Settings::SetRailImageName(picture.Preset.Name());
    Settings::SetWelcomeShown(true);
    Settings::SetPanelNoOpenAnimation(true);
    Settings::SetTriggerHotkey({ 49, 2048 });
    ASSERT_TRUE(UserDefaults::Standard().Synchronize());

    XvfbServer xvfb;
    ASSERT_TRUE(xvfb.IsRunning()) << xvfb.Error().toStdString();
    auto environment = AppProcess::BaseEnvironment();
    home.ApplyTo(environment);
    environment["DISPLAY"] = xvfb.Display().toStdString();
    // The watch starts before the program does, so no open is missed.
    OpenedFiles opened({ resources, resources + QStringLiteral("/rail") });

    AppProcess app(Program());
    ASSERT_TRUE(app.Start(environment));
    // The tray item's symbol comes from the installed resources.
    EXPECT_TRUE(WaitUntil([&] { return opened.Names().contains(QStringLiteral("tray-symbol.svg")); }, 30s))
        << opened.Names().join(u' ').toStdString() << app.Output().constData();

    // The panel, called up by the hot key, shows the chosen rail picture across its top.
    Display *display = XOpenDisplay(xvfb.Display().toLocal8Bit().constData());
    ASSERT_NE(display, nullptr);
    XTestDriver hand(xvfb.Display());
    // The band is the rail: with an icon size of 32, for example, the top 48 rows of the shot.
    const int railThickness = Settings::RailIconSize() + 16;
    QImage band;
    // Each round either compares the band of a window that is shown, or presses the hot key and
    // waits up to 2 s for a window. This repeats until the 30 s run out.
    const bool shown = WaitUntil(
        [&] {
            if (const std::optional<QImage> shot = ProcessWindowShot(display, static_cast<long>(app.Pid()))) {
                band = shot->copy(0, 0, shot->width(), railThickness);
                return RailShot::Shows(band, picture.Decoded);
            }
            // Alt is held down around the space press and release, like a person typing the chord.
            hand.Key("Alt_L", true);
            hand.Key("space", true);
            hand.Key("space", false);
            hand.Key("Alt_L", false);
            WaitUntil([&] { return ProcessWindowShot(display, static_cast<long>(app.Pid())).has_value(); }, 2s);
            return false;
        },
        30s);
    EXPECT_TRUE(shown) << picture.Preset.Name().toStdString() << ": the rail shows "
                       << RailShot::ProbeMean(band).name().toStdString() << ", the picture "
                       << RailShot::ProbeMean(RailShot::Covered(picture.Decoded, band.size())).name().toStdString()
                       << "\n"
                       << app.Output().constData();
    // Checks that the chosen picture's file was opened from the installed rail folder.
    EXPECT_TRUE(opened.Names().contains(picture.Preset.Resource() + QStringLiteral(".heic")));
    XCloseDisplay(display);

    // SIGTERM must lead to a clean exit with code 0.
    app.Signal(SIGTERM);
    EXPECT_EQ(app.WaitForExit(), 0) << app.Output().constData();
}

}
