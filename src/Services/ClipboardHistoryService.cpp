#include "Services/ClipboardHistoryService.h"

#include "Services/ImageConversionService.h"

#include "Services/ListFile.h"
#include "Services/PanelData.h"
#include "Services/PanelSectionKind.h"
#include "Services/Settings.h"
#include "Services/StorageFailures.h"
#include "Services/StoragePaths.h"
#include "Services/TavrenkJsonContext.h"
#include "platform/AtomicFile.h"
#include "platform/ClipboardSnapshot.h"
#include "platform/FileReader.h"
#include "platform/Logging.h"
#include "platform/MainThread.h"
#include "platform/Pasteboard.h"
#include "platform/SerialWorker.h"
#include "platform/XdgDirs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <exception>

namespace {

const QString HistoryFileName = QStringLiteral("clipboard.json");

// A text entry at the capture's bound, every character escaped in six bytes, with room for its other members.
constexpr qint64 LargestEntry = 6 * qint64(ClipboardSnapshot::TextLimit) + 4096;
static_assert(ClipboardHistoryService::FileBudget >= LargestEntry, "the newest entry must fit the budget");
static_assert(FileReader::ClipboardHistoryCap > ClipboardHistoryService::FileBudget,
              "the reader must take whatever the history writes");

std::unique_ptr<ClipboardHistoryService> g_shared;

void ShutDownShared()
{
    // The poll thread must be joined, and the last save written, before Qt goes away.
    g_shared.reset();
}

// A picture's file: a new random identifier, so a file belongs to exactly one entry.
QString NewPictureFileName() { return QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".png"); }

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

QString ClipboardHistoryService::FileName() { return HistoryFileName; }

