/*
 * Builds a temporary home and a private Xvfb and points the process environment at them; the
 * constructor has to run before anything reads those variables.
 */
#include "BenchSession.h"

#include <QDir>
#include <QFile>

#include <cstdio>

BenchSession::BenchSession(int width, int height)
    : m_home(QDir::tempPath() + QStringLiteral("/tavrenk-bench-XXXXXX"))
{
    for (const char *sub : { "/home", "/config", "/data", "/cache", "/runtime" })
        QDir().mkpath(m_home.path() + QLatin1String(sub));
    // The XDG base directory rules ask for the runtime folder to belong to its owner alone.
    QFile::setPermissions(m_home.path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (m_home.path() + QStringLiteral("/runtime")).toLocal8Bit());
    qputenv("HOME", (m_home.path() + QStringLiteral("/home")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (m_home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (m_home.path() + QStringLiteral("/cache")).toLocal8Bit());
    // The benchmarks' websites are never looked up: with a host map set, every other host is refused at once.
    qputenv("TAVRENK_HTTP_CONNECT_TO", "no-network.invalid:443=127.0.0.1:1");
    m_xvfb = std::make_unique<XvfbServer>(width, height);
    // The display variables are set only when the server runs; otherwise IsReady reports the
    // error.
    if (m_xvfb->IsRunning()) {
        qputenv("DISPLAY", m_xvfb->Display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        // With no platform theme variable, the desktop's own theme does not apply.
        qunsetenv("QT_QPA_PLATFORMTHEME");
    }
}

bool BenchSession::IsReady() const
{
    if (!m_xvfb->IsRunning())
        std::fprintf(stderr, "Xvfb did not start: %s\n", qPrintable(m_xvfb->Error()));
    return m_xvfb->IsRunning();
}
