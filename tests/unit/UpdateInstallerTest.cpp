/*
 * Tests UpdateInstaller end to end against a shared TestWebServer that serves a zip at a fixed
 * path on the build's web host. An InstalledCopy inside a temporary home stands as the program
 * being replaced. Release signs a fresh application folder through UpdateBundles, optionally
 * alters it after signing, and zips it. Install resets the collected status texts and progress
 * fractions and returns the installer's optional error message. After each failure,
 * ExpectUntouched checks that the installed tree, the temporary folder, the install folder's
 * listing and the relaunch record are as before. A subclass mounts small disks over the install
 * and temporary folders to make them run out of room.
 */
#include "InstalledCopy.h"
#include "LogLines.h"
#include "SmallDisk.h"
#include "TempHome.h"
#include "TestWebServer.h"
#include "UpdateBundles.h"
#include "UpdateSigner.h"
#include "WaitUntil.h"

#include "Services/UpdateInstaller.h"
#include "TavrenkBuildInfo.h"
#include "platform/Bundle.h"
#include "platform/Ed25519.h"
#include "platform/UpdateArchive.h"
#include "platform/UpdateVerifier.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>

#include <cerrno>
#include <cstring>

using namespace std::chrono_literals;
using Route = TestWebServer::Route;
using Entry = UpdateBundles::Entry;

