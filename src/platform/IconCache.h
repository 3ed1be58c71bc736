#pragma once

#include <QHash>
#include <QIcon>
#include <QMutex>
#include <QString>

#include <functional>
#include <optional>

// The desktop's answers for file icons, kept: the icon provider decodes the theme's pictures again on every
// question, and the panel asks for the same few paths on every show. An answer is kept while its path keeps its
// kind (missing, folder, file) and modification time, and while the icon theme and the widget style stay the
// same; anything else asks the provider again. Thread-safe.
class IconCache
{
public:
    using Provider = std::function<QIcon()>;

    // The kept icon of `path`, or `provide()`'s answer, kept from now on.
    QIcon ForPath(const QString &path, const Provider &provide);
    // The kept answer to a question that depends on the theme only (the standard folder picture).
    QIcon ForThemeOnly(const QString &name, const Provider &provide);

private:
    struct Entry
    {
        QString Stamp;
        QIcon Icon;
    };

    // Empties the cache when the theme or style differs from the one its answers were made with.
    void DropIfThemeChangedLocked();

    QMutex m_mutex;
    QString m_theme;
    QHash<QString, Entry> m_byPath;
    QHash<QString, QIcon> m_byName;
};
