#include "AccessibleNaming.h"

#include <QHash>
#include <QRegularExpression>

QStringList NamingFaults(const QList<NamedControl> &controls)
{
    QStringList faults;
    QHash<QString, QString> firstWithName;
    for (const NamedControl &control : controls) {
        if (control.Name.trimmed().isEmpty()) {
            faults << QStringLiteral("%1 at %2 has no name").arg(control.Role, control.Where);
            continue;
        }
        const QString key = control.Role + QLatin1Char('\n') + control.Name;
        if (const auto first = firstWithName.constFind(key); first != firstWithName.cend())
            faults << QStringLiteral("%1 \"%2\" at %3 has the name of %4")
                          .arg(control.Role, control.Name, control.Where, first.value());
        else
            firstWithName.insert(key, control.Where);
    }
    return faults;
}

bool LooksLikeMarkup(const QString &text)
{
    static const QRegularExpression tag(QStringLiteral("<\\s*/?\\s*[A-Za-z][^>]*>|&(amp|lt|gt|nbsp|quot);"));
    return tag.match(text).hasMatch();
}
