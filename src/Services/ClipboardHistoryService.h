#pragma once

#include "Services/ClipboardEntry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

class Pasteboard;
class PasteboardContents;
class SerialWorker;

// Records what is copied to the clipboard: texts, file selections and pictures, newest first, capped by
// Settings::ClipboardMaxItems, saved to "clipboard.json" after every change and read back at start. Pictures
// are cached as PNG files in the storage folder's "images" folder.
//
// The history keeps to FileBudget: what it writes, its next start reads. A save or a picture write that fails (a
// full disk) is reported through StorageFailures; the history keeps everything in memory, writes the pictures
// first and the list after them at the next change and at quit, and the file never names a picture that is not on
// disk. A picture whose entry left the history is deleted only once a saved list no longer names it, so a save
// cut short or failed leaves every picture of the file on disk.
//
// Threads: every member runs on the GUI thread. A poll thread watches the pasteboard's change count and posts
// Capture; one serial worker does all disk work (load, saves, picture writes and deletions) in order.
class ClipboardHistoryService
{
public:
    using Poster = std::function<void(std::function<void()>)>;

    // The process's history on the desktop's pasteboard and the storage folder.
    static ClipboardHistoryService &Shared();
    // Stops and forgets the shared history, after its pending disk work (tests).
    static void ResetSharedForTesting();

    // A history on `pasteboard`, storing below `storageRoot` (empty: the storage folder), handing work to the
    // GUI thread through `post`.
    explicit ClipboardHistoryService(Pasteboard &pasteboard, const QString &storageRoot = {}, Poster post = {});
    // Stops the poll and finishes the queued disk work.
    ~ClipboardHistoryService();
    ClipboardHistoryService(const ClipboardHistoryService &) = delete;
    ClipboardHistoryService &operator=(const ClipboardHistoryService &) = delete;

    // The names the history writes: its list in the storage folder, and each picture in the "images" folder.
    static QString FileName();
    static bool IsPictureFileName(const QString &name);

    // Newest first. Callers never change it.
    const ClipboardEntryList &Entries() const { return m_entries; }

    // Set to have the next pasteboard change skipped (the program's own picture paste).
    bool IgnoreNextChange() const { return m_ignoreNextChange; }
    void SetIgnoreNextChange(bool ignore) { m_ignoreNextChange = ignore; }

    bool IsRunning() const { return m_pollThread.joinable(); }
    // Loads the saved history in the background and starts the poll; a second call does nothing.
    void Start();
    // Records the pasteboard's contents when its change count moved since the last look. The contents are read
    // off the GUI thread; when the read of the current change is still running, this waits for it at most
    // ShowWait, then leaves that change to the capture that runs once its read is done.
    void Capture();
    void MoveToTop(std::shared_ptr<ClipboardEntry> entry);
    void Remove(std::shared_ptr<ClipboardEntry> entry);
    void Clear();
    // Stops the poll. The program never calls it; tests and the process's end do.
    void Dispose();

    // Waits until the disk work queued so far is done (tests, quitting); false at the deadline.
    bool WaitForDiskWork(std::chrono::milliseconds deadline);
    // For quitting, once the event loop has ended: finishes the disk work, merges a saved history that was read
    // but never reached the GUI thread, writes what a capture during loading left waiting, and tries once more
    // what failed to save. False at the deadline, or when something is still unsaved. GUI thread.
    bool FinishBeforeQuit(std::chrono::milliseconds deadline);

    // The most "clipboard.json" holds. Past it the oldest entries go, so the file stays well within what its
    // reader takes (FileReader::ClipboardHistoryCap), and saving, loading and the history in memory stay bounded.
    // The largest entry a capture makes (a text of ClipboardSnapshot::TextLimit bytes, up to six bytes for each
    // when escaped) fits, so the newest entry always stays.
    static constexpr qint64 FileBudget = 64 * 1024 * 1024;
    // The most that pictures not yet written (the disk is full) hold in memory; past it the oldest of them is
    // given up, with its entry.
    static constexpr qint64 UnwrittenPicturesBudget = 256 * 1024 * 1024;

    // The poll period.
    static constexpr std::chrono::milliseconds PollInterval { 500 };
    // How long a show waits for a running read of the newest copy: short enough to go unnoticed.
    static constexpr std::chrono::milliseconds ShowWait { 50 };

private:
    // What each entry takes in the file, by entry (entries never change).
    using EncodedSizes = std::map<std::weak_ptr<const ClipboardEntry>, qint64, std::owner_less<>>;

