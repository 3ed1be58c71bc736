/*
 * Supplies the shared clipboard. A test override set by SetForTesting wins; else the desktop's
 * pasteboard, made once by the SetDesktop factory; else NoPasteboard when there is no factory or
 * no GUI application. It also holds the type-name constants and the base defaults for ContentsOf
 * and the two handlers.
 */
#include "platform/Pasteboard.h"

#include <QGuiApplication>

#include <atomic>
#include <memory>

const QString Pasteboard::PlainTextType = QStringLiteral("public.utf8-plain-text");
const QString Pasteboard::PngType = QStringLiteral("public.png");
const QString Pasteboard::TiffType = QStringLiteral("public.tiff");
const QString Pasteboard::FileUrlType = QStringLiteral("public.file-url");
const QString Pasteboard::ConcealedType = QStringLiteral("org.nspasteboard.ConcealedType");
const QString Pasteboard::TransientType = QStringLiteral("org.nspasteboard.TransientType");

std::shared_ptr<PasteboardContents> Pasteboard::ContentsOf(int64_t, std::chrono::milliseconds)
{
    // Not owned: the contents are this pasteboard itself, read on demand.
    return std::shared_ptr<PasteboardContents>(std::shared_ptr<void>(), this);
}

void Pasteboard::SetContentsReadHandler(const void *, std::function<void()>) { }

void Pasteboard::SetConnectionLostHandler(std::function<void()>) { }

namespace {

// Without a GUI application, or a desktop's pasteboard, there is no clipboard: nothing to read, writes go nowhere.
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
    void WriteMouseSelectionText(const QString &) override { }
};

std::atomic<Pasteboard *> g_override { nullptr };
std::atomic<std::unique_ptr<Pasteboard> (*)(QClipboard *)> g_desktop { nullptr };
}

Pasteboard &Pasteboard::Shared()
{
    // The override is checked on every call, so tests can set and clear it even after the
    // desktop's pasteboard exists.
    if (Pasteboard *fake = g_override.load())
        return *fake;
    // Built on the first call that finds no override; a factory given to SetDesktop after that is
    // never used.
    static const std::unique_ptr<Pasteboard> desktop = []() -> std::unique_ptr<Pasteboard> {
        auto *create = g_desktop.load();
        // A plain QCoreApplication has no clipboard, so only a QGuiApplication gets the desktop's
        // pasteboard.
        if (create && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return create(QGuiApplication::clipboard());
        return std::make_unique<NoPasteboard>();
    }();
    return *desktop;
}

void Pasteboard::SetDesktop(std::unique_ptr<Pasteboard> (*create)(QClipboard *clipboard)) { g_desktop.store(create); }

void Pasteboard::SetForTesting(Pasteboard *pasteboard) { g_override.store(pasteboard); }