bool ClipboardHistoryService::IsPictureFileName(const QString &name)
{
    // The form NewPictureFileName makes.
    constexpr qsizetype Digits = 32;
    if (name.size() != Digits + 4 || !name.endsWith(QLatin1String(".png")))
        return false;
    return std::all_of(name.begin(), name.begin() + Digits,
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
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
    // Space may have come back since a save failed; the next change that would have saved again never comes.
    if (m_unsaved)
        Save();
    return m_disk->WaitUntilIdle(left()) && !m_unsaved;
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

std::shared_ptr<ClipboardEntry> ClipboardHistoryService::ReadEntry(PasteboardContents &contents,
                                                                   const QStringList &types)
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
            const QString path = folder + QLatin1Char('/') + NewPictureFileName();
            ++m_picturesSubmitted;
            m_disk->Submit([this, path, data = *data] {
                if (const std::optional<QByteArray> png = ImageConversionService::ConvertDataToPng(data)) {
                    WritePicture(path, *png);
                    return;
                }
                // Never a picture: an entry would only name a file that can never be there.
                qCWarning(lcClipboard, "A copied picture cannot be decoded; it is not kept");
                GiveUpPicture(path);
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
    while (m_entries.size() > max)
        DropOldest();

    // The newest entries that fit the file's budget stay, the newest always.
    const auto &codec = TavrenkJsonContext::Default().ListClipboardEntry;
    EncodedSizes sizes;
    qint64 total = codec.FramingSize;
    size_t keep = 0;
    for (; keep < m_entries.size(); ++keep) {
        const std::shared_ptr<ClipboardEntry> &entry = m_entries[keep];
        if (!entry)
            continue;
        const auto known = m_encodedSizes.find(entry);
        const qint64 size = known != m_encodedSizes.end() ? known->second : codec.EncodedSize(*entry);
        if (keep > 0 && total + size > FileBudget)
            break;
        total += size;
        sizes.emplace(entry, size);
    }
    m_encodedSizes = std::move(sizes);
    if (keep == m_entries.size())
        return;
    const size_t dropped = m_entries.size() - keep;
    while (m_entries.size() > keep)
        DropOldest();
    qCWarning(lcClipboard, "The clipboard history keeps %s within %lld bytes: %zu oldest entries dropped",
              qPrintable(HistoryFileName), static_cast<long long>(FileBudget), dropped);
}

void ClipboardHistoryService::DropOldest()
{
    const std::shared_ptr<ClipboardEntry> oldest = m_entries.back();
    m_entries.pop_back();
    if (oldest && oldest->ImagePath && !oldest->ImagePath->isEmpty())
        DropPicture(*oldest->ImagePath);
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
    uint64_t task = 0;
    {
        std::lock_guard lock(m_saveMutex);
        // A save queued ahead of a picture's write would name that picture before it is on disk: the snapshot
        // then goes to a save queued behind it.
        const bool queued = m_pendingSnapshot != nullptr && m_pendingSaveAfterPictures == m_picturesSubmitted;
        m_pendingSnapshot = std::move(snapshot);
        m_pendingDrops += std::exchange(m_droppedPictures, {});
        if (queued)
            return;
        task = ++m_saveTasks;
        m_pendingSaveTask = task;
        m_pendingSaveAfterPictures = m_picturesSubmitted;
    }
    m_disk->Submit([this, task] {
        std::shared_ptr<const ClipboardEntryList> latest;
        QStringList dropped;
        {
            std::lock_guard lock(m_saveMutex);
            if (m_pendingSaveTask != task)
                return; // A save queued later writes it.
            latest = std::move(m_pendingSnapshot);
            dropped = std::exchange(m_pendingDrops, {});
        }
        if (latest)
            WriteSnapshot(*latest, dropped);
    });
}

void ClipboardHistoryService::WriteSnapshot(const ClipboardEntryList &entries, const QStringList &dropped)
{
    m_picturesToDelete += dropped;
    QSet<QString> named;
    if (!m_picturesToDelete.isEmpty()) {
        for (const auto &entry : entries) {
            if (entry->ImagePath)
                named.insert(*entry->ImagePath);
        }
    }
    for (const QString &path : dropped) {
        // Dropped before there was room to write it: it never will be.
        if (!named.contains(path))
            std::erase_if(m_unwrittenPictures, [&](const auto &picture) { return picture.first == path; });
    }
    while (!m_unwrittenPictures.empty()) {
        const auto [path, png] = m_unwrittenPictures.front();
        if (!WritePicture(path, png))
            break; // Still no room: the others would fail the same way.
    }
    // The file never names a picture that is not on disk; such an entry is written once its picture is, or
    // never when its picture was given up.
    const auto notOnDisk = [this](const QString &path) {
        return m_givenUpPictures.contains(path)
            || std::any_of(m_unwrittenPictures.begin(), m_unwrittenPictures.end(),
                           [&](const auto &picture) { return picture.first == path; });
    };
    ClipboardEntryList written;
    written.reserve(entries.size());
    for (const auto &entry : entries) {
        if (!entry->ImagePath || !notOnDisk(*entry->ImagePath))
            written.push_back(entry);
    }
    QString path = RootLocation() + QLatin1Char('/') + HistoryFileName;
    std::optional<QString> error;
    try {
        path = RootDir() + QLatin1Char('/') + HistoryFileName;
        error = ListFile::Write(path, TavrenkJsonContext::Default().ListClipboardEntry.Encode(written),
                                FileReader::ClipboardHistoryCap);
    } catch (const std::exception &failure) {
        error = QString::fromLocal8Bit(failure.what());
    }
    StorageFailures::Report(RootLocation(), path, error);
    m_unsaved = error || !m_unwrittenPictures.empty();
    if (error)
        return; // The file on disk may still name them.
    for (const QString &picture : std::exchange(m_picturesToDelete, {})) {
        // Still named: a hand-edited history may give two entries one picture; it goes with the last of them.
        if (named.contains(picture))
            continue;
        try {
            DeleteIfCachedPicture(picture, ImagesDir());
        } catch (const std::exception &) {
        }
    }
}

bool ClipboardHistoryService::WritePicture(const QString &path, const QByteArray &png)
{
    const auto waiting = std::find_if(m_unwrittenPictures.begin(), m_unwrittenPictures.end(),
                                      [&](const auto &picture) { return picture.first == path; });
    const std::optional<QString> error = AtomicFile::Write(path, png);
    StorageFailures::Report(RootLocation(), QFileInfo(path).path(), error);
    if (error) {
        m_unsaved = true;
        if (waiting != m_unwrittenPictures.end())
            return false;
        m_unwrittenPictures.emplace_back(path, png);
        qint64 held = 0;
        for (const auto &picture : m_unwrittenPictures)
            held += picture.second.size();
        while (held > UnwrittenPicturesBudget && m_unwrittenPictures.size() > 1) {
            const QString oldest = m_unwrittenPictures.front().first;
            held -= m_unwrittenPictures.front().second.size();
            m_unwrittenPictures.erase(m_unwrittenPictures.begin());
            qCWarning(lcClipboard,
                      "A copied picture that could not be saved is given up: the pictures waiting for "
                      "the disk would hold more than %lld bytes",
                      static_cast<long long>(UnwrittenPicturesBudget));
            GiveUpPicture(oldest);
        }
        return false;
    }
    if (waiting != m_unwrittenPictures.end())
        m_unwrittenPictures.erase(waiting);
    return true;
}

void ClipboardHistoryService::GiveUpPicture(const QString &path)
{
    // Saves already queued still hold its entry: until the entry is gone, they leave it out.
    m_givenUpPictures.insert(path);
    PostToMain([this, path] { ForgetPicture(path); });
}

void ClipboardHistoryService::ForgetPicture(const QString &path)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](const auto &entry) { return entry && entry->ImagePath == path; });
    if (found != m_entries.end()) {
        m_entries.erase(found);
        PanelData::Bump(PanelSectionKind::Clipboard);
        Save();
    }
    // Queued after any save that could still hold the entry.
    m_disk->Submit([this, path] { m_givenUpPictures.erase(path); });
}

