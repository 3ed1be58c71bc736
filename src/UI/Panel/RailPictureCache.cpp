/*
 * Keeps decoded rail pictures keyed by path and pixel size in a short list, newest last. Picture
 * adds a pending entry and starts a decode on the worker pool. The worker posts Finish back to the
 * GUI thread, which stores the image and runs the callbacks queued while the entry was pending.
 */
#include "UI/Panel/RailPictureCache.h"

#include "platform/HeifImage.h"
#include "platform/MainThread.h"
#include "platform/WorkerPool.h"

#include <QList>

namespace {

// A few sizes (vertical and horizontal rail, a resize under way) without holding every picture tried in the
// preferences.
constexpr int Kept = 4;

QImage Filled(const QImage &picture, QSize pixels)
{
    if (picture.isNull() || pixels.isEmpty())
        return {};
    // Scales to cover and cuts out the centre: 200×100 into 50×50 scales to 100×50 and copies from
    // x = 25.
    const QImage scaled = picture.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - pixels.width()) / 2, (scaled.height() - pixels.height()) / 2, pixels.width(),
                       pixels.height());
}

}

RailPictureCache &RailPictureCache::Shared()
{
    static RailPictureCache cache;
    return cache;
}

RailPictureCache::Entry *RailPictureCache::Find(const QString &path, QSize pixels)
{
    for (Entry &entry : m_entries)
        if (entry.Path == path && entry.Pixels == pixels)
            return &entry;
    return nullptr;
}

QImage RailPictureCache::Picture(const QString &path, QSize pixels, std::function<void()> ready)
{
    if (path.isEmpty() || pixels.isEmpty())
        return {};
    if (Entry *entry = Find(path, pixels)) {
        // A pending entry only queues `ready`, so a second request never starts a second decode.
        if (!entry->Pending)
            return entry->Image;
        if (ready)
            entry->Waiting.append(std::move(ready));
        return {};
    }
    Entry entry { path, pixels, QImage(), true, {} };
    if (ready)
        entry.Waiting.append(std::move(ready));
    m_entries.append(std::move(entry));
    // Trimming stops at the oldest pending entry, so pending decodes are never evicted and the
    // list can briefly exceed Kept.
    while (m_entries.size() > Kept && !m_entries.first().Pending)
        m_entries.removeFirst();
    ++m_decodes;
    WorkerPool::Run([path, pixels] {
        const QImage image = Filled(HeifImage::Decode(path).value_or(QImage()), pixels);
        MainThread::Post([path, pixels, image] { Shared().Finish(path, pixels, image); });
    });
    return {};
}

void RailPictureCache::Finish(const QString &path, QSize pixels, const QImage &image)
{
    Entry *entry = Find(path, pixels);
    // The entry was trimmed or cleared meanwhile; the decoded image is dropped.
    if (!entry)
        return;
    entry->Image = image;
    entry->Pending = false;
    // Taken out before running, since a callback may call Picture, which appends to m_entries and
    // can invalidate `entry`.
    const QList<std::function<void()>> waiting = std::exchange(entry->Waiting, {});
    for (const std::function<void()> &ready : waiting)
        ready();
}

void RailPictureCache::ClearForTesting()
{
    // Decodes still under way land in no entry and are dropped.
    m_entries.clear();
    m_decodes = 0;
}
