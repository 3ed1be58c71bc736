#include "AppProcess.h"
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

struct Ran
{
    int ExitCode = -1;
    QByteArray Output;
};

Ran RunProgram(const QString &program, const QStringList &arguments, const QString &folder = {},
               std::chrono::milliseconds deadline = 120s)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return { -1, QByteArray("cannot start ") + program.toUtf8() };
    if (!process.waitForFinished(static_cast<int>(deadline.count()))) {
        process.kill();
        process.waitForFinished();
        return { -1, process.readAll() + "\n(timed out)" };
    }
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll() };
}

// Every file the install and the Debian package must hold, relative to the prefix.
const QStringList &ExpectedFiles()
{
    static const QStringList files {
        "bin/tavrenk",
        "share/tavrenk/tavrenk.svg",
        "share/tavrenk/tray-symbol.svg",
        "share/tavrenk/rail/rail-alps.heic",
        "share/tavrenk/symbols/chevron.right.svg",
        "share/applications/tavrenk.desktop",
        "share/icons/hicolor/scalable/apps/tavrenk.svg",
        "share/icons/hicolor/16x16/apps/tavrenk.png",
        "share/icons/hicolor/32x32/apps/tavrenk.png",
        "share/icons/hicolor/48x48/apps/tavrenk.png",
        "share/icons/hicolor/128x128/apps/tavrenk.png",
        "share/metainfo/com.morsquel.Tavrenk.metainfo.xml",
        "share/doc/tavrenk/README.md",
        "share/man/man1/tavrenk.1.gz",
    };
    return files;
}

// One install of this build into a temporary prefix, shared by the tests of this file.
class InstallTest : public TempHomeTest
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<QTemporaryDir>();
        s_install = RunProgram(QStringLiteral(TAVRENK_CMAKE_COMMAND),
                               { "--install", TAVRENK_BUILD_DIR, "--prefix", Prefix() });
    }
    static void TearDownTestSuite() { s_folder.reset(); }
    void SetUp() override { ASSERT_EQ(s_install.ExitCode, 0) << s_install.Output.constData(); }

    static QString Prefix() { return s_folder->path() + QStringLiteral("/prefix"); }
    static QString Program() { return Prefix() + QStringLiteral("/bin/tavrenk"); }

    static inline std::unique_ptr<QTemporaryDir> s_folder;
    static inline Ran s_install;
};

