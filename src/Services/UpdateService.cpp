/*
 * Checks a published version document for a newer release, either on a background loop or on
 * demand on the network pool. Each pass of the loop asks ShouldCheckNow, which reads the stored
 * snooze and last-check dates. When a check is due, the loop stores the check time and runs Check
 * with the stored callback. That callback is guarded by m_mutex because the loop thread reads it.
 * CheckNow counts its queued jobs in file-level state so tests can wait for them.
 */
#include "Services/UpdateService.h"

#include "Services/Alert.h"
#include "Services/Settings.h"
#include "Services/UpdateDates.h"
#include "Services/WebRequests.h"
#include "platform/Bundle.h"
#include "platform/HttpClient.h"
#include "platform/Logging.h"
#include "platform/NetworkPool.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <condition_variable>

namespace {

std::mutex g_checksMutex;
std::condition_variable g_checksIdle;
// CheckNow jobs queued and not yet finished.
int g_checksRunning = 0;

QString TextOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // A number's text form: 2.1 reads as "2.1" (toString() on a number gives "").
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    // Arrays, objects, booleans and null all give empty text.
    return QString();
}

}

UpdateService::UpdateService(Clock clock, std::chrono::milliseconds loopPeriod)
    : m_clock(std::move(clock))
    , m_loopPeriod(loopPeriod)
{
}

UpdateService::~UpdateService()
{
    // Dispose only cancels; the join here waits for the loop to see the cancellation, which also
    // ends its wait early.
    Dispose();
    if (m_loop.joinable())
        m_loop.join();
}

void UpdateService::SetUpdateAvailable(VersionCallback callback)
{
    std::lock_guard lock(m_mutex);
    m_updateAvailable = std::move(callback);
}

UpdateService::VersionCallback UpdateService::UpdateAvailable() const
{
    std::lock_guard lock(m_mutex);
    // A copy is returned so the caller can invoke it without holding the lock.
    return m_updateAvailable;
}

void UpdateService::Start()
{
    // A second Start does nothing, even after Dispose, because the thread stays joinable until the
    // destructor joins it.
    if (Settings::NoUpdateReminders() || m_loop.joinable())
        return;
    m_loop = std::thread([this, token = m_loopCancellation.Token()] { BackgroundLoop(token); });
}

void UpdateService::Dispose() { m_loopCancellation.Cancel(); }

void UpdateService::BackgroundLoop(CancellationToken token)
{
    while (!token.IsCancellationRequested()) {
        const QDateTime now = m_clock();
        if (ShouldCheckNow(now)) {
            // Written before the check, so a failed check waits a day too.
            Settings::SetLastUpdateCheck(UpdateDates::FormatRoundTrip(now));
            Check(UpdateAvailable(), false, token);
        }
        // WaitFor returns true when cancelled during the wait, so Dispose does not have to wait a
        // whole period.
        if (token.WaitFor(m_loopPeriod))
            break;
    }
}

void UpdateService::CheckNow(VersionCallback onAvailable)
{
    // An explicit callback takes precedence; otherwise the one set through SetUpdateAvailable is
    // used.
    VersionCallback callback = onAvailable ? std::move(onAvailable) : UpdateAvailable();
    {
        std::lock_guard lock(g_checksMutex);
        ++g_checksRunning;
    }
    NetworkPool::Start(
        [callback = std::move(callback)] {
            // Interactive: the ignored version does not apply and an up-to-date answer is shown.
            // There is no cancellation, so Dispose does not stop this job.
            Check(callback, true, CancellationToken());
            {
                std::lock_guard lock(g_checksMutex);
                --g_checksRunning;
            }
            g_checksIdle.notify_all();
        },
        NetworkPool::UpdatePriority);
}

bool UpdateService::ShouldCheckNow(const QDateTime &now)
{
    if (Settings::NoUpdateReminders())
        return false;
    if (const auto snooze = Settings::NextTimeToCheckUpdates()) {
        // An unreadable snooze date is ignored; only a readable one still in the future holds the
        // check back.
        const auto until = UpdateDates::Parse(*snooze);
        if (until && *until > now)
            return false;
    }
    const auto lastText = Settings::LastUpdateCheck();
    const auto last = lastText ? UpdateDates::Parse(*lastText) : std::nullopt;
    if (!last)
        return true;
    // A last check in the future gives a negative span: not due.
    return last->msecsTo(now) >= std::chrono::duration_cast<std::chrono::milliseconds>(CheckInterval).count();
}

void UpdateService::Check(const VersionCallback &onAvailable, bool interactive, const CancellationToken &cancellation)
{
    const auto current = GetCurrentVersion();
    const auto published = FetchVersionInfo(cancellation);
    // A failed fetch or an unreadable current version ends the check silently, even when
    // interactive.
    if (!published || !current || cancellation.IsCancellationRequested())
        return;
    if (*current < published->version) {
        if (!interactive) {
            // The ignored version suppresses only background checks, and only when it equals the
            // published version exactly.
            const auto ignored = Version::Parse(Settings::IgnoredUpdateVersion());
            if (ignored && *ignored == published->version)
                return;
        }
        if (onAvailable)
            onAvailable(published->version);
    } else if (interactive) {
        // Also when the installed version is newer than the published one.
        Alert alert;
        alert.MessageText = QStringLiteral("Tavrenk is up to date");
        alert.InformativeText = QStringLiteral("You are using the latest version");
        alert.Run();
    }
}

std::optional<UpdateService::VersionInfo> UpdateService::FetchVersionInfo(const CancellationToken &cancellation)
{
    HttpRequest request = WebRequests::LatestVersionDocument();
    // The loop's token lets Dispose stop a background request in flight.
    request.cancellation = cancellation;
    const HttpResponse response = HttpClient::Get(request);
    // The status is not looked at: a body that is not the document yields no version.
    if (!response.Succeeded() || response.body.isEmpty())
        return std::nullopt;
    auto info = ParseVersionInfo(response.body);
    if (!info)
        qCWarning(lcUpdate) << "The update check got no version document from" << HttpClient::HostOf(request.url)
                            << "(HTTP status" << response.status << ")";
    return info;
}

std::optional<UpdateService::VersionInfo> UpdateService::ParseVersionInfo(const QByteArray &document)
{
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return std::nullopt;
    const QJsonObject object = json.object();
    // The version may be a string or a number, so {"version": 2.1} is read as "2.1".
    const auto version = Version::Parse(TextOf(object.value(QStringLiteral("version"))));
    if (!version)
        return std::nullopt;
    const QJsonValue url = object.value(QStringLiteral("url"));
    // A missing "url" gives none; a present one that is neither a string nor a number gives empty
    // text.
    return VersionInfo { *version, url.isUndefined() ? std::nullopt : std::optional<QString>(TextOf(url)) };
}

std::optional<Version> UpdateService::GetCurrentVersion() { return Version::Parse(Bundle::ShortVersion()); }

bool UpdateService::WaitForIdleForTesting(std::chrono::milliseconds deadline)
{
    std::unique_lock lock(g_checksMutex);
    return g_checksIdle.wait_for(lock, deadline, [] { return g_checksRunning == 0; });
}
