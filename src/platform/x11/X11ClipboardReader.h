#pragma once

#include "platform/ClipboardSnapshot.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// Reads CLIPBOARD on a thread of its own with its own xcb connection, so that no other client can make the GUI
// thread wait. XFixes selection-owner events move the change count; each change is read once: TARGETS, then the
// one target the history needs, each conversion bounded by ConversionDeadline and the whole read by
// ReadDeadline, INCR transfers included; a picture, which many owners encode only when asked, has
// PictureDeadline of its own. A newer change abandons a running read. Content past the size bounds is abandoned
// while it arrives, never buffered whole. An abandoned transfer never harms its owner: its requestor window stays
// until the owner has finished writing to it, and the rest of an INCR transfer is taken and dropped. Events are
// handled in passes of a bounded number, so that deadlines, owner changes and a stop are looked at in between
// whatever an owner sends.
//
// The program's own writes do not go through X: the pasteboard hands them in (CountOwnWrite), they count at
// once and their snapshot is what was written; the owner event each of them causes on the process's own Qt
// connection is skipped so that nothing counts twice.
//
// Threads: every member may be called from any thread. The handlers run on the reader thread.
class X11ClipboardReader
{
public:
    enum class Connection { Display, None };

    // `Display` opens $DISPLAY and starts the thread; `None` (or a display that cannot be opened, or one without
    // XFixes) reads nothing: only own writes count, and every other change reads as empty.
    explicit X11ClipboardReader(Connection connection);
    // Stops and joins the thread, whatever it is doing.
    ~X11ClipboardReader();
    X11ClipboardReader(const X11ClipboardReader &) = delete;
    X11ClipboardReader &operator=(const X11ClipboardReader &) = delete;

    bool IsReading() const { return m_thread.joinable() && !m_lost.load(); }

    int64_t ChangeCount() const { return m_count.load(); }
    // The process writes the clipboard through `write` (a QClipboard::setMimeData on the GUI thread): the count
    // moves once, now, and `contents` is that change's snapshot; the owner event of the write is not counted
    // again. Other writes of the process's own Qt connection count and are read like anyone else's. A write that
    // did not take the clipboard (the server refused it) still moves the count once, but that change is read
    // from the clipboard, and the next owner event of the Qt connection counts.
    void CountOwnWrite(const std::function<void()> &write, ClipboardSnapshot contents);
    // A change whose contents the process knows without X (a clipboard held in this process): the count moves
    // now, and `contents` (its count is set here) is the snapshot of that change.
    void CountKnownChange(ClipboardSnapshot contents);
    // The snapshot of change `changeCount` once read. While that change is still being read, waits up to `wait`;
    // none when it is still not read then, or when the clipboard has changed again since.
    std::shared_ptr<const ClipboardSnapshot> Snapshot(int64_t changeCount, std::chrono::milliseconds wait);

    // Runs after each published snapshot (the change's contents are ready). Keyed by `owner`; an empty
    // function removes that owner's handler.
    void SetSnapshotHandler(const void *owner, std::function<void()> handler);
    // Runs once when the X connection breaks (the display went away): the thread then ends quietly, the count
    // stays, and every later change reads as empty. Set it before the display can go; the program's shutdown on
    // display loss hangs here.
    void SetConnectionLostHandler(std::function<void()> handler);

    static constexpr std::chrono::milliseconds ConversionDeadline { 500 };
    static constexpr std::chrono::milliseconds ReadDeadline { 1000 };
    // For a picture's answer and all its pieces, outside ReadDeadline: GTK encodes a picture only when asked, about
    // 6.5 s for a camera's 4000x3000 photo as PNG here, twice that for 24 megapixels, more on a slower machine.
    static constexpr std::chrono::milliseconds PictureDeadline { 30000 };

    // Tests: how long an abandoned transfer is drained at most before its window goes (60 s); none restores it.
    static void SetAbandonedLifetimeForTesting(std::optional<std::chrono::milliseconds> lifetime);

private:
    class Session;
    void ThreadMain();
    void Publish(std::shared_ptr<const ClipboardSnapshot> snapshot);
    void Wake();

    std::unique_ptr<Session> m_session;
    std::thread m_thread;
    int m_wakeFd = -1;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_lost { false };
    std::atomic<int64_t> m_count { 0 };
    // Own writes whose owner event has not come yet.
    int m_ownWritesPending = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_published;
    std::shared_ptr<const ClipboardSnapshot> m_snapshot;
    std::map<const void *, std::function<void()>> m_snapshotHandlers;
    std::function<void()> m_connectionLost;
};
