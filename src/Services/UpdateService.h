#pragma once

#include "Services/Version.h"
#include "platform/Cancellation.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Finds out whether a newer version is published: in the background once a day (checked at start and then
// every hour), and on demand. The published version is the "version" of the latest-version document on the
// product's web host; the installed one is the build's.
class UpdateService
{
public:
    // Called with the newer version, on a worker thread: owners post their work to the main thread.
    using VersionCallback = std::function<void(const Version &version)>;
    using Clock = std::function<QDateTime()>;

    static constexpr std::chrono::hours LoopPeriod { 1 };
    static constexpr std::chrono::hours CheckInterval { 24 };

    struct VersionInfo
    {
        Version version;
        // Read and never used: pages open only from the program's own addresses.
        std::optional<QString> url;
    };

    explicit UpdateService(Clock clock = &QDateTime::currentDateTime,
                           std::chrono::milliseconds loopPeriod = LoopPeriod);
    // Cancels the loop, aborts its request in flight and waits for its thread.
    ~UpdateService();
    UpdateService(const UpdateService &) = delete;
    UpdateService &operator=(const UpdateService &) = delete;

    // The background checks' callback; does nothing until set. Set it before Start.
    void SetUpdateAvailable(VersionCallback callback);

    // Starts the background loop on its own thread unless "Update.NoNotifications" is set. Once.
    void Start();
    // An interactive check, at once, on the network pool; returns at once. A newer version goes to onAvailable
    // (or the background callback when it is empty); otherwise an "up to date" alert. A failed check says
    // nothing. Ignores the snooze, the last check and the ignored version, and writes nothing.
    void CheckNow(VersionCallback onAvailable = {});
    // Stops the loop (also done by the destructor).
    void Dispose();

    // Whether a background check is due at `now`.
    static bool ShouldCheckNow(const QDateTime &now);
    // One check on the calling thread: the newer version to onAvailable, or in interactive mode the alert.
    static void Check(const VersionCallback &onAvailable, bool interactive, const CancellationToken &cancellation);
    // The latest-version document; none for a failure of any kind.
    static std::optional<VersionInfo> FetchVersionInfo(const CancellationToken &cancellation);
    // The document's version, from its bytes; none unless it is an object with a usable "version".
    static std::optional<VersionInfo> ParseVersionInfo(const QByteArray &document);
    static std::optional<Version> GetCurrentVersion();

    // Tests: true once no interactive check runs, within the deadline.
    static bool WaitForIdleForTesting(std::chrono::milliseconds deadline);

private:
    void BackgroundLoop(CancellationToken token);
    VersionCallback UpdateAvailable() const;

    Clock m_clock;
    std::chrono::milliseconds m_loopPeriod;
    CancellationSource m_loopCancellation;
    mutable std::mutex m_mutex;
    VersionCallback m_updateAvailable;
    std::thread m_loop;
};
