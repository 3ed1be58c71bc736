#include "platform/Bundle.h"

#include "TavrenkBuildInfo.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <mutex>

namespace Bundle {

namespace {
std::mutex g_mutex;
QString g_executablePath;
QString g_resourceFolderForTesting;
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
    {
        std::lock_guard lock(g_mutex);
        if (!g_resourceFolderForTesting.isEmpty())
            return g_resourceFolderForTesting + QLatin1Char('/') + name;
    }
    return QFileInfo(ExecutablePath()).absolutePath() + QStringLiteral("/resources/") + name;
}

std::optional<QString> PathForResource(const QString &name, const QString &type, const QString &folder)
{
    const QString relative = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + name + QLatin1Char('.') + type;
    const QString path = ResourcePath(relative);
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    return path;
}

void SetResourceFolderForTesting(const QString &folder)
{
    std::lock_guard lock(g_mutex);
    g_resourceFolderForTesting = folder;
}

}
