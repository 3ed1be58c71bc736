/*
 * Replaces the installed application folder with the latest release and restarts into it. A
 * private temporary work folder receives the download, which is extracted and verified. The new
 * folder is staged beside the installed one, the old one goes to the freedesktop trash, and a
 * rename puts the new one in place. Each stage reports its status and checks cancellation. The
 * asynchronous entry runs the same steps on the network pool and counts running jobs under
 * g_mutex, so tests can wait until none remain.
 */
#include "Services/UpdateInstaller.h"

#include "Services/AppQuit.h"
#include "Services/WebRequests.h"
#include "platform/AtomicFile.h"
#include "platform/Bundle.h"
#include "platform/HttpClient.h"
#include "platform/Logging.h"
#include "platform/NetworkPool.h"
#include "platform/Relauncher.h"
#include "platform/UpdateArchive.h"
#include "platform/UpdateVerifier.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Guards g_running and g_relaunchForTesting; g_idle is notified whenever an asynchronous
// installation finishes.
std::mutex g_mutex;
std::condition_variable g_idle;
// Asynchronous installations started and not yet completed.
int g_running = 0;
std::function<std::optional<QString>(const QString &)> g_relaunchForTesting;
// Seconds; 0 keeps the request's own idle limit.
std::atomic<long> g_downloadIdleSecondsForTesting { 0 };

// A full disk, or a used-up quota: the user is told so in plain words.
bool DiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

// The system's words for an error, but a full disk in plain words.
QString SystemText(int error)
{
    if (DiskFull(error))
        return QStringLiteral("the disk is full");
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray Encoded(const QString &path) { return QFile::encodeName(path); }

// Eight lower-case hex digits of a fresh random value.
QString RandomSuffix()
{
    // generate() yields 32 bits, so at most eight hex digits; 0xabc is padded to "00000abc".
    return QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, QLatin1Char('0'));
}

// The private work folder: made exclusively (never an existing one) and removed with everything in it when the
// guard goes, on every path.
class WorkFolder
{
public:
    // mkdir fails with EEXIST on a taken name, so an existing folder is never adopted. Any other
    // errno stops at once. After 100 collisions the error is reported as EEXIST. An empty Path()
    // is how callers see the failure.
    WorkFolder()
    {
        const QString base = QDir::tempPath() + QStringLiteral("/Tavrenk-update-");
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString candidate = base + RandomSuffix();
            if (::mkdir(Encoded(candidate).constData(), 0700) == 0) {
                m_path = candidate;
                return;
            }
            if (errno != EEXIST) {
                m_error = SystemText(errno);
                return;
            }
        }
        m_error = SystemText(EEXIST);
    }
    ~WorkFolder()
    {
        // Only a folder this guard created is removed.
        if (!m_path.isEmpty())
            QDir(m_path).removeRecursively();
    }
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    const QString &Path() const { return m_path; }
    const QString &Error() const { return m_error; }

private:
    QString m_path;
    QString m_error;
};

