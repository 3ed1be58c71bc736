#include "TestMain.h"

#include "GLibQuarkBlock.h"
#include "platform/x11/X11Platform.h"

#include <QDir>
#include <QString>

#include <clocale>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {
std::string g_root;
// The folder of the test process that started this one, if a test process did.
constexpr const char *ParentRootVariable = "TAVRENK_TEST_PROCESS_FOLDER";
}

void PrepareTestProcess()
{
    // A death test's child runs main again and ends without its clean-up: it makes its folders inside those of the
    // process that started it, which removes them all when it ends.
    if (const char *root = std::getenv(ParentRootVariable); root && QDir(QString::fromLocal8Bit(root)).exists())
        setenv("TMPDIR", root, 1);
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavrenk-test-process-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    g_root = pattern;
    setenv(ParentRootVariable, g_root.c_str(), 1);
    for (const char *sub : { "/home", "/config", "/data", "/cache", "/runtime" })
        ::mkdir((g_root + sub).c_str(), 0700);
    setenv("HOME", (g_root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (g_root + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (g_root + "/runtime").c_str(), 1);
    unsetenv("XDG_CONFIG_DIRS");
    // No test may reach the network: with a host map set, the program's HTTP client refuses every host outside
    // it and never leaves 127.0.0.1. Test mains that run a local web server replace this map with theirs;
    // programs the tests start inherit it.
    setenv("TAVRENK_HTTP_CONNECT_TO", "no-network.invalid:443=127.0.0.1:1", 0);
    X11Platform::Install();
    std::atexit([] { QDir(QString::fromStdString(g_root)).removeRecursively(); });
    std::setlocale(LC_NUMERIC, "C");
    IgnoreGLibFirstQuarkBlock();
}
