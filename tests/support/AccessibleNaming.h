#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What a screen reader needs of the controls of one page: each has a name, and no two of one role share it
// (two pop-ups both called "Off" cannot be told apart). Shared by the walk of Qt's own interfaces and the walk
// of the accessibility bus.
struct NamedControl
{
    QString Role;
    QString Name;
    // Where it was found, for the failure message (an object name or a path).
    QString Where;
};

// One line per fault: a control without a name, or a name that two controls of one role share.
QStringList NamingFaults(const QList<NamedControl> &controls);

// Whether a text a reader would speak carries markup ("<p>Projects</p>") instead of plain text.
bool LooksLikeMarkup(const QString &text);
