#include "Services/ClipboardHistoryService.h"

#include "Services/ImageConversionService.h"

#include "Services/ListFile.h"
#include "Services/PanelData.h"
#include "Services/PanelSectionKind.h"
#include "Services/Settings.h"
#include "Services/StoragePaths.h"
#include "Services/TavrenkJsonContext.h"
#include "platform/AtomicFile.h"
#include "platform/FileReader.h"
#include "platform/MainThread.h"
#include "platform/Pasteboard.h"
#include "platform/SerialWorker.h"
#include "platform/XdgDirs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <exception>

namespace {

const QString HistoryFileName = QStringLiteral("clipboard.json");

std::unique_ptr<ClipboardHistoryService> g_shared;

void ShutDownShared()
{
    // The poll thread must be joined, and the last save written, before Qt goes away.
    g_shared.reset();
}

// The name shown for a file: its last path component, for a folder written with a final "/" too.
QString LastPathComponent(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 || path.size() == 1 ? path : path.mid(slash + 1);
}

// Deletes a cached picture only when it is a regular file inside the images folder: a hand-edited history may
// name any file, and a link in the folder may point anywhere.
void DeleteIfCachedPicture(const QString &path, const QString &imagesDir)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return;
    const QString folder = QFileInfo(imagesDir).canonicalFilePath();
    const QString canonical = info.canonicalFilePath();
    if (folder.isEmpty() || canonical.isEmpty() || !canonical.startsWith(folder + QLatin1Char('/')))
        return;
    QFile::remove(path);
}

}

ClipboardHistoryService &ClipboardHistoryService::Shared()
{
    if (!g_shared) {
        g_shared = std::make_unique<ClipboardHistoryService>(Pasteboard::Shared());
        if (QCoreApplication::instance())
            qAddPostRoutine(&ShutDownShared);
    }
    return *g_shared;
}

void ClipboardHistoryService::ResetSharedForTesting()
{
    if (QCoreApplication::instance())
        qRemovePostRoutine(&ShutDownShared);
    g_shared.reset();
}

ClipboardHistoryService::ClipboardHistoryService(Pasteboard &pasteboard, const QString &storageRoot, Poster post)
    : m_pasteboard(pasteboard)
    , m_storageRoot(storageRoot)
    , m_post(post ? std::move(post) : Poster(&MainThread::Post))
    , m_disk(std::make_unique<SerialWorker>())
{
}

ClipboardHistoryService::~ClipboardHistoryService()
{
    Dispose();
    m_disk.reset();
}

void ClipboardHistoryService::Start()
{
    if (IsRunning())
        return;
    // No system activity is taken: nothing on this desktop needs one to keep the poll alive.
    m_loading = true;
    m_disk->Submit([this] { LoadPersisted(); });
    {
        std::lock_guard lock(m_pollMutex);
        m_pollStop = false;
    }
    m_pollThread = std::thread([this] { PollLoop(); });
    // A read that outlasted the capture which asked for it enters the history as soon as it is done.
    m_pasteboard.SetContentsReadHandler(this, [post = m_post, alive = std::weak_ptr<int>(m_alive), this] {
        post([alive, this] {
            if (alive.lock())
                CaptureWithin(std::chrono::milliseconds(0));
        });
    });
}

void ClipboardHistoryService::Dispose()
{
    if (!m_pollThread.joinable())
        return;
    m_pasteboard.SetContentsReadHandler(this, {});
    {
        std::lock_guard lock(m_pollMutex);
        m_pollStop = true;
    }
    m_pollWake.notify_all();
    m_pollThread.join();
}

bool ClipboardHistoryService::WaitForDiskWork(std::chrono::milliseconds deadline)
{
    return m_disk->WaitUntilIdle(deadline);
}

