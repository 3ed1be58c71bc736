#pragma once

#include <QString>

#include <gtest/gtest.h>

// A small file system of its own (tmpfs) mounted over a folder, for a disk that fills up. Only where the test
// process has a mount namespace of its own (tests/support/private-mounts.sh, as root), so that the file system
// goes with the test however it ends.
class SmallDisk
{
public:
    // Whether this process may mount one; the reason to skip when not.
    static bool Possible();
    static constexpr const char *WhyNot
        = "needs a mount namespace of its own: run through tests/support/private-mounts.sh as root";

    SmallDisk() = default;
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    ~SmallDisk();

    // A disk of `kib` KiB; hides what the folder held.
    ::testing::AssertionResult MountOver(const QString &folder, int kib);
    // Takes every page but `pages`: a write larger than those is cut short, and the next one fails.
    void FillAllBut(int pages);
    // Gives the room back; false when there was nothing to give.
    bool Empty();

private:
    QString Filler() const;

    QString m_folder;
    bool m_mounted = false;
};
