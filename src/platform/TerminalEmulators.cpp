/*
 * Decides whether a window's WM_CLASS names a known terminal emulator by matching either of its
 * two strings against one fixed table, ignoring letter case.
 */
#include "platform/TerminalEmulators.h"

#include <QStringList>

namespace TerminalEmulators {

bool IsTerminalWindowClass(const QString &instanceName, const QString &className)
{
    // The one list of terminals; each binds Shift+Insert to pasting the primary selection.
    static const QStringList Classes {
        QStringLiteral("XTerm"),
        QStringLiteral("UXTerm"),
        QStringLiteral("URxvt"),
        QStringLiteral("Gnome-terminal"),
        QStringLiteral("gnome-terminal-server"),
        QStringLiteral("Mate-terminal"),
        QStringLiteral("Xfce4-terminal"),
        QStringLiteral("lxterminal"),
        QStringLiteral("Terminator"),
        QStringLiteral("Tilix"),
        QStringLiteral("konsole"),
        QStringLiteral("kitty"),
        QStringLiteral("Alacritty"),
        QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("st-256color"),
        QStringLiteral("Sakura"),
        QStringLiteral("Guake"),
        QStringLiteral("Yakuake"),
        QStringLiteral("Tilda"),
        QStringLiteral("terminology"),
        QStringLiteral("qterminal"),
        QStringLiteral("cool-retro-term"),
        QStringLiteral("Termite"),
    };
    // An empty string never matches, so a window that sets only one of its two class strings is
    // judged by that one alone. The static table is built once, on the first call.
    const auto listed
        = [](const QString &name) { return !name.isEmpty() && Classes.contains(name, Qt::CaseInsensitive); };
    return listed(instanceName) || listed(className);
}

}