TEST_F(InstallTest, OneProgramAndTheDesktopsFiles)
{
    QStringList executables;
    QStringList files;
    QDirIterator it(Prefix(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(Prefix()).relativeFilePath(path);
        files << relative;
        if (QFileInfo(path).isExecutable())
            executables << relative;
    }
    EXPECT_EQ(executables, QStringList { "bin/tavrenk" });
    for (const QString &expected : ExpectedFiles())
        EXPECT_TRUE(files.contains(expected)) << expected.toStdString();
    // Nothing of a self-updating folder or of the build tree's layout.
    EXPECT_TRUE(files.filter(QRegularExpression("^(bin/resources|bin/README|Tavrenk\\.app|self-update|lib)")).isEmpty())
        << files.join(u' ').toStdString();
    EXPECT_TRUE(files.filter(QRegularExpression("^share/tavrenk/desktop")).isEmpty());

    const Ran desktop = RunProgram(QStringLiteral("desktop-file-validate"),
                                   { Prefix() + QStringLiteral("/share/applications/tavrenk.desktop") });
    EXPECT_EQ(desktop.ExitCode, 0) << desktop.Output.constData();
    EXPECT_TRUE(desktop.Output.trimmed().isEmpty()) << desktop.Output.constData();
    const Ran metainfo = RunProgram(
        QStringLiteral("appstreamcli"),
        { "validate", "--no-net", Prefix() + QStringLiteral("/share/metainfo/com.morsquel.Tavrenk.metainfo.xml") });
    EXPECT_EQ(metainfo.ExitCode, 0) << metainfo.Output.constData();
}

TEST_F(InstallTest, TheInstalledProgramAnswersWithoutADisplay)
{
    auto environment = AppProcess::BaseEnvironment();
    home.ApplyTo(environment);
    struct Case
    {
        QStringList Arguments;
        int ExitCode;
        const char *Output;
    };
    const Case cases[] = {
        { { "--version" }, 0, "^Tavrenk " TAVRENK_VERSION "\n$" },
        { { "--help" }, 0, "^Usage: tavrenk \\[--help \\| --version\\]\n(.|\n)*--version" },
        { { "--display", ":0" }, 2, "\nUsage: tavrenk \\[--help \\| --version\\]\n$" },
    };
    for (const Case &c : cases) {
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
    explicit OpenedFiles(const QStringList &folders)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const QString &folder : folders)
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN);
    }
    ~OpenedFiles() { ::close(m_fd); }
    OpenedFiles(const OpenedFiles &) = delete;
    OpenedFiles &operator=(const OpenedFiles &) = delete;

    const QStringList &Names()
    {
        alignas(inotify_event) char buffer[8192];
        ssize_t length = 0;
        while ((length = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0)
                    m_names << QString::fromUtf8(event->name);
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
    const QString resources = Prefix() + QStringLiteral("/share/tavrenk");
    Bundle::SetResourceFolderForTesting(resources);
    const RailShot::Picture picture = RailShot::Vivid();
    Bundle::SetResourceFolderForTesting({});
    ASSERT_FALSE(picture.Decoded.isNull());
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
    const int railThickness = Settings::RailIconSize() + 16;
    QImage band;
    const bool shown = WaitUntil(
        [&] {
            if (const std::optional<QImage> shot = ProcessWindowShot(display, static_cast<long>(app.Pid()))) {
                band = shot->copy(0, 0, shot->width(), railThickness);
                return RailShot::Shows(band, picture.Decoded);
            }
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
    EXPECT_TRUE(opened.Names().contains(picture.Preset.Resource() + QStringLiteral(".heic")));
    XCloseDisplay(display);

    app.Signal(SIGTERM);
    EXPECT_EQ(app.WaitForExit(), 0) << app.Output().constData();
}

// The package of an optimized build, made as the README has a packager make it (the release_package test).
class PackageTest : public TempHomeTest
{
protected:
    static QString Package()
    {
        return QStringLiteral(TAVRENK_RELEASE_PACKAGES "/tavrenk_" TAVRENK_VERSION "_amd64.deb");
    }

    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo::exists(Package()))
            << Package().toStdString() << " is missing: the release_package test makes it\n"
            << QDir(QStringLiteral(TAVRENK_RELEASE_PACKAGES)).entryList().join(u' ').toStdString();
    }
};

TEST_F(PackageTest, DebianPackageListsTheFilesAndPassesLintian)
{
    const Ran contents = RunProgram(QStringLiteral("dpkg-deb"), { "--contents", Package() });
    ASSERT_EQ(contents.ExitCode, 0) << contents.Output.constData();
    for (const QString &expected : ExpectedFiles())
        EXPECT_TRUE(contents.Output.contains(" ./usr/" + expected.toUtf8() + '\n')) << expected.toStdString();
    EXPECT_FALSE(contents.Output.contains("self-update"));
    // The shared libraries' packages were found.
    const Ran depends = RunProgram(QStringLiteral("dpkg-deb"), { "--field", Package(), "Depends" });
    EXPECT_TRUE(depends.Output.contains("libqt6widgets6")) << depends.Output.constData();
    EXPECT_TRUE(depends.Output.contains("libheif1")) << depends.Output.constData();
    // The theme the icon is installed into: without its index the icon is not found by its name.
    EXPECT_TRUE(QString::fromUtf8(depends.Output).contains(QRegularExpression("\\bhicolor-icon-theme\\b")))
        << depends.Output.constData();
    // The font with the paused countdown's symbol, which nothing links.
    const Ran wanted = RunProgram(QStringLiteral("dpkg-deb"), { "--field", Package(), "Depends", "Recommends" });
    EXPECT_TRUE(QString::fromUtf8(wanted.Output).contains(QRegularExpression("\\bfonts-symbola\\b")))
        << wanted.Output.constData();

    const Ran lintian = RunProgram(QStringLiteral("lintian"), { "--tag-display-limit", "0", Package() }, {}, 300s);
    EXPECT_FALSE(
        QString::fromUtf8(lintian.Output).contains(QRegularExpression("^[EW]: ", QRegularExpression::MultilineOption)))
        << lintian.Output.constData();
    if (!lintian.Output.isEmpty())
        std::printf("lintian:\n%s", lintian.Output.constData());
}

// Debian's hardening, as hardening-check sees the installed program.
TEST_F(PackageTest, TheProgramIsHardened)
{
    const QString root = home.Root() + QStringLiteral("/extracted");
    const Ran extract = RunProgram(QStringLiteral("dpkg-deb"), { "-x", Package(), root });
    ASSERT_EQ(extract.ExitCode, 0) << extract.Output.constData();
    const QString program = root + QStringLiteral("/usr/bin/tavrenk");
    const Ran check = RunProgram(QStringLiteral("hardening-check"), { program });
    std::printf("%s", check.Output.constData());

    QStringList features;
    for (const QString &line : QString::fromUtf8(check.Output).split(u'\n')) {
        const QRegularExpressionMatch match = QRegularExpression("^ (.+): (.+)$").match(line);
        if (!match.hasMatch())
            continue;
        const QString feature = match.captured(1);
        const QString result = match.captured(2);
        features << feature;
        if (!result.startsWith(QLatin1String("no")))
            continue;
        if (feature == QLatin1String("Control flow integrity")) {
            // CET is marked on a program only when every object linked into it is, and Debian 12's C library
            // start files are not (every program of the release reports "no" here). What the compiler can
            // give is there: the landing instructions at our functions.
            const Ran disassembly = RunProgram(QStringLiteral("objdump"), { "-d", "--no-show-raw-insn", program });
            EXPECT_GT(disassembly.Output.count("endbr64"), 1000) << "built without -fcf-protection";
            continue;
        }
        ADD_FAILURE() << feature.toStdString() << ": " << result.toStdString();
    }
    for (const char *feature : { "Position Independent Executable", "Stack protected", "Fortify Source functions",
                                 "Read-only relocations", "Immediate binding" })
        EXPECT_TRUE(features.contains(QLatin1String(feature))) << feature << "\n" << check.Output.constData();
}

}
