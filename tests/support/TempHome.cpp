/*
 * Gives each test its own HOME and XDG folders inside a temporary directory and puts the
 * process-wide singletons back to their test defaults. The constructor makes the folders, saves
 * the variables it changes, points them at the folders and resets the singletons. The destructor
 * resets them again, then restores each variable as saved, unset ones included. ApplyTo writes the
 * same values into a child process's environment map.
 */
#include "TempHome.h"

#include "Services/AppQuit.h"
#include "Services/ClipboardHistoryService.h"
#include "Services/CountdownTimerService.h"
#include "Services/FaviconService.h"
#include "Services/FileIcons.h"
#include "Services/FileStore.h"
#include "Services/GlobalHotkeyService.h"
#include "Services/ListFile.h"
#include "Services/PanelData.h"
#include "Services/PasteService.h"
#include "Services/Settings.h"
#include "Services/SnippetStore.h"
#include "Services/StorageFailures.h"
#include "Services/ThemeService.h"
#include "Services/TimerNotificationService.h"
#include "Services/TimerSoundService.h"
#include "Services/UpdateInstaller.h"
#include "TestWebServer.h"
#include "UI/Panel/ImagePreviewPanel.h"
#include "UI/Panel/PanelSections.h"
#include "UI/Windows/AboutWindow.h"
#include "UI/Windows/UpdateDialog.h"
#include "platform/AtomicFile.h"
#include "platform/Bundle.h"
#include "platform/DisplayLoss.h"
#include "platform/FileReader.h"
#include "platform/NetworkPool.h"
#include "platform/Relauncher.h"
#include "platform/UpdateVerifier.h"
#include "platform/UserDefaults.h"
#include "platform/x11/X11ClipboardReader.h"

#include <QDir>

#include <cstdlib>
#include <sys/stat.h>

namespace {

// The variables the constructor changes, each saved so the destructor can restore it;
// XDG_CONFIG_DIRS is only unset, not redirected.
const char *const Variables[]
    = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_DIRS" };

}

TempHome::TempHome()
    : m_dir(QDir::tempPath() + QStringLiteral("/tavrenk-test-XXXXXX"))
{
    // The failure is reported to the running test, not thrown; the steps below still run.
    if (!m_dir.isValid())
        ADD_FAILURE() << "cannot create a temporary home";
    for (const char *name : { "home", "config", "data", "cache", "runtime" }) {
        // Each folder is made 0700, as XDG_RUNTIME_DIR needs to be private to its user; mkdir
        // results are not checked.
        const QByteArray path = QFile::encodeName(m_dir.path() + QLatin1Char('/') + QLatin1String(name));
        ::mkdir(path.constData(), 0700);
    }
    for (const char *name : Variables) {
        const char *value = std::getenv(name);
        // A missing variable is saved as nullopt, not as an empty string, so the destructor unsets
        // it instead of setting it empty.
        m_saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    setenv("HOME", QFile::encodeName(Home()).constData(), 1);
    setenv("XDG_CONFIG_HOME", QFile::encodeName(Config()).constData(), 1);
    setenv("XDG_DATA_HOME", QFile::encodeName(Data()).constData(), 1);
    setenv("XDG_CACHE_HOME", QFile::encodeName(Cache()).constData(), 1);
    setenv("XDG_RUNTIME_DIR", QFile::encodeName(Runtime()).constData(), 1);
    unsetenv("XDG_CONFIG_DIRS");
    // The reset comes after the environment points at the new home, so shared state left by an
    // earlier test does not carry into this one.
    ResetSingletons();
}

TempHome::~TempHome()
{
    // The reset comes before the environment is restored, so the next test starts from defaults
    // whatever this one set up.
    ResetSingletons();
    for (const auto &[name, value] : m_saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

// Overwrites the same five variables and erases XDG_CONFIG_DIRS, leaving the map's other entries
// alone, so a child sees the home this process uses.
void TempHome::ApplyTo(std::map<std::string, std::string> &environment) const
{
    environment["HOME"] = QFile::encodeName(Home()).toStdString();
    environment["XDG_CONFIG_HOME"] = QFile::encodeName(Config()).toStdString();
    environment["XDG_DATA_HOME"] = QFile::encodeName(Data()).toStdString();
    environment["XDG_CACHE_HOME"] = QFile::encodeName(Cache()).toStdString();
    environment["XDG_RUNTIME_DIR"] = QFile::encodeName(Runtime()).toStdString();
    environment.erase("XDG_CONFIG_DIRS");
}

// Each call puts one service's shared state or test hook back to its default; an empty function or
// nullopt clears the injected behaviour. The web server is reset only when Shared returns one.
void TempHome::ResetSingletons()
{
    ClipboardHistoryService::ResetSharedForTesting();
    UserDefaults::ResetStandardForTesting();
    PanelData::ResetForTesting();
    FileIcons::ResetForTesting();
    PanelSections::ResetForTesting();
    PasteService::SetKeystrokeSenderForTesting({});
    ImagePreviewPanel::ResetForTesting();
    Bundle::ResetApplicationFolderForTesting();
    UpdateVerifier::SetTrustedSignerForTesting(std::nullopt);
    UpdateInstaller::SetDownloadIdleTimeForTesting(std::nullopt);
    X11ClipboardReader::SetAbandonedLifetimeForTesting(std::nullopt);
    CountdownTimerService::ResetForTesting();
    TimerNotificationService::ResetForTesting();
    TimerSoundService::ResetForTesting();
    ListFile::ResetForTesting();
    FileReader::SetOpenFailureForTesting({});
    AtomicFile::SetWriteFailureForTesting({});
    StorageFailures::ResetForTesting();
    SnippetStore::ResetForTesting();
    FileStore::ResetForTesting();
    AppQuit::SetHandler({});
    DisplayLoss::ResetForTesting();
    Relauncher::SetShellForTesting({});
    Relauncher::SetTargetForTesting({});
    ThemeService::ResetForTesting();
    Settings::ResetForTesting();
    Bundle::SetResourceFolderForTesting({});
    GlobalHotkeyService::ResetForTesting();
    UpdateDialog::ResetForTesting();
    AboutWindow::ResetForTesting();
    // Web work of an earlier test is aborted and its late completions dropped before its state is forgotten.
    NetworkPool::ResetForTesting();
    FaviconService::ResetForTesting();
    if (TestWebServer *server = TestWebServer::Shared())
        server->Reset();
}
