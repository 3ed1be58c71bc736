/*
 * Puts the platform Pasteboard on a QClipboard. Reads come from X11ClipboardReader as shared
 * snapshots keyed by change count, each wrapped in a ReadContents; the plain accessors go through
 * Current, which asks for the newest count and tries again when the count moves during the wait.
 * Writes build a QMimeData and a ClipboardSnapshot of what was written, and hand both to the
 * reader's CountOwnWrite while SetClipboard raises m_writing. Off X11 the constructor feeds the
 * reader itself, taking a snapshot of the in-process clipboard on each change that is not one of
 * those writes.
 */
#include "platform/x11/X11Pasteboard.h"

#include "platform/x11/X11ClipboardReader.h"
#include "platform/x11/X11Session.h"

#include <QClipboard>
#include <QMimeData>

namespace {

// Pictures the pasteboard knows by its own type names (PngType, TiffType) go onto the clipboard
// under these MIME types.
const QString PngMime = QStringLiteral("image/png");
const QString TiffMime = QStringLiteral("image/tiff");

// One change's contents as the reader took them.
class ReadContents final : public PasteboardContents
{
public:
    explicit ReadContents(std::shared_ptr<const ClipboardSnapshot> snapshot)
        : m_snapshot(std::move(snapshot))
    {
    }

    QStringList Types() override { return m_snapshot->Types; }
    QStringList FileUrlStrings() override { return m_snapshot->FileUrls; }
    std::optional<QByteArray> Data(const QString &type) override
    {
        // Only the snapshot's one picture is served, and only under the type it was taken as: with
        // a PNG picture, Data(TiffType) or any other type gives nothing, and an empty picture
        // counts as none.
        if (type != m_snapshot->PictureType || !m_snapshot->Picture || m_snapshot->Picture->isEmpty())
            return std::nullopt;
        return m_snapshot->Picture;
    }
    std::optional<QString> Text() override { return m_snapshot->Text; }

private:
    std::shared_ptr<const ClipboardSnapshot> m_snapshot;
};

// A clipboard held inside this process (Qt's offscreen platform), read by the same rules as the X clipboard.
ClipboardSnapshot SnapshotOfMime(const QMimeData *mime)
{
    if (!mime)
        return {};
    // Serves Take's reads from the MIME data: a format it lacks gives a default Transfer; a
    // present one is copied whole, then marked TooLarge when it exceeds the limit or the wanted
    // check refuses it.
    const auto read
        = [mime](const QString &target, qsizetype limit, const std::function<bool(const QByteArray &)> &wanted) {
              ClipboardSnapshot::Transfer transfer;
              if (!mime->hasFormat(target))
                  return transfer;
              transfer.Data = mime->data(target);
              const bool fits = transfer.Data.size() <= limit && (!wanted || wanted(transfer.Data));
              transfer.Result = fits ? ClipboardSnapshot::Outcome::Done : ClipboardSnapshot::Outcome::TooLarge;
              return transfer;
          };
    return ClipboardSnapshot::Take(mime->formats(), read).value_or(ClipboardSnapshot());
}

class X11Pasteboard final : public Pasteboard
{
public:
    explicit X11Pasteboard(QClipboard *clipboard)
        : m_clipboard(clipboard)
        , m_reader(X11Session::QtOnX11() ? X11ClipboardReader::Connection::Display
                                         : X11ClipboardReader::Connection::None)
    {
        // Without X the clipboard lives in this process: reading it cannot wait on anyone. On X the reader takes
        // every change but the pasteboard's own writes.
        if (X11Session::QtOnX11())
            return;
        const auto count
            = [this] { m_reader.CountKnownChange(SnapshotOfMime(m_clipboard->mimeData(QClipboard::Clipboard))); };
        // m_context is the connection's context, so the handler goes with the pasteboard. Changes
        // raised inside SetClipboard are skipped, because that write reaches the reader through
        // CountOwnWrite; Selection changes are never counted.
        QObject::connect(clipboard, &QClipboard::changed, &m_context, [this, count](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard && !m_writing)
                count();
        });
        // What was copied before this pasteboard existed is its first change.
        count();
    }