bool ClipboardHistoryService::FinishBeforeQuit(std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    const auto left = [&] {
        return std::max(std::chrono::milliseconds(0),
                        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
    };
    // The load's merge was posted to an event loop that no longer runs: without this, a copy made while the
    // saved history was still loading would never be written.
    if (!m_disk->WaitUntilIdle(left()))
        return false;
    MergeLoaded();
    return m_disk->WaitUntilIdle(left());
}

void ClipboardHistoryService::PollLoop()
{
    std::unique_lock lock(m_pollMutex);
    while (!m_pollStop) {
        lock.unlock();
        try {
            // The poll reads the count only; the contents are read on the GUI thread after a change. It never
            // updates the last seen count itself, so surplus posts from a slow GUI thread find nothing new.
            if (m_pasteboard.ChangeCount() != m_lastSeenChangeCount.load())
                PostToMain([this] { CaptureWithin(std::chrono::milliseconds(0)); });
        } catch (...) {
        }
        lock.lock();
        m_pollWake.wait_for(lock, PollInterval, [this] { return m_pollStop; });
    }
}

void ClipboardHistoryService::PostToMain(std::function<void()> task)
{
    m_post([alive = std::weak_ptr<int>(m_alive), task = std::move(task)] {
        if (alive.lock())
            task();
    });
}

void ClipboardHistoryService::Capture() { CaptureWithin(ShowWait); }

void ClipboardHistoryService::CaptureWithin(std::chrono::milliseconds wait)
{
    const int64_t count = m_pasteboard.ChangeCount();
    if (count == m_lastSeenChangeCount.load())
        return;
    std::shared_ptr<PasteboardContents> contents;
    if (!m_ignoreNextChange) {
        // Still being read: the count stays unseen, so the capture after the read takes it.
        contents = m_pasteboard.ContentsOf(count, wait);
        if (!contents)
            return;
    }
    m_lastSeenChangeCount.exchange(count);
    if (m_ignoreNextChange) {
        m_ignoreNextChange = false;
        return;
    }
    const QStringList types = contents->Types();
    // Passwords and other content marked as not for keeping are never recorded, and since the count is taken,
    // never looked at again.
    if (types.contains(Pasteboard::TransientType) || types.contains(Pasteboard::ConcealedType))
        return;
    std::shared_ptr<ClipboardEntry> entry = ReadEntry(*contents, types);
    if (!entry)
        return;
    const auto match = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](const auto &old) { return old && SameContent(*old, *entry); });
    if (match != m_entries.end() && match == m_entries.begin())
        return;
    if (match != m_entries.end()) {
        // The earlier entry moves up and keeps its first time; the new one is dropped.
        std::shared_ptr<ClipboardEntry> old = *match;
        m_entries.erase(match);
        m_entries.insert(m_entries.begin(), std::move(old));
    } else {
        m_entries.insert(m_entries.begin(), std::move(entry));
    }
    Cap();
    PanelData::Bump(PanelSectionKind::Clipboard);
    Save();
}

std::shared_ptr<ClipboardEntry> ClipboardHistoryService::ReadEntry(PasteboardContents &contents, const QStringList &types)
{
    if (types.contains(Pasteboard::FileUrlType)) {
        QStringList paths;
        for (const QString &text : contents.FileUrlStrings()) {
            // An item that is not a URL is skipped; it must not cost the rest of the selection.
            const QUrl url(text);
            if (!url.isValid() || !url.isLocalFile())
                continue;
            const QString path = url.toLocalFile();
            if (!path.isEmpty())
                paths.append(path);
        }
        if (!paths.isEmpty()) {
            auto entry = std::make_shared<ClipboardEntry>();
            entry->Kind = QStringLiteral("file");
            entry->Text = LastPathComponent(paths.first());
            if (paths.size() > 1)
                entry->Text += QStringLiteral(" (+%1 more)").arg(paths.size() - 1);
            entry->FilePaths = paths;
            entry->CopiedAt = DateTimeValue::Now();
            return entry;
        }
    }

    if (types.contains(Pasteboard::PngType) || types.contains(Pasteboard::TiffType)) {
        std::optional<QByteArray> data;
        if (types.contains(Pasteboard::PngType))
            data = contents.Data(Pasteboard::PngType);
        if (!data && types.contains(Pasteboard::TiffType))
            data = contents.Data(Pasteboard::TiffType);
        QString folder;
        try {
            folder = data ? ImagesDir() : QString();
        } catch (const std::exception &) {
            // No picture cache: the copy is recorded by the rules below, if any applies.
        }
        if (!folder.isEmpty()) {
            const QString path = folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::Id128)
                + QStringLiteral(".png");
            m_disk->Submit([path, data = *data] {
                // A picture that cannot be converted or written leaves an entry naming a missing file.
                if (const std::optional<QByteArray> png = ImageConversionService::ConvertDataToPng(data))
                    AtomicFile::Write(path, *png);
            });
            auto entry = std::make_shared<ClipboardEntry>();
            entry->Kind = QStringLiteral("image");
            entry->Text = QStringLiteral("Image");
            entry->ImagePath = path;
            entry->CopiedAt = DateTimeValue::Now();
            return entry;
        }
    }

    if (types.contains(Pasteboard::PlainTextType)) {
        const std::optional<QString> text = contents.Text();
        if (text && !text->isEmpty()) {
            auto entry = std::make_shared<ClipboardEntry>();
            entry->Kind = QStringLiteral("text");
            entry->Text = *text;
            entry->CopiedAt = DateTimeValue::Now();
            return entry;
        }
    }
    return nullptr;
}

bool ClipboardHistoryService::SameContent(const ClipboardEntry &old, const ClipboardEntry &fresh)
{
    if (old.Kind != fresh.Kind)
        return false;
    if (old.Kind == QLatin1String("file"))
        return old.FilePaths && fresh.FilePaths && *old.FilePaths == *fresh.FilePaths;
    if (old.Kind == QLatin1String("text"))
        return old.Text == fresh.Text;
    // Pictures are never merged: the same picture twice gives two entries and two files.
    return false;
}

void ClipboardHistoryService::Cap()
{
    // Never below one: a stored zero or negative size reads as the default.
    const size_t max = size_t(Settings::ClipboardMaxItems());
    while (m_entries.size() > max) {
        const std::shared_ptr<ClipboardEntry> oldest = m_entries.back();
        m_entries.pop_back();
        if (oldest && oldest->ImagePath && !oldest->ImagePath->isEmpty())
            DeletePictureLater(*oldest->ImagePath);
    }
}