    void LoadPersisted();
    // Merges the history LoadPersisted read, if it is there and not merged yet. GUI thread.
    void MergeLoaded();
    void PollLoop();
    // Capture, waiting at most `wait` for the read of the current change.
    void CaptureWithin(std::chrono::milliseconds wait);
    std::shared_ptr<ClipboardEntry> ReadEntry(PasteboardContents &contents, const QStringList &types);
    static bool SameContent(const ClipboardEntry &old, const ClipboardEntry &fresh);
    void Cap();
    void DropOldest();
    void Save();
    // Disk worker: writes the pictures still waiting, then the list without the entries whose picture is not on
    // disk; once it has landed, deletes the pictures whose entries left the history (`dropped`, and those a failed
    // save kept) that it does not name.
    void WriteSnapshot(const ClipboardEntryList &entries, const QStringList &dropped);
    // Disk worker: false when it failed and the picture waits in memory.
    bool WritePicture(const QString &path, const QByteArray &png);
    // Disk worker: the picture at `path` will never be written (it cannot be decoded, or it is given up to keep
    // within UnwrittenPicturesBudget); its entry leaves the history.
    void GiveUpPicture(const QString &path);
    // An entry whose picture will never be written leaves the history. GUI thread.
    void ForgetPicture(const QString &path);

    QString RootDir() const;
    // The storage folder as the user is told of it, without creating it.
    QString RootLocation() const;
    QString ImagesDir() const;
    // The entry of the picture at `path` has left the history: the next save takes it to be deleted.
    void DropPicture(const QString &path);
    // Runs `task` on the GUI thread unless this history is gone by then.
    void PostToMain(std::function<void()> task);

    Pasteboard &m_pasteboard;
    const QString m_storageRoot;
    const Poster m_post;
    ClipboardEntryList m_entries;
    bool m_ignoreNextChange = false;
    // From Start until the saved history has been read and merged: a save then would replace the file before
    // its entries are back in the list, so it waits for the merge.
    bool m_loading = false;
    bool m_saveAfterLoad = false;
    // What LoadPersisted read, with the size of each entry, until MergeLoaded takes it. Kept here and not only in
    // the posted merge, so that quitting can merge it after the event loop has ended.
    std::mutex m_loadedMutex;
    std::optional<ClipboardEntryList> m_loaded;
    EncodedSizes m_loadedSizes;
    // Shared with the poll thread.
    std::atomic<int64_t> m_lastSeenChangeCount { -1 };

    std::thread m_pollThread;
    std::mutex m_pollMutex;
    std::condition_variable m_pollWake;
    bool m_pollStop = false;

    // GUI thread: picture writes handed to the disk worker so far.
    uint64_t m_picturesSubmitted = 0;
    // The latest snapshot waiting for the worker; saves queued before it runs collapse into one write, that of
    // the save task numbered m_pendingSaveTask, unless a picture's write was queued since that task.
    std::mutex m_saveMutex;
    std::shared_ptr<const ClipboardEntryList> m_pendingSnapshot;
    uint64_t m_saveTasks = 0;
    uint64_t m_pendingSaveTask = 0;
    uint64_t m_pendingSaveAfterPictures = 0;
    // The pictures dropped until m_pendingSnapshot was taken, for the save that writes it.
    QStringList m_pendingDrops;
    // GUI thread: pictures dropped since the last save.
    QStringList m_droppedPictures;
    // Disk worker: dropped pictures still on disk because no save without them has landed yet.
    QStringList m_picturesToDelete;
    // A save or a picture write failed and no save since has written everything.
    std::atomic<bool> m_unsaved { false };
    // Disk worker: pictures whose write failed, oldest first, waiting for the next save.
    std::vector<std::pair<QString, QByteArray>> m_unwrittenPictures;
    // Disk worker: pictures given up whose entry may still be in a snapshot waiting to be written.
    std::set<QString> m_givenUpPictures;
    // GUI thread: what each entry takes in the file, kept from one Cap to the next.
    EncodedSizes m_encodedSizes;

    // Posted work checks it, so nothing runs on a destroyed history.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::unique_ptr<SerialWorker> m_disk;
};
