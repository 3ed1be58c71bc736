#pragma once

#include <QByteArray>

#include <optional>

// What the program says before it touches the display or the lock.
namespace CommandLine {

// --help and --version print and give 0; any other argument prints the usage line and gives 2; no arguments (or
// only "--", which ends the options) give none, and the program starts. Runs before QApplication exists.
std::optional<int> Handle(int argc, char *argv[]);

// The one line printed when no X11 display can be opened; it names Wayland when that is why.
QByteArray NoDisplayMessage();

}
