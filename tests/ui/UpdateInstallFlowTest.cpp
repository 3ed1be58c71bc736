#include "FakeDesktop.h"
#include "FakeStatusItem.h"
#include "InstalledCopy.h"
#include "TempHome.h"
#include "TestWebServer.h"
#include "UpdateBundles.h"
#include "WaitUntil.h"

#include "Services/UpdateInstaller.h"
#include "Services/UpdateService.h"
#include "TavrenkBuildInfo.h"
#include "UI/Windows/StatusMenuController.h"
#include "UI/Windows/UpdateDialog.h"
#include "platform/Bundle.h"
#include "platform/UpdateVerifier.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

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
    }
    void TearDown() override
    {
        UpdateService::WaitForIdleForTesting(20s);
        WebServerTest::TearDown();
    }

    UpdateBundles bundles;
    InstalledCopy copy { home, bundles };
    FakeWorkspace workspace;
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
    ASSERT_TRUE(WaitUntil([this] { return copy.Quits.load() == 1; }, 30s)) << dialog.StatusLabel->text().toStdString();
    // The quit is asked for before the installer's worker has removed its work folder.
    ASSERT_TRUE(UpdateInstaller::WaitForIdleForTesting(30000));

    EXPECT_EQ(copy.Relaunched(), QStringList { copy.Installed() + QStringLiteral("/bin/tavrenk") });
    EXPECT_EQ(ReadBytes(copy.Installed() + QStringLiteral("/bin/tavrenk")), QByteArray("#!/bin/sh\necho new\n"));
    EXPECT_EQ(UpdateVerifier::Check(copy.Installed()), std::nullopt);
    EXPECT_EQ(UpdateBundles::TreeHash(home.Data() + QStringLiteral("/Trash/files/Tavrenk.app")), copy.InstalledHash());
    EXPECT_TRUE(QDir(copy.Tmp()).isEmpty()) << "the work folder is gone";
    // The dialog stays, busy, until the program quits.
    ASSERT_TRUE(WaitUntil([&dialog] { return dialog.StatusLabel->text() == QStringLiteral("Restarting…"); }));
    EXPECT_TRUE(dialog.Installing);
    EXPECT_EQ(server.RequestCount(host, "/download/Tavrenk.zip"), 1);
}

}
