#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The general pasteboard: the desktop's CLIPBOARD selection. The mouse selection (PRIMARY) is never read and
// never moves the change count. Types carry the program's own names:
//   "public.utf8-plain-text"  plain text
//   "public.png", "public.tiff"  picture data
//   "public.file-url"  a URI list (read only); FileUrlStrings() gives its file: URLs
//   "org.nspasteboard.ConcealedType", "org.nspasteboard.TransientType"  content that must not be recorded
// Every member but ChangeCount runs on the GUI thread.
class Pasteboard
{
public:
    virtual ~Pasteboard() = default;

    // Moves once for every change of the contents, this program's own writes included. Any thread.
    virtual int64_t ChangeCount() const = 0;

    // The types on offer, asked of the owner once per call.
    virtual QStringList Types() = 0;
    // The "public.file-url" item of every file: URL of the list, in order, as written (percent-encoded).
    virtual QStringList FileUrlStrings() = 0;
    // The data of "public.png" or "public.tiff"; none when the owner does not give it.
    virtual std::optional<QByteArray> Data(const QString &type) = 0;
    // The plain text; none when there is no text.
    virtual std::optional<QString> Text() = 0;

    // Replaces the contents with the text, moving the change count exactly once.
    virtual void WriteText(const QString &text) = 0;
    // Replaces the contents with data of the given types, offered in this order, moving the change count once.
    virtual void WriteData(const QList<QPair<QString, QByteArray>> &items) = 0;

    // The desktop's clipboard; created on first use on the GUI thread, once a QGuiApplication exists.
    static Pasteboard &Shared();
    // Replaces the shared pasteboard (tests); nullptr restores the desktop's. The caller keeps ownership.
    static void SetForTesting(Pasteboard *pasteboard);

    static const QString PlainTextType;
    static const QString PngType;
    static const QString TiffType;
    static const QString FileUrlType;
    static const QString ConcealedType;
    static const QString TransientType;
};
