#include "platform/IconCache.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>

namespace {

// More distinct paths than any panel shows (favorites, lists, a full clipboard history of files): past this the
// cache starts over rather than growing with every path ever asked about.
constexpr qsizetype MaxPaths = 2048;

// What the provider's answer for a path depends on besides the theme.
QString PathStamp(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("missing");
    const QChar kind = info.isDir() ? QLatin1Char('d') : QLatin1Char('f');
    return kind + QString::number(info.lastModified().toMSecsSinceEpoch());
}

QString CurrentTheme()
{
    QString theme = QIcon::themeName() + QLatin1Char('\n') + QIcon::fallbackThemeName();
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()); app && QApplication::style())
        theme += QLatin1Char('\n') + QApplication::style()->name();
    return theme;
}

}

void IconCache::DropIfThemeChangedLocked()
{
    const QString theme = CurrentTheme();
    if (theme == m_theme)
        return;
    m_theme = theme;
    m_byPath.clear();
    m_byName.clear();
}

QIcon IconCache::ForPath(const QString &path, const Provider &provide)
{
    const QString stamp = PathStamp(path);
    {
        QMutexLocker lock(&m_mutex);
        DropIfThemeChangedLocked();
        const auto it = m_byPath.constFind(path);
        if (it != m_byPath.constEnd() && it->Stamp == stamp)
            return it->Icon;
    }
    // Asked outside the lock: the provider may take a while, and a second thread asking the same costs only time.
    const QIcon icon = provide();
    QMutexLocker lock(&m_mutex);
    if (m_byPath.size() >= MaxPaths)
        m_byPath.clear();
    m_byPath.insert(path, Entry { stamp, icon });
    return icon;
}

QIcon IconCache::ForThemeOnly(const QString &name, const Provider &provide)
{
    {
        QMutexLocker lock(&m_mutex);
        DropIfThemeChangedLocked();
        const auto it = m_byName.constFind(name);
        if (it != m_byName.constEnd())
            return *it;
    }
    const QIcon icon = provide();
    QMutexLocker lock(&m_mutex);
    m_byName.insert(name, icon);
    return icon;
}
