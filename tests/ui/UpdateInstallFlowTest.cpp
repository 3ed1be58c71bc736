#include "FakeDesktop.h"
#include "FakeStatusItem.h"
#include "TempHome.h"
#include "TestWebServer.h"
#include "UpdateBundles.h"
#include "WaitUntil.h"

#include "Services/AppQuit.h"
#include "Services/UpdateInstaller.h"
#include "Services/UpdateService.h"
#include "TavrenkBuildInfo.h"
#include "UI/StatusMenuController.h"
#include "UI/UpdateDialog.h"
#include "platform/Bundle.h"
#include "platform/UpdateVerifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace std::chrono_literals;

namespace {

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// From "Check for Updates" to the restart: the real check and the real installer against a local HTTPS server
// that offers a newer signed release; only the relaunch and the quit are recorded instead of done.
class UpdateInstallFlowTest : public WebServerTest
{
protected:
    void SetUp() override
    {
        WebServerTest::SetUp();
        Bundle::SetResourceFolderForTesting(QStringLiteral(TAVRENK_SOURCE_DIR "/resources"));
        m_savedTmp = qgetenv("TMPDIR");
        QDir().mkpath(Tmp());
        qputenv("TMPDIR", QFile::encodeName(Tmp()));
        installed = bundles.MakeSigned(home.Home() + QStringLiteral("/Applications"), "#!/bin/sh\necho old\n");
        installedHash = UpdateBundles::TreeHash(installed);
        Bundle::SetApplicationFolderForTesting(installed);
        UpdateVerifier::SetTrustedSignerForTesting(bundles.Trusted());
        UpdateInstaller::SetRelaunchForTesting([this](const QString &executable) {
            std::lock_guard lock(m_mutex);
            relaunched.append(executable);
            return std::optional<QString>();
        });
        AppQuit::SetHandler([this] { ++quits; });
    }
    void TearDown() override
    {
        UpdateService::WaitForIdleForTesting(20s);
        UpdateInstaller::WaitForIdleForTesting(30000);
        UpdateInstaller::SetRelaunchForTesting({});
        qputenv("TMPDIR", m_savedTmp);
        WebServerTest::TearDown();
    }

    QString Tmp() const { return home.Root() + QStringLiteral("/tmp"); }
    QStringList Relaunched()
    {
        std::lock_guard lock(m_mutex);
        return relaunched;
    }

    UpdateBundles bundles;
    FakeWorkspace workspace;
    QString installed;
    QByteArray installedHash;
    std::atomic<int> quits = 0;

private:
    QByteArray m_savedTmp;
    std::mutex m_mutex;
    QStringList relaunched;
};

TEST_F(UpdateInstallFlowTest, TheDialogsButtonDownloadsVerifiesInstallsAndRestarts)
{
    const QByteArray host(TavrenkBuildInfo::WebHost);
    TestWebServer::Route document;
    document.body = R"({"version": "2.0"})";
    server.SetRoute(host, "/latest-version/latest-version.json", document);
    const QString release = bundles.MakeSigned(home.Root() + QStringLiteral("/release"), "#!/bin/sh\necho new\n");
    TestWebServer::Route zip;
    zip.body = UpdateBundles::Zip(release);
    server.SetRoute(host, "/download/Tavrenk.zip", zip);

    // The user asks for a check; the newer version opens the dialog.
    StatusMenuController controller(std::make_unique<FakeStatusItem>(), {});
    UpdateService updates;
    controller.CheckForUpdatesInteractive(updates);
    ASSERT_TRUE(WaitUntil([] { return UpdateDialog::Instance() != nullptr; }, 20s));
    UpdateDialog &dialog = *UpdateDialog::Instance();
    EXPECT_EQ(dialog.OfferedVersion.ToString(), "2.0");
    EXPECT_TRUE(dialog.Window()->isVisible());
    EXPECT_EQ(server.RequestCount(host, "/download/Tavrenk.zip"), 0) << "nothing is fetched before the user agrees";

    QTest::mouseClick(dialog.UpdateButton, Qt::LeftButton);
    EXPECT_TRUE(dialog.Installing);
    EXPECT_FALSE(dialog.UpdateButton->isEnabled());
    ASSERT_TRUE(WaitUntil([this] { return quits.load() == 1; }, 30s)) << dialog.StatusLabel->text().toStdString();

    EXPECT_EQ(Relaunched(), QStringList { installed + QStringLiteral("/bin/tavrenk") });
    EXPECT_EQ(ReadBytes(installed + QStringLiteral("/bin/tavrenk")), QByteArray("#!/bin/sh\necho new\n"));
    EXPECT_EQ(UpdateVerifier::Check(installed), std::nullopt);
    EXPECT_EQ(UpdateBundles::TreeHash(home.Data() + QStringLiteral("/Trash/files/Tavrenk.app")), installedHash);
    EXPECT_TRUE(QDir(Tmp()).isEmpty()) << "the work folder is gone";
    // The dialog stays, busy, until the program quits.
    ASSERT_TRUE(WaitUntil([&dialog] { return dialog.StatusLabel->text() == QStringLiteral("Restarting…"); }));
    EXPECT_TRUE(dialog.Installing);
    EXPECT_EQ(server.RequestCount(host, "/download/Tavrenk.zip"), 1);
}

}
