#pragma once

#include <QStringList>

#include <chrono>

// What saves cut short (the process killed while writing) left beside the files they were for: the temporary
// files of the names this program writes, in the folders it writes them in. A file of any other name stays, in
// whatever folder: other programs save the same way into the preferences and autostart folders, and the data
// folder may be a link into a folder that a sync client shares with the user's own documents.
namespace LeftoverFiles {

// Removes those last changed before `before`: the moment the instance lock was taken, after which only this copy
// writes. The paths removed.
QStringList Remove(std::chrono::system_clock::time_point before);

}
