#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What became of the program's saves that failed: a full disk, a folder that refuses writes. Each failure is
// logged once per target and reason until that target saves again, and the user hears once per run and folder,
// by a desktop notification, that Tavrenk cannot save there; a notification asks nothing of the user and never
// steals the focus from the window they work in. The owners of the data keep it and save again at the next
// change and at quit. Any thread.
namespace StorageFailures {

// Saving `target` (a file, or the folder of a kind of file) below `folder` failed for `reason`.
void SaveFailed(const QString &folder, const QString &target, const QString &reason);
// The outcome of one save of `target` below `folder`: SaveFailed with `error`; without one, `target` was saved
// and a failure of it is over.
void Report(const QString &folder, const QString &target, const std::optional<QString> &error);
// The targets whose last save failed, each with its reason: "<target> (<reason>)".
QStringList Unsaved();
// Logs what quitting now leaves unsaved.
void LogUnsavedAtQuit();

// The notification's identifier.
inline const QString NotificationIdentifier = QStringLiteral("TavrenkStorage");

void ResetForTesting();

}