// Copies a tree keeping symlinks and modes; the errno of the first failure, or 0.
int CopyTree(const QByteArray &from, const QByteArray &to)
{
    struct stat info
    {
    };
    // lstat, so a symlink is copied as a link and never followed.
    if (::lstat(from.constData(), &info) != 0)
        return errno;
    if (S_ISLNK(info.st_mode)) {
        // One byte more than the link's length, because readlink does not add a terminator; the
        // buffer is then cut to the length actually read.
        QByteArray target(static_cast<qsizetype>(info.st_size) + 1, '\0');
        const ssize_t length = ::readlink(from.constData(), target.data(), static_cast<size_t>(target.size()));
        if (length < 0)
            return errno;
        target.truncate(length);
        return ::symlink(target.constData(), to.constData()) == 0 ? 0 : errno;
    }
    if (S_ISDIR(info.st_mode)) {
        // Made 0700 first so its children can be written; the source's mode is applied only after
        // all of them are copied.
        if (::mkdir(to.constData(), 0700) != 0)
            return errno;
        std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(from.constData()), &closedir);
        if (!dir)
            return errno;
        while (const dirent *item = readdir(dir.get())) {
            const QByteArray name(item->d_name);
            if (name == "." || name == "..")
                continue;
            // The first failing child ends the copy; whatever was written stays for the caller to
            // remove.
            if (const int error = CopyTree(from + '/' + name, to + '/' + name))
                return error;
        }
        return ::chmod(to.constData(), info.st_mode & 07777) == 0 ? 0 : errno;
    }
    // Devices, sockets and fifos are refused with EINVAL.
    if (!S_ISREG(info.st_mode))
        return EINVAL;
    // O_NOFOLLOW refuses the open if the path became a symlink after the lstat.
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return errno;
    // O_EXCL never writes into an existing file; the 0600 mode holds until fchmod applies the
    // source's mode.
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        // errno is saved before close can change it.
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            error = errno;
            break;
        }
        if ((error = AtomicFile::WriteFully(out, buffer, static_cast<size_t>(got))) != 0)
            break;
    }
    // The mode and the fsync are applied only when every byte was written.
    if (!error && (::fchmod(out, info.st_mode & 07777) != 0 || ::fsync(out) != 0))
        error = errno;
    ::close(in);
    // A failing close of the output is reported only when no earlier error is.
    if (::close(out) != 0 && !error)
        error = errno;
    return error;
}

// Moves a folder to another path; across file systems (the temporary folder on tmpfs, the home on disk) by
// copying and then removing the source. A failed copy leaves nothing at the destination.
std::optional<QString> MoveFolder(const QString &from, const QString &to)
{
    // A rename within one file system moves the whole folder in one step.
    if (::rename(Encoded(from).constData(), Encoded(to).constData()) == 0)
        return std::nullopt;
    // Only a cross-device failure falls back to copying; any other rename error is returned.
    if (errno != EXDEV)
        return SystemText(errno);
    if (const int error = CopyTree(Encoded(from), Encoded(to))) {
        QDir(to).removeRecursively();
        return SystemText(error);
    }
    // The source is removed only after the whole tree was copied.
    QDir(from).removeRecursively();
    return std::nullopt;
}

bool IsInsideTrash(const QString &path)
{
    if (!QFileInfo(path).isAbsolute())
        return false;
    const QString parent = QFileInfo(path).absolutePath();
    // Accepts ".../Trash/files/x" (the home trash) or ".../.Trash-<uid>/files/x" (a per-volume
    // trash). The parent must be named "files" and the grandparent one of those two names.
    if (QFileInfo(parent).fileName() != QStringLiteral("files"))
        return false;
    const QString trash = QFileInfo(QFileInfo(parent).absolutePath()).fileName();
    return trash == QStringLiteral("Trash") || trash == QStringLiteral(".Trash-") + QString::number(::getuid());
}

