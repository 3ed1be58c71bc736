#pragma once

#include "platform/Cancellation.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// Downloads the latest release, checks it and puts it in place of this copy's application folder, then
// restarts into it. Only a copy inside a Tavrenk.app folder of the user's own updates itself (see
// Bundle::ApplicationFolder).
class UpdateInstaller
{
public:
    // Texts handed to the status callback, in this order.
    static inline const QString DownloadingStatus = QStringLiteral("Downloading update…");
    static inline const QString ExtractingStatus = QStringLiteral("Extracting…");
    static inline const QString VerifyingStatus = QStringLiteral("Verifying…");
    static inline const QString InstallingStatus = QStringLiteral("Installing…");
    static inline const QString RestartingStatus = QStringLiteral("Restarting…");

    static inline const QString NotSelfUpdatingMessage = QStringLiteral(
        "This copy of Tavrenk is not in a Tavrenk.app folder of your own, so it cannot update itself. Use the "
        "download page or your package manager.");
    static inline const QString CancelledMessage = QStringLiteral("cancelled");

    using StatusCallback = std::function<void(const QString &status)>;
    // A fraction from 0 to 1; only while downloading, and only when the size is known.
    using ProgressCallback = std::function<void(double fraction)>;
    // None once the relaunch has started and the quit is posted; otherwise the message to show the user.
    using CompletionCallback = std::function<void(const std::optional<QString> &error)>;

    // Returns at once. The first status ("Downloading update…") is given on the caller's thread before it
    // returns; later statuses, the progress and the completion come from a worker thread, in order. Without an
    // application folder the completion runs at once, on the caller's thread, with NotSelfUpdatingMessage.
    static void DownloadAndInstallAsync(StatusCallback status, ProgressCallback progress, CompletionCallback completion,
                                        CancellationToken cancellation = {});

    // The same steps on the calling thread, status and progress included; the error message or none.
    static std::optional<QString> DownloadAndInstall(const StatusCallback &status, const ProgressCallback &progress,
                                                     const CancellationToken &cancellation);

    // Fetches `address` into `destination` (through "<destination>.part", renamed on status 200 only).
    static std::optional<QString> Download(const QString &address, const QString &destination,
                                           const ProgressCallback &progress, const CancellationToken &cancellation);

    // Starts "<bundle>/bin/tavrenk" once this process has ended, then posts the quit. The error when the
    // relaunch cannot start (nothing is posted then).
    static std::optional<QString> Relaunch(const QString &bundlePath);

    // Tests: record the relaunch instead of starting it (an empty function restores the real one).
    static void SetRelaunchForTesting(std::function<std::optional<QString>(const QString &executable)> relaunch);
    // Tests: the download's idle limit in place of its 60 s (none restores them).
    static void SetDownloadIdleTimeForTesting(std::optional<std::chrono::seconds> idle);
    // Tests: true once no installation started by DownloadAndInstallAsync runs, within the deadline.
    static bool WaitForIdleForTesting(int milliseconds);
};
