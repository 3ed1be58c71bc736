/*
 * Tracks failed saves under one mutex. SaveFailed records each target's latest reason and logs
 * only when that reason changes. It also posts a desktop notification to the main thread the first
 * time a folder fails in this run. Report sends one save's outcome either to SaveFailed or to
 * Saved, which forgets the target and logs the recovery. Unsaved and LogUnsavedAtQuit read
 * whatever failures remain.
 */
#include "Services/StorageFailures.h"

#include "platform/Logging.h"
#include "platform/MainThread.h"
#include "platform/Notifications.h"

#include <map>
#include <mutex>
#include <set>

namespace StorageFailures {

namespace {

std::mutex g_mutex;
// The failing targets with the reason last logged for each.
std::map<QString, QString> g_failing;
// Folders already notified; only ResetForTesting clears it, so a folder that recovers and fails
// again is not told twice.
std::set<QString> g_toldFolders;

void Tell(const QString &folder, const QString &reason)
{
    Notifications::Request request;
    request.Identifier = NotificationIdentifier;
    request.Title = QStringLiteral("Tavrenk cannot save");
    request.Body = QStringLiteral("Tavrenk cannot save to the folder %1 (%2). It keeps your changes and saves them as "
                                  "soon as it can; quitting Tavrenk before then loses them.")
                       .arg(folder, reason);
    request.DefaultSound = false;
    Notifications::Shared().Add(request);
}

void Saved(const QString &target)
{
    bool recovered = false;
    {
        std::lock_guard lock(g_mutex);
        recovered = g_failing.erase(target) > 0;
    }
    if (recovered)
        qCInfo(lcStorage, "Saved %s again", qPrintable(target));
}

}

void SaveFailed(const QString &folder, const QString &target, const QString &reason)
{
    bool log = false;
    bool tell = false;
    {
        std::lock_guard lock(g_mutex);
        // operator[] inserts an empty reason for a new target, so its first failure differs and is
        // logged; a repeat of the same reason is not.
        QString &logged = g_failing[target];
        log = logged != reason;
        logged = reason;
        tell = g_toldFolders.insert(folder).second;
    }
    // Logging and posting happen after the lock is released, so neither runs while holding it.
    if (log) {
        qCWarning(lcStorage,
                  "Cannot save %s (%s); Tavrenk keeps it in memory and saves it again at the next change "
                  "and when it quits",
                  qPrintable(target), qPrintable(reason));
    }
    if (tell)
        MainThread::Post([folder, reason] { Tell(folder, reason); });
}

void Report(const QString &folder, const QString &target, const std::optional<QString> &error)
{
    if (error)
        SaveFailed(folder, target, *error);
    else
        Saved(target);
}

QStringList Unsaved()
{
    std::lock_guard lock(g_mutex);
    QStringList unsaved;
    for (const auto &[target, reason] : g_failing)
        unsaved.append(target + QStringLiteral(" (") + reason + QLatin1Char(')'));
    return unsaved;
}

void LogUnsavedAtQuit()
{
    for (const QString &unsaved : Unsaved())
        qCWarning(lcStorage, "Quitting with changes that could not be saved: %s", qPrintable(unsaved));
}

void ResetForTesting()
{
    std::lock_guard lock(g_mutex);
    g_failing.clear();
    g_toldFolders.clear();
}

}
