/*
 * Checks that TerminalEmulators::IsTerminalWindowClass treats a window as a terminal when either
 * its instance or its class string names a known terminal, ignoring case. Names are matched whole:
 * a look-alike such as "xterm-like" is rejected, and an empty pair is not a terminal.
 */
#include "platform/TerminalEmulators.h"

#include <gtest/gtest.h>

TEST(TerminalEmulatorsTest, KnowsTerminalsByEitherClassStringWithoutRegardToCase)
{
    struct Case
    {
        const char *instance;
        const char *className;
        bool terminal;
    };
    // Rows include a match from the instance alone, a match from the class alone, case
    // differences, and non-terminals whose names only resemble terminal names.
    const Case cases[] = {
        { "xterm", "XTerm", true },
        { "xterm", "UXTerm", true },
        { "gnome-terminal-server", "Gnome-terminal", true },
        { "lxterminal", "Lxterminal", true },
        { "Alacritty", "Alacritty", true },
        { "org.wezfurlong.wezterm", "org.wezfurlong.wezterm", true },
        { "st-256color", "st-256color", true },
        { "KONSOLE", "", true },
        { "", "kitty", true },
        { "urxvt", "URxvt", true },
        { "gedit", "Gedit", false },
        { "navigator", "firefox", false },
        { "xterm-like", "Terminal-ish", false },
        { "", "", false },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(
            TerminalEmulators::IsTerminalWindowClass(QString::fromUtf8(c.instance), QString::fromUtf8(c.className)),
            c.terminal)
            << c.instance << " / " << c.className;
    }
}