void ClipboardHistoryService::LoadPersisted()
{
    ClipboardEntryList saved;
    try {
        const QString path = RootDir() + QLatin1Char('/') + HistoryFileName;
        if (const std::optional<ListFile::Head> head = ListFile::ReadHead(path, FileReader::ClipboardHistoryCap)) {
            // Larger than any history this program writes (an older one's, or edited by hand): the newest
            // entries come first, so its head is the part to keep.
            const auto &codec = TavrenkJsonContext::Default().ListClipboardEntry;
            ListReadResult<ClipboardEntry> result
                = head->Cut ? codec.DecodeHead(head->Bytes) : codec.Decode(head->Bytes);
            if (result.Outcome == ListReadOutcome::Unreadable) {
                ListFile::MarkUnreadable(path);
            } else {
                saved = std::move(result.Entries);
                if (head->Cut) {
                    qCWarning(lcClipboard,
                              "The clipboard history %s is larger than %lld bytes: its newest %zu entries "
                              "are read, and the next save leaves out the rest",
                              qPrintable(path), static_cast<long long>(FileReader::ClipboardHistoryCap), saved.size());
                }
            }
        }
    } catch (const std::exception &) {
        // No saved history.
    }
    // Sized here, so the first Cap after the merge does not scan the whole history on the GUI thread.
    EncodedSizes sizes;
    for (const auto &entry : saved) {
        if (entry)
            sizes.emplace(entry, TavrenkJsonContext::Default().ListClipboardEntry.EncodedSize(*entry));
    }
    {
        std::lock_guard lock(m_loadedMutex);
        m_loaded = std::move(saved);
        m_loadedSizes = std::move(sizes);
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
        m_encodedSizes.merge(m_loadedSizes);
        m_loadedSizes.clear();
    }
    m_loading = false;
    if (!saved.empty()) {
        // Entries captured since launch stay in front. The first poll records what the clipboard holds at every
        // start, often the newest saved entry: as a copy of listed content moves that entry up, the saved entry
        // (with its first time) takes the capture's place, so restarts never repeat it.
        for (auto &captured : m_entries) {
            const auto same = std::find_if(saved.begin(), saved.end(), [&](const auto &old) {
                return captured && old && SameContent(*old, *captured);
            });
            if (same == saved.end())
                continue;
            captured = *same;
            saved.erase(same);
        }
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
    if (entry->ImagePath && !entry->ImagePath->isEmpty())
        DropPicture(*entry->ImagePath);
    PanelData::Bump(PanelSectionKind::Clipboard);
    Save();
}

void ClipboardHistoryService::Clear()
{
    for (const auto &entry : m_entries) {
        if (entry && entry->ImagePath && !entry->ImagePath->isEmpty())
            DropPicture(*entry->ImagePath);
    }
    m_entries.clear();
    PanelData::Bump(PanelSectionKind::Clipboard);
    Save();
}

void ClipboardHistoryService::DropPicture(const QString &path)
{
    // Not deleted yet: the file on disk names it until a save without it lands.
    m_droppedPictures.append(path);
}

QString ClipboardHistoryService::RootDir() const
{
    if (m_storageRoot.isEmpty())
        return StoragePaths::Root();
    if (!XdgDirs::EnsureDir(m_storageRoot))
        throw StorageError(m_storageRoot, QStringLiteral("cannot create the folder"));
    return m_storageRoot;
}

QString ClipboardHistoryService::RootLocation() const
{
    return m_storageRoot.isEmpty() ? StoragePaths::RootLocation() : m_storageRoot;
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
