#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QClipboard;

// What the clipboard holds, in the program's type names (see Pasteboard).
class PasteboardContents
{
public:
    virtual ~PasteboardContents() = default;

    // The types on offer.
    virtual QStringList Types() = 0;
    // The "public.file-url" item of every file: URL of the list, in order, as written (percent-encoded).
    virtual QStringList FileUrlStrings() = 0;
    // The data of "public.png" or "public.tiff"; none when the owner does not give it.
    virtual std::optional<QByteArray> Data(const QString &type) = 0;
    // The plain text; none when there is no text.
    virtual std::optional<QString> Text() = 0;
};

// The general pasteboard: the desktop's CLIPBOARD selection. The mouse selection (PRIMARY) is never read and
// never moves the change count. Types carry the program's own names:
//   "public.utf8-plain-text"  plain text
//   "public.png", "public.tiff"  picture data
//   "public.file-url"  a URI list (read only); FileUrlStrings() gives its file: URLs
//   "org.nspasteboard.ConcealedType", "org.nspasteboard.TransientType"  content that must not be recorded
//
// The desktop's pasteboard reads each change once, off the GUI thread (see X11Pasteboard): its reading
// members (Types, FileUrlStrings, Data, Text) answer for the current change and may wait up to a second for its
// read, so the program itself reads through ContentsOf, which never waits longer than asked.
// Every member but ChangeCount, ContentsOf and SetContentsReadHandler runs on the GUI thread.
class Pasteboard : public PasteboardContents
{
public:
    // Moves once for every change of the contents, this program's own writes included. Any thread.
    virtual int64_t ChangeCount() const = 0;

    // The contents of change `changeCount` once read. While that change is still being read, waits up to `wait`;
    // none when it is not read by then, or when the clipboard has changed again since. The default reads this
    // pasteboard on demand. Any thread.
    virtual std::shared_ptr<PasteboardContents> ContentsOf(int64_t changeCount, std::chrono::milliseconds wait);
    // `handler` runs, on another thread, each time the contents of a change have been read. One handler per
    // `owner`; an empty function removes it. The default never calls it.
    virtual void SetContentsReadHandler(const void *owner, std::function<void()> handler);
    // `handler` runs once, on another thread, when the pasteboard loses its connection to the display; reading
    // then stops quietly (every later change reads as empty). The default never calls it.
    virtual void SetConnectionLostHandler(std::function<void()> handler);

    // Replaces the contents with the text, moving the change count exactly once.
    virtual void WriteText(const QString &text) = 0;
    // Replaces the contents with data of the given types, offered in this order, moving the change count once.
    virtual void WriteData(const QList<QPair<QString, QByteArray>> &items) = 0;
    // Puts the text in the mouse selection (PRIMARY), which terminals paste with Shift+Insert. The change count
    // does not move.
    virtual void WriteMouseSelectionText(const QString &text) = 0;

    // The desktop's clipboard; created on first use on the GUI thread, once a QGuiApplication exists. Without
    // one, or without a desktop's pasteboard, there is nothing to read and writes go nowhere.
    static Pasteboard &Shared();
    // How the desktop makes its pasteboard on Qt's clipboard, given once at start-up.
    static void SetDesktop(std::unique_ptr<Pasteboard> (*create)(QClipboard *clipboard));
    // Replaces the shared pasteboard (tests); nullptr restores the desktop's. The caller keeps ownership.
    static void SetForTesting(Pasteboard *pasteboard);

    static const QString PlainTextType;
    static const QString PngType;
    static const QString TiffType;
    static const QString FileUrlType;
    static const QString ConcealedType;
    static const QString TransientType;
};
