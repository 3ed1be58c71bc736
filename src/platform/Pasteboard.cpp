#include "platform/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <atomic>
#include <memory>

const QString Pasteboard::PlainTextType = QStringLiteral("public.utf8-plain-text");
const QString Pasteboard::PngType = QStringLiteral("public.png");
const QString Pasteboard::TiffType = QStringLiteral("public.tiff");
const QString Pasteboard::FileUrlType = QStringLiteral("public.file-url");
const QString Pasteboard::ConcealedType = QStringLiteral("org.nspasteboard.ConcealedType");
const QString Pasteboard::TransientType = QStringLiteral("org.nspasteboard.TransientType");

namespace {

const QString PngMime = QStringLiteral("image/png");
const QString TiffMime = QStringLiteral("image/tiff");
const QString UriListMime = QStringLiteral("text/uri-list");
// The mark Linux password managers put beside a copied secret.
const QString PasswordHintMime = QStringLiteral("x-kde-passwordManagerHint");

bool IsHousekeeping(const QString &format)
{
    // Selection protocol targets, and the picture format Qt adds on its own, carry no content.
    static const QStringList Targets { QStringLiteral("TARGETS"), QStringLiteral("MULTIPLE"),
                                       QStringLiteral("TIMESTAMP"), QStringLiteral("SAVE_TARGETS"),
                                       QStringLiteral("application/x-qt-image") };
    return Targets.contains(format);
}

bool IsPlainText(const QString &format)
{
    return format == QLatin1String("text/plain") || format.startsWith(QLatin1String("text/plain;"));
}

// The file: URLs of a text/uri-list body (RFC 2483: CRLF lines, "#" comments), in order.
QStringList FileUrlsOfUriList(const QByteArray &body)
{
    QStringList urls;
    for (const QByteArray &rawLine : body.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // A browser's copied link is offered as a URI list too; only files count.
        if (line.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
            urls.append(line);
    }
    return urls;
}

class DesktopPasteboard final : public Pasteboard
{
public:
    explicit DesktopPasteboard(QClipboard *clipboard)
        : m_clipboard(clipboard)
    {
        QObject::connect(clipboard, &QClipboard::changed, &m_context, [this](QClipboard::Mode mode) {
            // The mouse selection changes with every drag of the mouse; it is not the clipboard.
            if (mode == QClipboard::Clipboard)
                m_changeCount.fetch_add(1);
        });
    }

    int64_t ChangeCount() const override { return m_changeCount.load(); }

    QStringList Types() override
    {
        const QMimeData *mime = Contents();
        if (!mime)
            return {};
        QStringList types;
        const auto add = [&types](const QString &type) {
            if (!types.contains(type))
                types.append(type);
        };
        const QStringList formats = mime->formats();
        for (const QString &format : formats) {
            if (IsHousekeeping(format))
                continue;
            if (IsPlainText(format)) {
                add(PlainTextType);
            } else if (format == PngMime) {
                add(PngType);
            } else if (format == TiffMime) {
                add(TiffType);
            } else if (format == UriListMime) {
                add(FileUrlType);
            } else if (format == PasswordHintMime) {
                add(format);
                // A hint that cannot be read is taken for a secret: a password must never be recorded.
                const QByteArray hint = mime->data(PasswordHintMime).trimmed();
                if (hint.isEmpty() || hint == "secret")
                    add(ConcealedType);
            } else {
                add(format);
            }
        }
        return types;
    }

    QStringList FileUrlStrings() override
    {
        const QMimeData *mime = Contents();
        return mime ? FileUrlsOfUriList(mime->data(UriListMime)) : QStringList();
    }

    std::optional<QByteArray> Data(const QString &type) override
    {
        const QMimeData *mime = Contents();
        const QString format = type == PngType ? PngMime : type == TiffType ? TiffMime : QString();
        if (!mime || format.isEmpty())
            return std::nullopt;
        QByteArray data = mime->data(format);
        if (data.isEmpty())
            return std::nullopt;
        return data;
    }

    std::optional<QString> Text() override
    {
        const QMimeData *mime = Contents();
        if (!mime)
            return std::nullopt;
        QString text = mime->text();
        if (text.isNull())
            return std::nullopt;
        return text;
    }

    void WriteText(const QString &text) override
    {
        auto *mime = new QMimeData;
        mime->setText(text);
        // One setMimeData replaces everything: clearing first would move the count a second time.
        m_clipboard->setMimeData(mime, QClipboard::Clipboard);
    }

    void WriteData(const QList<QPair<QString, QByteArray>> &items) override
    {
        auto *mime = new QMimeData;
        for (const auto &[type, data] : items) {
            if (type == PlainTextType)
                mime->setText(QString::fromUtf8(data));
            else if (type == PngType)
                mime->setData(PngMime, data);
            else if (type == TiffType)
                mime->setData(TiffMime, data);
            else
                mime->setData(type, data);
        }
        m_clipboard->setMimeData(mime, QClipboard::Clipboard);
    }

private:
    const QMimeData *Contents() const { return m_clipboard->mimeData(QClipboard::Clipboard); }

    QClipboard *m_clipboard;
    QObject m_context;
    std::atomic<int64_t> m_changeCount { 0 };
};

// Without a GUI application there is no clipboard: nothing to read, writes go nowhere.
class NoPasteboard final : public Pasteboard
{
public:
    int64_t ChangeCount() const override { return 0; }
    QStringList Types() override { return {}; }
    QStringList FileUrlStrings() override { return {}; }
    std::optional<QByteArray> Data(const QString &) override { return std::nullopt; }
    std::optional<QString> Text() override { return std::nullopt; }
    void WriteText(const QString &) override { }
    void WriteData(const QList<QPair<QString, QByteArray>> &) override { }
};

std::atomic<Pasteboard *> g_override { nullptr };

}

Pasteboard &Pasteboard::Shared()
{
    if (Pasteboard *fake = g_override.load())
        return *fake;
    static const std::unique_ptr<Pasteboard> desktop = []() -> std::unique_ptr<Pasteboard> {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return std::make_unique<DesktopPasteboard>(QGuiApplication::clipboard());
        return std::make_unique<NoPasteboard>();
    }();
    return *desktop;
}

void Pasteboard::SetForTesting(Pasteboard *pasteboard) { g_override.store(pasteboard); }
