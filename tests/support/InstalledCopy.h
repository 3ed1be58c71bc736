#pragma once

#include "UpdateBundles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

class TempHome;

// A signed copy of the program installed below the temporary home, as the updater finds it: the application
// folder points at it, the bundles' key is the trusted one, temporary files go to a folder of the home, and the
// relaunch and the quit that end an update are recorded instead of done. Undone when it goes.
class InstalledCopy
{
public:
    InstalledCopy(const TempHome &home, const UpdateBundles &bundles);
    ~InstalledCopy();
    InstalledCopy(const InstalledCopy &) = delete;
    InstalledCopy &operator=(const InstalledCopy &) = delete;

    // The temporary folder the updater works in.
    QString Tmp() const { return m_tmp; }
    // The installed Tavrenk.app and its tree hash before any update.
    QString Installed() const { return m_installed; }
    QByteArray InstalledHash() const { return m_installedHash; }
    // The executables a relaunch was asked for, oldest first.
    QStringList Relaunched() const;
    std::atomic<int> Quits = 0;

private:
    // In this order: the temporary folder is in place before the copy is made.
    QByteArray m_savedTmp;
    QString m_tmp;
    QString m_installed;
    QByteArray m_installedHash;
    mutable std::mutex m_mutex;
    QStringList m_relaunched;
};
