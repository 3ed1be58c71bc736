/*
 * Checks that accessible controls are named and tells rich-text markup from plain text.
 */
#include "AccessibleNaming.h"

#include <QHash>
#include <QRegularExpression>

QStringList NamingFaults(const QList<NamedControl> &controls)
{
    QStringList faults;
    // The key joins role and name, so one name is allowed once per role. It maps to the Where of
    // the first control that used it.
    QHash<QString, QString> firstWithName;
    for (const NamedControl &control : controls) {
        // A name of whitespace only counts as missing and is never entered in the map.
        if (control.Name.trimmed().isEmpty()) {
            faults << QStringLiteral("%1 at %2 has no name").arg(control.Role, control.Where);
            continue;
        }
        const QString key = control.Role + QLatin1Char('\n') + control.Name;
        // If buttons A, B and C are all named "Off", there are two faults: B has A's name, and C
        // has A's name.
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
    // The tags and entities Qt's rich text is made of; a plain name may well hold "<drafts>" or "R&D".
    static const QRegularExpression tag(
        QStringLiteral(
            "</?\\s*(p|qt|br|span|b|i|u|html|head|body|div|nobr|font|a)\\b[^>]*>|&(amp|lt|gt|nbsp|quot|#\\d+);"),
        QRegularExpression::CaseInsensitiveOption);
    return tag.match(text).hasMatch();
}
