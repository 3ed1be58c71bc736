/*
 * Mounts a size-limited tmpfs over a test folder and fills it with one filler file so that writes
 * run out of room. The destructor detaches only what MountOver mounted, and Empty deletes the
 * filler.
 */
#include "SmallDisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

bool SmallDisk::Possible() { return qgetenv("TAVRENK_TEST_PRIVATE_MOUNTS") == "1"; }

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

::testing::AssertionResult SmallDisk::MountOver(const QString &folder, int kib)
{
    m_folder = folder;
    const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0700";
    if (!QDir().mkpath(folder)
        || ::mount("tavrenk-test", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0)
        return ::testing::AssertionFailure() << folder.toStdString() << ": " << std::strerror(errno);
    m_mounted = true;
    return ::testing::AssertionSuccess();
}

void SmallDisk::FillAllBut(int pages)
{
    QFile filler(Filler());
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    // Unbuffered page writes go on until one comes up short, so the filler holds all the room
    // there is; the resize then gives back `pages` pages, e.g. 2 pages frees 8192 bytes.
    while (filler.write(block) == block.size()) { }
    ASSERT_TRUE(filler.resize(filler.size() - qint64(pages) * 4096));
}

bool SmallDisk::Empty() { return QFile::remove(Filler()); }

QString SmallDisk::Filler() const { return m_folder + QStringLiteral("/filler"); }
