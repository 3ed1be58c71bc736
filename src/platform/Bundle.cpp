#include "platform/Bundle.h"

#include "TavrenkBuildInfo.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <mutex>

namespace Bundle {

namespace {
std::mutex g_mutex;
QString g_executablePath;
}

QString Identifier() { return QStringLiteral("com.morsquel.Tavrenk"); }

QString ShortVersion() { return QString::fromLatin1(TavrenkBuildInfo::Version); }

void CaptureExecutablePath(const QString &path)
{
    std::lock_guard lock(g_mutex);
    g_executablePath = QFileInfo(path).absoluteFilePath();
}

QString ExecutablePath()
{
    {
        std::lock_guard lock(g_mutex);
        if (!g_executablePath.isEmpty())
            return g_executablePath;
    }
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    CaptureExecutablePath(path);
    return path;
}

QString ResourcePath(const QString &name)
{
    return QFileInfo(ExecutablePath()).absolutePath() + QStringLiteral("/resources/") + name;
}

}