namespace {

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class UpdateInstallerTest : public TempHomeTest
{
protected:
    // The destructor body runs before the members are destroyed, so a background install has up to
    // 30 s to finish while the home and server state it uses still exist.
    ~UpdateInstallerTest() override { UpdateInstaller::WaitForIdleForTesting(30000); }

    QString Tmp() const { return copy.Tmp(); }
    // Routes are keyed by host and path, so serving under the build's own host answers the address
    // the installer requests.
    static QByteArray Host() { return QByteArray(TavrenkBuildInfo::WebHost); }
    static constexpr const char *ZipPath = "/download/Tavrenk.zip";

    void ServeZip(const QByteArray &zip, bool declareLength = true)
    {
        Route route;
        route.body = zip;
        // Without a declared length, the download size is unknown, which the nested-release test
        // uses to check that no progress is reported.
        route.declareLength = declareLength;
        server.SetRoute(Host(), ZipPath, route);
    }
    // A new signed release, changed by `alter` after signing, as a zip.
    QByteArray Release(const std::function<void(const QString &app)> &alter = {})
    {
        // The counter gives each release its own folder, so several releases in one test never
        // overwrite one another.
        const QString root = home.Root() + QStringLiteral("/release-") + QString::number(++m_releases);
        const QString app = bundles.MakeSigned(root, "#!/bin/sh\necho new\n");
        if (alter)
            alter(app);
        return UpdateBundles::Zip(app);
    }
    std::optional<QString> Install()
    {
        // Both collections are cleared, so each call's statuses and progress stand alone within a
        // loop.
        statuses.clear();
        progress.clear();
        return UpdateInstaller::DownloadAndInstall([this](const QString &text) { statuses.append(text); },
                                                   [this](double value) { progress.append(value); }, {});
    }
    // The installed folder is as it was, and nothing of the attempt is left.
    void ExpectUntouched(const std::string &row)
    {
        EXPECT_EQ(UpdateBundles::TreeHash(installed), installedHash) << row;
        // An empty temporary folder and an install folder that lists only the application folder,
        // hidden entries included, show that no staging or backup copy was left behind.
        EXPECT_TRUE(QDir(Tmp()).isEmpty()) << row;
        EXPECT_EQ(
            QDir(QFileInfo(installed).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("Tavrenk.app") })
            << row;
        // escaped is where the rows whose paths climb out of the extraction folder would land.
        EXPECT_FALSE(QFileInfo::exists(home.Root() + QStringLiteral("/escaped"))) << row;
        EXPECT_TRUE(copy.Relaunched().isEmpty()) << row;
    }

    // The server is shared across tests, so the failure loops Reset it before each row.
    TestWebServer &server = *TestWebServer::Shared();
    UpdateBundles bundles;
    InstalledCopy copy { home, bundles };
    // Captured when the fixture is built, before the test acts, as the reference every untouched
    // check compares against.
    const QString installed = copy.Installed();
    const QByteArray installedHash = copy.InstalledHash();
    QStringList statuses;
    QList<double> progress;

private:
    int m_releases = 0;
};

TEST_F(UpdateInstallerTest, InstallsASignedReleaseAndRestartsIntoIt)
{
    ServeZip(Release());
    // The five statuses come in this order on success, and the new script's content shows the
    // release replaced the installed files.
    EXPECT_EQ(Install(), std::nullopt);
    EXPECT_EQ(
        statuses,
        (QStringList { QStringLiteral("Downloading update…"), QStringLiteral("Extracting…"),
                       QStringLiteral("Verifying…"), QStringLiteral("Installing…"), QStringLiteral("Restarting…") }));
    EXPECT_EQ(ReadBytes(installed + QStringLiteral("/bin/tavrenk")), QByteArray("#!/bin/sh\necho new\n"));
    EXPECT_EQ(UpdateVerifier::Check(installed), std::nullopt);
    // The relaunch runs the installed folder's bin/tavrenk; the quit request is polled, since it
    // arrives after Install returns.
    EXPECT_EQ(copy.Relaunched(), QStringList { installed + QStringLiteral("/bin/tavrenk") });
    EXPECT_TRUE(WaitUntil([this] { return copy.Quits.load() == 1; }));
    // The download names no program: no User-Agent.
    ASSERT_EQ(server.Requests().size(), 1);
    EXPECT_FALSE(server.Requests().first().headers.contains("user-agent"));
    // The old version is in the Trash, with its record.
    const QString trashed = home.Data() + QStringLiteral("/Trash/files/Tavrenk.app");
    // The old copy goes to the Trash under the data home, following the freedesktop layout of
    // files and info folders, so its tree hash still matches.
    EXPECT_EQ(UpdateBundles::TreeHash(trashed), installedHash);
    EXPECT_TRUE(QFileInfo::exists(home.Data() + QStringLiteral("/Trash/info/Tavrenk.app.trashinfo")));
    EXPECT_TRUE(QDir(Tmp()).isEmpty());
    EXPECT_EQ(
        QDir(QFileInfo(installed).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("Tavrenk.app") });
    // Progress: known length, non-decreasing fractions ending at 1.
    ASSERT_FALSE(progress.isEmpty());
    // is_sorted checks the fractions never fall, and the last must reach exactly 1.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GE(progress.first(), 0.0);
    EXPECT_EQ(progress.last(), 1.0);
}

TEST_F(UpdateInstallerTest, NestedReleasesInstallAndUnknownLengthsReportNoProgress)
{
    const QString root = home.Root() + QStringLiteral("/nested");
    const QString app = bundles.MakeSigned(root, "#!/bin/sh\necho nested\n");
    // The release sits under sub/ in the zip, and the installer's folder search still finds it.
    ServeZip(UpdateBundles::ZipAs(app, "sub/Tavrenk.app"), false);
    EXPECT_EQ(Install(), std::nullopt);
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_EQ(ReadBytes(installed + QStringLiteral("/bin/tavrenk")), QByteArray("#!/bin/sh\necho nested\n"));
}

TEST_F(UpdateInstallerTest, ALinkNamedLikeTheAppIsNotInstalled)
{
    const QString app = bundles.MakeSigned(home.Root() + QStringLiteral("/linked"));
    // The link points into real, which is an empty folder; the search skips the link and finds no
    // application folder, so the install stops with the missing-application message.
    QList<Entry> entries { Entry::Link("Tavrenk.app", "real/Tavrenk.app"), Entry::Folder("real") };
    // The real folder sits below a link that shadows the expected name; the search ignores links, then finds
    // nothing that is a folder named like an app except through "real".
    ServeZip(UpdateBundles::ZipOf(entries));
    EXPECT_EQ(Install(), UpdateArchive::MissingApplicationMessage);
    ExpectUntouched("link");
}

TEST_F(UpdateInstallerTest, EveryFailureLeavesTheInstalledCopyAsItWas)
{
    const QByteArray trustedPem = bundles.TrustedPrivatePem();
    // Re-signing with the expected private key after the edit means the signature itself verifies,
    // so only the edited content can cause the rejection.
    const auto resign = [trustedPem](const QString &app, const std::function<QByteArray(QByteArray)> &edit) {
        const QString manifest = app + QStringLiteral("/Signature/manifest");
        const QByteArray changed = edit(ReadBytes(manifest));
        WriteBytes(manifest, changed);
        WriteBytes(app + QStringLiteral("/Signature/manifest.sig"), *Ed25519::Sign(trustedPem, changed));
    };
    const QString httpsOnly = QStringLiteral("http");
    struct Row
    {
        const char *name;
        std::function<void()> serve;
        QString message;
    };
    // Serves a correctly signed release under the given status, so the status alone decides; 204
    // and 206 are refused as well as 404.
    const auto status = [this](int code) {
        return [this, code] {
            Route route;
            route.status = code;
            route.body = Release();
            server.SetRoute(Host(), ZipPath, route);
        };
    };
    const auto zip
        = [this](const QList<Entry> &entries) { return [this, entries] { ServeZip(UpdateBundles::ZipOf(entries)); }; };
    // The alteration happens after signing, so the signed manifest no longer matches the folder.
    const auto altered
        = [this](std::function<void(const QString &)> alter) { return [this, alter] { ServeZip(Release(alter)); }; };
    const QString extract = UpdateArchive::ExtractFailedMessage;
    const QString invalid = UpdateVerifier::VerificationFailedMessage;
    // Archive problems end in the extraction message; content changes end in the verification
    // message; the last rows reach the two more specific signature messages.
    const std::vector<Row> rows {
        { "404", status(404), QStringLiteral("Download failed (HTTP 404).") },
        { "204", status(204), QStringLiteral("Download failed (HTTP 204).") },
        { "206", status(206), QStringLiteral("Download failed (HTTP 206).") },
        { "random bytes", [this] { ServeZip(QByteArray(20000, '\x42')); }, extract },
        { "../x", zip({ Entry::File("../escaped", "x") }), extract },
        { "/abs", zip({ Entry::File("/abs", "x") }), extract },
        { "a/../../x", zip({ Entry::File("a/../../escaped", "x") }), extract },
        { "symlink out, then a file through it",
          zip({ Entry::Link("Tavrenk.app", "../.."), Entry::File("Tavrenk.app/escaped", "x") }), extract },
        { "absolute symlink", zip({ Entry::Folder("Tavrenk.app"), Entry::Link("Tavrenk.app/lib", "/usr/lib") }),
          extract },
        { "device", zip({ Entry::Folder("Tavrenk.app"), Entry::Device("Tavrenk.app/tty") }), extract },
        { "no .app", zip({ Entry::Folder("Tavrenk"), Entry::File("Tavrenk/bin", "x") }),
          UpdateArchive::MissingApplicationMessage },
        { "byte changed", altered([](const QString &app) {
              WriteBytes(app + QStringLiteral("/lib/libfoo.so.1"), "not really a librarY\n");
          }),
          invalid },
        { "manifest edited", altered([](const QString &app) {
              const QString path = app + QStringLiteral("/Signature/manifest");
              WriteBytes(path, ReadBytes(path).replace("lib/libfoo.so.1", "lib/libfoo.so.2"));
          }),
          invalid },
        { "extra file", altered([](const QString &app) { WriteBytes(app + QStringLiteral("/bin/extra"), "x"); }),
          invalid },
        { "missing file",
          altered([](const QString &app) { QFile::remove(app + QStringLiteral("/resources/readme.txt")); }), invalid },
        { "exec bit flipped", altered([](const QString &app) {
              QFile::setPermissions(app + QStringLiteral("/lib/libfoo.so.1"),
                                    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
          }),
          invalid },
        { "symlink target changed", altered([](const QString &app) {
              QFile::remove(app + QStringLiteral("/lib/libfoo.so"));
              QFile::link(QStringLiteral("../resources/readme.txt"), app + QStringLiteral("/lib/libfoo.so"));
          }),
          invalid },
        { "signature missing",
          altered([](const QString &app) { QFile::remove(app + QStringLiteral("/Signature/manifest.sig")); }),
          invalid },
        { "signature 63 bytes", altered([](const QString &app) {
              const QString path = app + QStringLiteral("/Signature/manifest.sig");
              WriteBytes(path, ReadBytes(path).left(63));
          }),
          invalid },
        { "bad public key", altered([resign](const QString &app) {
              resign(app, [](QByteArray manifest) {
                  // Adding 11, the length of "public-key ", skips past the label, so the first
                  // four characters of the key text become !!!! before the re-signing.
                  const qsizetype at = manifest.indexOf("public-key ") + 11;
                  return manifest.replace(at, 4, "!!!!");
              });
          }),
          invalid },
        { "valid signature, no key id", altered([resign](const QString &app) {
              // Removing the key-id line and re-signing leaves a signature that verifies but names
              // no key, which gives the unreadable-signature message.
              resign(app, [](QByteArray manifest) { return manifest.replace("key-id QX3V8KTR5M\n", ""); });
          }),
          UpdateVerifier::UnreadableSignatureMessage },
        { "the other key under the expected id",
          altered([this](const QString &app) { bundles.Sign(app, "QX3V8KTR5M", true); }),
          UpdateVerifier::UnexpectedDeveloperMessage },
        { "the trusted key under another id", altered([this](const QString &app) { bundles.Sign(app, "OTHER12345"); }),
          UpdateVerifier::UnexpectedDeveloperMessage },
    };
    for (const Row &row : rows) {
        server.Reset();
        row.serve();
        // Each row reports its own message and must leave the installed copy as it was.
        EXPECT_EQ(Install(), row.message) << row.name;
        ExpectUntouched(row.name);
    }
}

TEST_F(UpdateInstallerTest, RedirectsToPlainHttpAreRefused)
{
    Route redirect;
    // The redirect points at plain http; every request the server recorded was secure, so the
    // plain address was never fetched.
    redirect.redirectTo = "http://" + Host() + "/download/Tavrenk.zip";
    server.SetRoute(Host(), ZipPath, redirect);
    EXPECT_EQ(Install(),
              QStringLiteral("Download failed: the update server redirected to an address that is not allowed."));
    for (const auto &request : server.Requests())
        EXPECT_TRUE(request.secure);
    ExpectUntouched("redirect");
}

TEST_F(UpdateInstallerTest, WithoutAnApplicationFolderNothingIsRequested)
{
    // With no application folder known, the async call reports its result before returning, since
    // result is checked at once; no status is sent and no request is made.
    Bundle::SetApplicationFolderForTesting(std::nullopt);
    ServeZip(Release());
    std::optional<QString> result = QStringLiteral("not called");
    statuses.clear();
    UpdateInstaller::DownloadAndInstallAsync([this](const QString &text) { statuses.append(text); }, {},
                                             [&](const std::optional<QString> &error) { result = error; });
    EXPECT_EQ(result, UpdateInstaller::NotSelfUpdatingMessage);
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_EQ(Install(), UpdateInstaller::NotSelfUpdatingMessage);
    EXPECT_EQ(server.RequestCount(), 0);
    ExpectUntouched("no bundle");
}

TEST_F(UpdateInstallerTest, AStalledDownloadCanBeCancelled)
{
    Route stall;
    stall.stallAfterHeaders = true;
    stall.body = QByteArray(1000, 'x');
    server.SetRoute(Host(), ZipPath, stall);
    CancellationSource cancel;
    std::mutex mutex;
    // The callbacks may run on the installer's thread, so both writes and the final reads go
    // through the mutex.
    std::optional<std::optional<QString>> result;
    QStringList seen;
    UpdateInstaller::DownloadAndInstallAsync(
        [&](const QString &text) {
            std::lock_guard lock(mutex);
            seen.append(text);
        },
        {},
        [&](const std::optional<QString> &error) {
            std::lock_guard lock(mutex);
            result = error;
        },
        cancel.Token());
    // Cancelling only after the request has arrived makes the cancel act on a download that is
    // stalled after its headers.
    ASSERT_TRUE(WaitUntil([&] { return server.RequestCount(Host(), ZipPath) == 1; }));
    cancel.Cancel();
    ASSERT_TRUE(UpdateInstaller::WaitForIdleForTesting(20000));
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen, QStringList { QStringLiteral("Downloading update…") });
    // Cancellation reports "cancelled", and only the first status was ever sent.
    EXPECT_EQ(result, std::optional<QString>(QStringLiteral("cancelled")));
    ExpectUntouched("cancel");
}

// What the user reads when the download goes wrong on the way is the program's own sentence; curl's words go to
// the log.
TEST_F(UpdateInstallerTest, DownloadFailuresAreToldInTheProgramsOwnWords)
{
    // A stall ends at the idle limit; a second keeps the test short.
    UpdateInstaller::SetDownloadIdleTimeForTesting(1s);
    const QString lost = QStringLiteral("Download failed: the connection to the update server was lost. Try again.");
    const QString timedOut
        = QStringLiteral("Download failed: the connection timed out. Check your internet connection and try again.");
    struct Row
    {
        const char *name;
        std::function<void(Route &)> shape;
        QString message;
    };
    const Row rows[] = {
        { "closed with most of the file unsent",
          [](Route &route) {
              route.declareLength = false;
              // Declaring 1157443 bytes and then closing early, far short of that length, gives
              // the connection-lost message.
              route.headers = { { "Content-Length", "1157443" } };
          },
          lost },
        { "silent after the headers", [](Route &route) { route.stallAfterHeaders = true; }, timedOut },
        { "silent from the start", [](Route &route) { route.noAnswer = true; }, timedOut },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        server.Reset();
        Route route;
        route.body = Release();
        row.shape(route);
        server.SetRoute(Host(), ZipPath, route);
        LogLines log("tavrenk.update");
        EXPECT_EQ(Install(), row.message);
        // Exactly one log line per failure carries the host, while the user sees only the
        // program's sentence.
        EXPECT_EQ(log.Count(QStringLiteral("The update download from %1 failed: ").arg(QString::fromUtf8(Host()))), 1)
            << log.Lines().join(u'\n').toStdString();
        ExpectUntouched(row.name);
    }
}

TEST_F(UpdateInstallerTest, ATrashThatCannotBeUsedKeepsTheOldVersion)
{
    QDir().mkpath(home.Data());
    // A file where the Trash folder should be makes moving the old copy there fail.
    WriteBytes(home.Data() + QStringLiteral("/Trash"), "not a folder");
    const QString workingDirectory = QDir::currentPath();
    const QStringList before = QDir(workingDirectory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ServeZip(Release());
    const auto message = Install();
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->startsWith(QStringLiteral("Could not move the old version to the Trash: ")))
        << message->toStdString();
    ExpectUntouched("trash");
    // The working directory's listing is unchanged, so the failed move left nothing in it.
    EXPECT_EQ(QDir(workingDirectory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

TEST_F(UpdateInstallerTest, AMissingDataHomeIsCreatedForTheTrash)
{
    // With the data home gone, the install recreates it, together with the Trash's files and info
    // folders.
    QDir(home.Data()).removeRecursively();
    ServeZip(Release());
    EXPECT_EQ(Install(), std::nullopt);
    EXPECT_EQ(UpdateBundles::TreeHash(home.Data() + QStringLiteral("/Trash/files/Tavrenk.app")), installedHash);
    EXPECT_TRUE(QFileInfo::exists(home.Data() + QStringLiteral("/Trash/info/Tavrenk.app.trashinfo")));
}

TEST_F(UpdateInstallerTest, AFolderThatCannotBeWrittenIsNamed)
{
    // The check cannot fail for root, since root may write to every folder, so the test is
    // skipped.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write to every folder; the installer's check cannot refuse here";
    const QString folder = QFileInfo(installed).absolutePath();
    ServeZip(Release());
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    const auto message = Install();
    // Write permission is restored straight after Install, before any check, so the folder's
    // entries can be removed once the test ends.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(message,
              QStringLiteral("The folder \"%1\" is not writable, so the update cannot be installed automatically.")
                  .arg(folder));
    ExpectUntouched("not writable");
}

// The install folder and the temporary folder each on a small disk of its own, as with an install folder on
// another disk than the temporary folder: the staging copies across the two.
class UpdateInstallerFullDiskTest : public UpdateInstallerTest
{
protected:
    void SetUp() override
    {
        UpdateInstallerTest::SetUp();
        // Skipped where small disks cannot be mounted; mounting hides the folder's earlier
        // contents, so the same signed copy is written again and its hash checked against the
        // reference.
        if (!SmallDisk::Possible())
            GTEST_SKIP() << SmallDisk::WhyNot;
        const QString folder = QFileInfo(installed).absolutePath();
        ASSERT_TRUE(installDisk.MountOver(folder, 1024));
        // The same copy again, now on the small disk.
        bundles.MakeSigned(folder, "#!/bin/sh\necho old\n");
        ASSERT_EQ(UpdateBundles::TreeHash(installed), installedHash);
        ASSERT_TRUE(temporaryDisk.MountOver(Tmp(), 1024));
    }

    // A release with a file larger than the room left; incompressible, so its zip is as large.
    QByteArray LargeRelease()
    {
        const QString app = home.Root() + QStringLiteral("/large/Tavrenk.app");
        UpdateBundles::WriteTree(app, "#!/bin/sh\necho new\n");
        // 300 KiB of random bytes does not compress, so the zip stays larger than the room left;
        // signing comes after writing it, so the file is covered by the signature.
        QByteArray noise(300 * 1024, '\0');
        for (char &byte : noise)
            byte = static_cast<char>(QRandomGenerator::global()->generate());
        WriteBytes(app + QStringLiteral("/resources/large.bin"), noise);
        bundles.Sign(app);
        return UpdateBundles::Zip(app);
    }

    SmallDisk installDisk;
    SmallDisk temporaryDisk;
};

// 20 pages: more than the release's small files take, and no whole number of the copy's 64 KiB writes, so the
// first write that fails is cut short rather than refused.
constexpr int PagesLeft = 20;

TEST_F(UpdateInstallerFullDiskTest, AFullInstallDiskIsToldAndTheOldCopyStays)
{
    ServeZip(LargeRelease());
    // Leaving 20 pages lets the small files stage but not the large one, so staging fails with the
    // disk-full message; emptying the disk comes before the untouched check.
    installDisk.FillAllBut(PagesLeft);
    EXPECT_EQ(Install(), QStringLiteral("Could not stage the update: the disk is full"));
    installDisk.Empty();
    ExpectUntouched("install disk full");
}

TEST_F(UpdateInstallerFullDiskTest, AFullTemporaryDiskIsToldBeforeAnythingIsInstalled)
{
    ServeZip(LargeRelease());
    // A full temporary disk fails the download itself, so only the first status is sent and
    // nothing reaches the install folder.
    temporaryDisk.FillAllBut(PagesLeft);
    EXPECT_EQ(Install(), QStringLiteral("Download failed: the disk is full."));
    EXPECT_EQ(statuses, QStringList { QStringLiteral("Downloading update…") });
    temporaryDisk.Empty();
    ExpectUntouched("temporary disk full");
}

}