// The freedesktop trash through Qt; the path in the trash, or the error.
std::optional<QString> MoveToTrash(const QString &path, QString *error)
{
    // Qt 6.4 moves the item into "./files" of the working directory, and reports success, when it cannot use
    // the home trash: the data home missing, or "Trash" not a folder.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Creating the data home covers the first case of the comment above.
    QDir().mkpath(dataHome);
    struct stat info
    {
    };
    // lstat, so a symlink named Trash also counts as not a folder; a Trash that does not exist yet
    // passes.
    if (::lstat(Encoded(dataHome + QStringLiteral("/Trash")).constData(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        *error = QStringLiteral("%1 is not a folder").arg(dataHome + QStringLiteral("/Trash"));
        return std::nullopt;
    }
    QFile file(path);
    if (!file.moveToTrash()) {
        *error = file.errorString();
        return std::nullopt;
    }
    // After a successful move, fileName() is the item's new path.
    const QString result = file.fileName();
    if (!IsInsideTrash(result)) {
        // Put it back where it was, and remove the record Qt wrote beside it, before reporting the failure.
        ::rename(Encoded(result).constData(), Encoded(path).constData());
        const QFileInfo stray(result);
        // Qt's record lives in an "info" folder beside the "files" folder that received the item.
        // The rmdir calls remove the two folders only if they are now empty.
        const QString infoFolder = QFileInfo(stray.absolutePath()).absolutePath() + QStringLiteral("/info");
        QFile::remove(infoFolder + u'/' + stray.fileName() + QStringLiteral(".trashinfo"));
        QDir().rmdir(infoFolder);
        QDir().rmdir(stray.absolutePath());
        *error = QStringLiteral("the item did not reach the Trash");
        return std::nullopt;
    }
    return result;
}

std::optional<QString> Install(const QString &newBundle, const QString &installedBundle)
{
    const QString installFolder = QFileInfo(installedBundle).absolutePath();
    // The renames below need write permission on the containing folder, so this is checked before
    // anything moves.
    if (::access(Encoded(installFolder).constData(), W_OK) != 0)
        return QStringLiteral("The folder \"%1\" is not writable, so the update cannot be installed automatically.")
            .arg(installFolder);
    // Staging in the same folder as the installed copy keeps the final rename on one file system.
    // The leading dot hides the staging folder.
    const QString staging
        = installFolder + QStringLiteral("/.Tavrenk-update-") + RandomSuffix() + QStringLiteral(".app");
    if (auto error = MoveFolder(newBundle, staging))
        return QStringLiteral("Could not stage the update: ") + *error;
    QString trashError;
    if (!MoveToTrash(installedBundle, &trashError)) {
        // The installed copy is still in place here, so removing the staged one restores the
        // earlier state.
        QDir(staging).removeRecursively();
        return QStringLiteral("Could not move the old version to the Trash: ") + trashError;
    }
    // From here the old version is in the Trash; a failure leaves the new one at the staging path.
    if (::rename(Encoded(staging).constData(), Encoded(installedBundle).constData()) != 0)
        return QStringLiteral("Could not install the new version: ") + SystemText(errno);
    return std::nullopt;
}

// Appended to the connect and time-out messages only.
const QString TryAgain = QStringLiteral("Check your internet connection and try again.");

// Used both for write failures during the transfer and for a failed rename of the finished file.
QString UnsavedDownload(int error)
{
    if (DiskFull(error))
        return QStringLiteral("Download failed: the disk is full.");
    return QStringLiteral("Download failed: the file could not be saved (%1).").arg(SystemText(error));
}

// What the user reads when the download did not arrive whole; curl's own account of it goes to the log.
QString DownloadFailure(const HttpResponse &response)
{
    using Error = HttpResponse::Error;
    switch (response.error) {
    case Error::Connect: return QStringLiteral("Download failed: the update server could not be reached. ") + TryAgain;
    case Error::TimedOut: return QStringLiteral("Download failed: the connection timed out. ") + TryAgain;
    case Error::Interrupted:
        return QStringLiteral("Download failed: the connection to the update server was lost. Try again.");
    case Error::Tls: return QStringLiteral("Download failed: no secure connection to the update server could be made.");
    case Error::TooLarge: return QStringLiteral("Download failed: the file is larger than an update can be.");
    case Error::BadAddress:
        return QStringLiteral("Download failed: the update server redirected to an address that is not allowed.");
    case Error::TooManyRedirects: return QStringLiteral("Download failed: the update server redirected too often.");
    // systemError carries the errno of the failed write.
    case Error::WriteFailed: return UnsavedDownload(response.systemError);
    // Every other error, including Aborted; Download turns Aborted into CancelledMessage before
    // reaching here.
    default: return QStringLiteral("Download failed. Try again later.");
    }
}

void Report(const UpdateInstaller::StatusCallback &status, const QString &text)
{
    // A null status callback is skipped.
    if (status)
        status(text);
}

}

namespace {

std::optional<QString> RunStepsUnlogged(const QString &installedBundle, const UpdateInstaller::StatusCallback &status,
                                        const UpdateInstaller::ProgressCallback &progress,
                                        const CancellationToken &cancellation);

// Everything after the first status, which the caller has given.
std::optional<QString> RunSteps(const QString &installedBundle, const UpdateInstaller::StatusCallback &status,
                                const UpdateInstaller::ProgressCallback &progress,
                                const CancellationToken &cancellation)
{
    auto error = RunStepsUnlogged(installedBundle, status, progress, cancellation);
    // A cancellation is expected, so it is not logged as a warning.
    if (error && *error != UpdateInstaller::CancelledMessage)
        qCWarning(lcUpdate) << "The update was not installed:" << *error;
    return error;
}

std::optional<QString> RunStepsUnlogged(const QString &installedBundle, const UpdateInstaller::StatusCallback &status,
                                        const UpdateInstaller::ProgressCallback &progress,
                                        const CancellationToken &cancellation)
{
    // The guard removes the download and the extraction on every return below, including after a
    // successful relaunch.
    WorkFolder work;
    if (work.Path().isEmpty())
        return QStringLiteral("Could not create a work folder: ") + work.Error();

    const QString archive = work.Path() + QStringLiteral("/Tavrenk.zip");
    if (auto error = UpdateInstaller::Download(WebRequests::UpdateDownloadAddress(), archive, progress, cancellation))
        return error;
    // Catches a cancellation that arrived just as the download completed.
    if (cancellation.IsCancellationRequested())
        return UpdateInstaller::CancelledMessage;

    Report(status, UpdateInstaller::ExtractingStatus);
    const QString extracted = work.Path() + QStringLiteral("/extracted");
    // Both a failed mkdir and a refused archive end up in `problem`.
    const std::optional<QString> problem = ::mkdir(Encoded(extracted).constData(), 0700) != 0
        ? std::optional<QString>(SystemText(errno))
        : UpdateArchive::Extract(archive, extracted, cancellation);
    if (problem) {
        // A cancellation during extraction is reported as such rather than as a refused archive.
        if (cancellation.IsCancellationRequested())
            return UpdateInstaller::CancelledMessage;
        // The precise reason goes only to the log; the user gets the generic message.
        qCWarning(lcUpdate) << "The update archive was refused:" << *problem;
        return UpdateArchive::ExtractFailedMessage;
    }
    const auto newBundle = UpdateArchive::FindApplicationFolder(extracted);
    if (!newBundle)
        return UpdateArchive::MissingApplicationMessage;
    // Nothing like a quarantine mark exists here; the checkpoint after it stays.
    if (cancellation.IsCancellationRequested())
        return UpdateInstaller::CancelledMessage;

    Report(status, UpdateInstaller::VerifyingStatus);
    if (auto error = UpdateVerifier::Check(*newBundle))
        return error;
    if (cancellation.IsCancellationRequested())
        return UpdateInstaller::CancelledMessage;

    Report(status, UpdateInstaller::InstallingStatus);
    if (auto error = Install(*newBundle, installedBundle))
        return error;

    Report(status, UpdateInstaller::RestartingStatus);
    // None here means the relaunch started and the quit is posted.
    return UpdateInstaller::Relaunch(installedBundle);
}

}

std::optional<QString> UpdateInstaller::DownloadAndInstall(const StatusCallback &status,
                                                           const ProgressCallback &progress,
                                                           const CancellationToken &cancellation)
{
    const auto installedBundle = Bundle::ApplicationFolder();
    // Without an application folder no status is reported at all.
    if (!installedBundle)
        return NotSelfUpdatingMessage;
    Report(status, DownloadingStatus);
    return RunSteps(*installedBundle, status, progress, cancellation);
}

void UpdateInstaller::DownloadAndInstallAsync(StatusCallback status, ProgressCallback progress,
                                              CompletionCallback completion, CancellationToken cancellation)
{
    const auto installedBundle = Bundle::ApplicationFolder();
    if (!installedBundle) {
        if (completion)
            completion(NotSelfUpdatingMessage);
        return;
    }
    Report(status, DownloadingStatus);
    {
        // The count rises before the job is queued, so WaitForIdleForTesting cannot see zero
        // between scheduling and running.
        std::lock_guard lock(g_mutex);
        ++g_running;
    }
    NetworkPool::Start(
        [installedBundle = *installedBundle, status = std::move(status), progress = std::move(progress),
         completion = std::move(completion), cancellation] {
            // Everything the job needs was captured by value, so it outlives the caller's
            // arguments.
            const auto result = RunSteps(installedBundle, status, progress, cancellation);
            if (completion)
                completion(result);
            {
                std::lock_guard lock(g_mutex);
                // Lowered only after the completion returns, so a waiting test sees what the
                // completion did.
                --g_running;
            }
            g_idle.notify_all();
        },
        NetworkPool::UpdatePriority);
}

std::optional<QString> UpdateInstaller::Download(const QString &address, const QString &destination,
                                                 const ProgressCallback &progress,
                                                 const CancellationToken &cancellation)
{
    // The transfer writes beside the destination, which only appears after a 200 answer.
    const QString partial = destination + QStringLiteral(".part");
    HttpRequest request = WebRequests::UpdateDownload(address);
    // Only a positive test value replaces the request's own idle limit.
    if (const long idle = g_downloadIdleSecondsForTesting.load(); idle > 0)
        request.idleTime = std::chrono::seconds(idle);
    const HttpResponse response = HttpClient::Download(request, partial, [&](qint64 received, qint64 total) {
        // Returning false stops the transfer; the Aborted error that follows is treated as a
        // cancellation below.
        if (cancellation.IsCancellationRequested())
            return false;
        // curl reports 0 for an unknown length: no progress then.
        if (total > 0 && progress)
            progress(std::clamp(static_cast<double>(received) / static_cast<double>(total), 0.0, 1.0));
        return true;
    });
    if (!response.Succeeded()) {
        // A failed transfer never leaves a partial file behind.
        QFile::remove(partial);
        if (cancellation.IsCancellationRequested() || response.error == HttpResponse::Error::Aborted)
            return CancelledMessage;
        // Only the host is logged, not the full address.
        qCWarning(lcUpdate).nospace() << "The update download from " << qUtf8Printable(HttpClient::HostOf(request.url))
                                      << " failed: " << qUtf8Printable(response.errorText);
        return DownloadFailure(response);
    }
    if (response.status != 200) {
        qCWarning(lcUpdate) << "The update download answered with HTTP status" << response.status << "from"
                            << HttpClient::HostOf(request.url);
        QFile::remove(partial);
        // A transfer that completed with any other status, such as 404, gives "Download failed
        // (HTTP 404)."
        return QStringLiteral("Download failed (HTTP %1).").arg(response.status);
    }
    if (::rename(Encoded(partial).constData(), Encoded(destination).constData()) != 0)
        return UnsavedDownload(errno);
    return std::nullopt;
}

std::optional<QString> UpdateInstaller::Relaunch(const QString &bundlePath)
{
    const QString executable = bundlePath + QStringLiteral("/bin/tavrenk");
    std::function<std::optional<QString>(const QString &)> relaunch;
    {
        std::lock_guard lock(g_mutex);
        // Copied under the lock so the call runs without it held, while SetRelaunchForTesting may
        // run concurrently.
        relaunch = g_relaunchForTesting;
    }
    const auto error
        = relaunch ? relaunch(executable) : Relauncher::StartAfter(QCoreApplication::applicationPid(), executable);
    if (error)
        return error;
    // The quit is posted only after the relaunch has started; on an error the process keeps
    // running.
    AppQuit::Post();
    return std::nullopt;
}

void UpdateInstaller::SetRelaunchForTesting(std::function<std::optional<QString>(const QString &)> relaunch)
{
    std::lock_guard lock(g_mutex);
    g_relaunchForTesting = std::move(relaunch);
}

void UpdateInstaller::SetDownloadIdleTimeForTesting(std::optional<std::chrono::seconds> idle)
{
    // None and zero both store 0, which keeps the request's own limit.
    g_downloadIdleSecondsForTesting.store(idle ? static_cast<long>(idle->count()) : 0);
}

bool UpdateInstaller::WaitForIdleForTesting(int milliseconds)
{
    std::unique_lock lock(g_mutex);
    // False when the deadline passes while a job still runs.
    return g_idle.wait_for(lock, std::chrono::milliseconds(milliseconds), [] { return g_running == 0; });
}
