#include "platform/LoginItem.h"

#include "platform/AtomicFile.h"
#include "platform/FileReader.h"
#include "platform/Logging.h"
#include "platform/XdgDirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace LoginItem {

namespace {

// The value of `key` in the [Desktop Entry] group, or none.
std::optional<QString> EntryValue(const QByteArray &contents, QLatin1String key)
{
    bool inMainGroup = false;
    for (const QByteArray &rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0 || line.left(equals).trimmed() != key)
            continue;
        return line.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}

// The TryExec value for a path QuotedExec takes (so one without control characters, which have no place in a
// key's value): a string value with the Desktop Entry escapes.
QString TryExecValue(const QString &executablePath)
{
    QString value = executablePath;
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // A reader may trim the line's end; a space kept there is written as an escape.
    qsizetype end = value.size();
    while (end > 0 && value.at(end - 1) == QLatin1Char(' '))
        --end;
    return value.left(end) + QStringLiteral("\\s").repeated(value.size() - end);
}

}

QString EntryPath() { return XdgDirs::ConfigHome() + QStringLiteral("/autostart/tavrenk.desktop"); }

bool IsEnabled()
{
    const FileReader::Result file = FileReader::Read(EntryPath(), FileReader::DesktopEntryCap);
    if (file.Status != FileReader::Outcome::Read)
        return false;
    const QByteArray &contents = file.Bytes;
    if (EntryValue(contents, QLatin1String("Hidden")) == QStringLiteral("true"))
        return false;
    if (EntryValue(contents, QLatin1String("X-GNOME-Autostart-enabled")) == QStringLiteral("false"))
        return false;
    return true;
}

std::optional<QString> QuotedExec(const QString &executablePath)
{
    QString quoted;
    for (QChar c : executablePath) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
        // Inside double quotes these four need a backslash (the Exec quoting rule) ...
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // ... then every backslash is doubled again, because the Exec value is itself an escaped string ...
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // ... and a percent sign would start a field code.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool Register(const QString &executablePath)
{
    const std::optional<QString> exec = QuotedExec(executablePath);
    if (!exec || !QFileInfo(executablePath).isAbsolute()) {
        qCWarning(lcStorage) << "No autostart entry: the program's path" << executablePath
                             << "cannot be written in one";
        return false;
    }
    const QString path = EntryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qCWarning(lcStorage) << "No autostart entry: the folder of" << path << "cannot be made";
        return false;
    }
    // TryExec lets the session skip the entry once the program is gone (a removed package leaves the user's
    // entry behind). The last two keys are the menu entry's: a tray utility starts after the panel that holds
    // the tray.
    const QString contents = QStringLiteral("[Desktop Entry]\nType=Application\nName=Tavrenk\n"
                                            "Comment=Favorites, clipboard history and snippets in a panel at the mouse "
                                            "pointer\nIcon=tavrenk\nExec=")
        + *exec + QStringLiteral("\nTryExec=") + TryExecValue(executablePath)
        + QStringLiteral("\nX-KDE-autostart-after=panel\nX-LXQt-Need-Tray=true\n");
    if (const std::optional<QString> error = AtomicFile::Write(path, contents.toUtf8())) {
        qCWarning(lcStorage) << "No autostart entry: writing" << path << "failed:" << *error;
        return false;
    }
    return true;
}

bool Unregister()
{
    const QString path = EntryPath();
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    QFile file(path);
    if (!file.remove()) {
        qCWarning(lcStorage) << "The autostart entry" << path << "could not be removed:" << file.errorString();
        return false;
    }
    return true;
}

}
