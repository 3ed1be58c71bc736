/*
 * Holds section versions in file-scope state under one mutex. Each bump draws the next value of a
 * shared counter and stores it for one section or for every section. It then emits Changed on the
 * shared object.
 */
#include "Services/PanelData.h"

#include <map>
#include <mutex>

namespace {

std::mutex g_mutex;
// Unsigned, so that the counter wraps after about four billion bumps instead of overflowing.
uint32_t g_counter = 0;
std::map<int, int> g_versions;

int NextVersionLocked()
{
    ++g_counter;
    return static_cast<int>(g_counter);
}

}

PanelData &PanelData::Shared()
{
    // Never destroyed: a receiver that goes after static destruction still disconnects from a live sender.
    static PanelData *const instance = new PanelData;
    return *instance;
}

void PanelData::Bump()
{
    {
        std::lock_guard lock(g_mutex);
        const int version = NextVersionLocked();
        // One Bump() gives every section the same fresh version.
        for (PanelSectionKind kind : AllPanelSectionKinds)
            g_versions[static_cast<int>(kind)] = version;
    }
    // Emitted after the lock is released, so a directly connected receiver can call VersionOf
    // without deadlocking on the mutex.
    Q_EMIT Shared().Changed();
}

void PanelData::Bump(PanelSectionKind kind) { Bump(static_cast<int>(kind)); }

void PanelData::Bump(int kind)
{
    {
        std::lock_guard lock(g_mutex);
        g_versions[kind] = NextVersionLocked();
    }
    Q_EMIT Shared().Changed();
}

int PanelData::VersionOf(PanelSectionKind kind) { return VersionOf(static_cast<int>(kind)); }

int PanelData::VersionOf(int kind)
{
    std::lock_guard lock(g_mutex);
    const auto it = g_versions.find(kind);
    return it == g_versions.end() ? 0 : it->second;
}

void PanelData::ResetForTesting()
{
    std::lock_guard lock(g_mutex);
    g_counter = 0;
    g_versions.clear();
    QObject::disconnect(&Shared(), &PanelData::Changed, nullptr, nullptr);
}

void PanelData::SetCounterForTesting(int value)
{
    std::lock_guard lock(g_mutex);
    // The next bump returns the value after this one.
    g_counter = static_cast<uint32_t>(value);
}
