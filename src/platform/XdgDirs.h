#pragma once

#include <QString>

// The XDG base directories, read on every call so that tests (and a changed environment) are honoured.
namespace XdgDirs {

// An unset, empty or relative value falls back to the folder under $HOME.
QString ConfigHome();
QString DataHome();
QString HomeDir();

// Creates the missing folders of `path` with mode 0700; an existing folder keeps its mode.
bool EnsureDir(const QString &path);

}