void ClipboardHistoryService::Save()
{
    if (m_loading) {
        m_saveAfterLoad = true;
        return;
    }
    // A deep copy: the worker never shares an entry with the GUI thread.
    auto snapshot = std::make_shared<ClipboardEntryList>();
    snapshot->reserve(m_entries.size());
    for (const auto &entry : m_entries) {
        if (entry)
            snapshot->push_back(std::make_shared<ClipboardEntry>(*entry));
    }
    bool queued = false;
    {
        std::lock_guard lock(m_saveMutex);
        queued = m_pendingSnapshot != nullptr;
        m_pendingSnapshot = std::move(snapshot);
    }
    if (queued)
        return;
    m_disk->Submit([this] {
        std::shared_ptr<const ClipboardEntryList> latest;
        {
            std::lock_guard lock(m_saveMutex);
            latest = std::move(m_pendingSnapshot);
        }
        if (!latest)
            return;
        const QByteArray bytes = TavrenkJsonContext::Default().ListClipboardEntry.Encode(*latest);
        ListFile::Write(RootDir() + QLatin1Char('/') + HistoryFileName, bytes);
    });
}

void ClipboardHistoryService::LoadPersisted()
{
    ClipboardEntryList saved;
    try {
        const QString path = RootDir() + QLatin1Char('/') + HistoryFileName;
        if (const std::optional<QByteArray> bytes = ListFile::Read(path, FileReader::ClipboardHistoryCap)) {
            ListReadResult<ClipboardEntry> result = TavrenkJsonContext::Default().ListClipboardEntry.Decode(*bytes);
            if (result.Outcome == ListReadOutcome::Unreadable)
                ListFile::MarkUnreadable(path);
            else
                saved = std::move(result.Entries);
        }
    } catch (const std::exception &) {
        // No saved history.
    }
    {
        std::lock_guard lock(m_loadedMutex);
        m_loaded = std::move(saved);
    }
    PostToMain([this] { MergeLoaded(); });
}

void ClipboardHistoryService::MergeLoaded()
{
    if (!m_loading)
        return;
    ClipboardEntryList saved;
    {
        std::lock_guard lock(m_loadedMutex);
        if (!m_loaded)
            return;
        saved = std::move(*m_loaded);
        m_loaded.reset();
    }
    m_loading = false;
    if (!saved.empty()) {
        // Entries captured since launch stay in front.
        m_entries.insert(m_entries.end(), saved.begin(), saved.end());
        Cap();
        PanelData::Bump(PanelSectionKind::Clipboard);
    }
    if (m_saveAfterLoad) {
        m_saveAfterLoad = false;
        Save();
    }
}

void ClipboardHistoryService::MoveToTop(std::shared_ptr<ClipboardEntry> entry)
{
    const auto found = std::find(m_entries.begin(), m_entries.end(), entry);
    if (!entry || found == m_entries.end() || found == m_entries.begin())
        return;
    m_entries.erase(found);
    m_entries.insert(m_entries.begin(), entry);
    PanelData::Bump(PanelSectionKind::Clipboard);
    Save();
}

void ClipboardHistoryService::Remove(std::shared_ptr<ClipboardEntry> entry)
{
    const auto found = std::find(m_entries.begin(), m_entries.end(), entry);
    if (!entry || found == m_entries.end())
        return;
    m_entries.erase(found);
    PanelData::Bump(PanelSectionKind::Clipboard);
    Save();
    if (entry->ImagePath && !entry->ImagePath->isEmpty())
        DeletePictureLater(*entry->ImagePath);
}

void ClipboardHistoryService::Clear()
{
    QStringList pictures;
    for (const auto &entry : m_entries) {
        if (entry && entry->ImagePath && !entry->ImagePath->isEmpty())
            pictures.append(*entry->ImagePath);
    }
    m_entries.clear();
    PanelData::Bump(PanelSectionKind::Clipboard);
    Save();
    for (const QString &path : pictures)
        DeletePictureLater(path);
}

void ClipboardHistoryService::DeletePictureLater(const QString &path)
{
    // On the disk worker, after any write of the same picture that is still queued.
    m_disk->Submit([this, path] {
        try {
            DeleteIfCachedPicture(path, ImagesDir());
        } catch (const std::exception &) {
        }
    });
}

QString ClipboardHistoryService::RootDir() const
{
    if (m_storageRoot.isEmpty())
        return StoragePaths::Root();
    if (!XdgDirs::EnsureDir(m_storageRoot))
        throw StorageError(m_storageRoot, QStringLiteral("cannot create the folder"));
    return m_storageRoot;
}

QString ClipboardHistoryService::ImagesDir() const
{
    if (m_storageRoot.isEmpty())
        return StoragePaths::ImagesDir();
    const QString path = RootDir() + QStringLiteral("/images");
    if (!XdgDirs::EnsureDir(path))
        throw StorageError(path, QStringLiteral("cannot create the folder"));
    return path;
}