    int64_t ChangeCount() const override { return m_reader.ChangeCount(); }

    std::shared_ptr<PasteboardContents> ContentsOf(int64_t changeCount, std::chrono::milliseconds wait) override
    {
        std::shared_ptr<const ClipboardSnapshot> snapshot = m_reader.Snapshot(changeCount, wait);
        return snapshot ? std::make_shared<ReadContents>(std::move(snapshot)) : nullptr;
    }

    void SetContentsReadHandler(const void *owner, std::function<void()> handler) override
    {
        m_reader.SetSnapshotHandler(owner, std::move(handler));
    }

    void SetConnectionLostHandler(std::function<void()> handler) override
    {
        m_reader.SetConnectionLostHandler(std::move(handler));
    }

    // Each accessor resolves Current on its own, so two calls in a row can answer from different
    // changes.
    QStringList Types() override { return Current()->Types(); }
    QStringList FileUrlStrings() override { return Current()->FileUrlStrings(); }
    std::optional<QByteArray> Data(const QString &type) override { return Current()->Data(type); }
    std::optional<QString> Text() override { return Current()->Text(); }

    void WriteText(const QString &text) override
    {
        // QClipboard takes ownership of the MIME data given to setMimeData.
        auto *mime = new QMimeData;
        mime->setText(text);
        ClipboardSnapshot written;
        written.Types = { PlainTextType };
        written.Text = text;
        // One setMimeData replaces everything: clearing first would move the count a second time.
        m_reader.CountOwnWrite([&] { SetClipboard(mime); }, std::move(written));
    }

    void WriteData(const QList<QPair<QString, QByteArray>> &items) override
    {
        auto *mime = new QMimeData;
        ClipboardSnapshot written;
        // Every type is listed in the order given; only the first PNG or TIFF becomes the
        // snapshot's picture, and any other type goes onto the clipboard under its own name.
        for (const auto &[type, data] : items) {
            written.Types.append(type);
            if (type == PlainTextType) {
                mime->setText(QString::fromUtf8(data));
                written.Text = QString::fromUtf8(data);
            } else if (type == PngType || type == TiffType) {
                mime->setData(type == PngType ? PngMime : TiffMime, data);
                if (!written.Picture) {
                    written.PictureType = type;
                    written.Picture = data;
                }
            } else {
                mime->setData(type, data);
            }
        }
        m_reader.CountOwnWrite([&] { SetClipboard(mime); }, std::move(written));
    }

    void WriteMouseSelectionText(const QString &text) override
    {
        auto *mime = new QMimeData;
        mime->setText(text);
        // The mouse selection bypasses the reader and m_writing: it is not part of the counted
        // clipboard.
        m_clipboard->setMimeData(mime, QClipboard::Selection);
    }

private:
    void SetClipboard(QMimeData *mime)
    {
        m_writing = true;
        m_clipboard->setMimeData(mime, QClipboard::Clipboard);
        m_writing = false;
    }

    // The contents of the current change, waiting for its read; a change overtaken meanwhile is skipped.
    std::shared_ptr<PasteboardContents> Current()
    {
        const auto wait = X11ClipboardReader::ReadDeadline + X11ClipboardReader::ConversionDeadline;
        for (;;) {
            // A failed read ends the loop only when no newer change came meanwhile, with empty
            // contents; otherwise the newer change is read. For example, count 5 yields nothing
            // and the count is now 6, so 6 is asked for with the full wait again.
            const int64_t count = ChangeCount();
            if (std::shared_ptr<PasteboardContents> contents = ContentsOf(count, wait))
                return contents;
            if (ChangeCount() == count)
                return std::make_shared<ReadContents>(std::make_shared<const ClipboardSnapshot>());
        }
    }

    QClipboard *m_clipboard;
    X11ClipboardReader m_reader;
    // Declared after m_reader, so it is destroyed first and the changed connection is gone before
    // the reader is.
    QObject m_context;
    bool m_writing = false;
};

}

std::unique_ptr<Pasteboard> CreateX11Pasteboard(QClipboard *clipboard)
{
    return std::make_unique<X11Pasteboard>(clipboard);
}
