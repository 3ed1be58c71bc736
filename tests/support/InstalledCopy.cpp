/*
 * Points the updater at a signed copy below the temporary home. The constructor sets TMPDIR to the
 * home's tmp folder, makes the copy and hashes it, then installs the testing hooks. The destructor
 * waits for the installer to go idle, clears the hooks and restores TMPDIR. Relaunch requests may
 * come from other threads, so they are appended and read under one mutex.
 */
#include "InstalledCopy.h"

#include "TempHome.h"

#include "Services/AppQuit.h"
#include "Services/UpdateInstaller.h"
#include "platform/Bundle.h"

#include <QDir>
#include <QFile>

namespace {

// Makes the folder and sets TMPDIR before answering its path, so the copy made next already sees
// it.
QString UseTmpOf(const TempHome &home)
{
    const QString tmp = home.Root() + QStringLiteral("/tmp");
    QDir().mkpath(tmp);
    qputenv("TMPDIR", QFile::encodeName(tmp));
    return tmp;
}

}

InstalledCopy::InstalledCopy(const TempHome &home, const UpdateBundles &bundles)
    : m_savedTmp(qgetenv("TMPDIR"))
    , m_tmp(UseTmpOf(home))
    , m_installed(bundles.MakeSigned(home.Home() + QStringLiteral("/Applications"), "#!/bin/sh\necho old\n"))
    , m_installedHash(UpdateBundles::TreeHash(m_installed))
{
    Bundle::SetApplicationFolderForTesting(m_installed);
    UpdateVerifier::SetTrustedSignerForTesting(bundles.Trusted());
    UpdateInstaller::SetRelaunchForTesting([this](const QString &executable) {
        std::lock_guard lock(m_mutex);
        m_relaunched.append(executable);
        return std::optional<QString>();
    });
    AppQuit::SetHandler([this] { ++Quits; });
}

InstalledCopy::~InstalledCopy()
{
    // Waits up to 30 seconds for work still running, because that work may call the hooks that
    // capture this object.
    UpdateInstaller::WaitForIdleForTesting(30000);
    UpdateInstaller::SetRelaunchForTesting({});
    AppQuit::SetHandler({});
    qputenv("TMPDIR", m_savedTmp);
}

QStringList InstalledCopy::Relaunched() const
{
    std::lock_guard lock(m_mutex);
    return m_relaunched;
}
