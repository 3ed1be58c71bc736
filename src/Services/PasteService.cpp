#include "Services/PasteService.h"

#include "Services/ClipboardHistoryService.h"
#include "Services/TriggerService.h"
#include "platform/Pasteboard.h"
#include "platform/x11/X11Keystrokes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QTimer>

namespace {

std::function<void()> &KeystrokeSender()
{
    static std::function<void()> sender;
    return sender;
}

}

void PasteService::SetKeystrokeSenderForTesting(std::function<void()> sender) { KeystrokeSender() = std::move(sender); }

void PasteService::CopyText(const QString &text) { Pasteboard::Shared().WriteText(text); }

void PasteService::CopyPngData(const QByteArray &png)
{
    ClipboardHistoryService::Shared().SetIgnoreNextChange(true);
    QList<QPair<QString, QByteArray>> items { { Pasteboard::PngType, png } };
    // Applications that do not read PNG often read TIFF; without the TIFF plug-in only PNG is offered.
    const QImage image = QImage::fromData(png, "png");
    if (!image.isNull()) {
        QByteArray tiff;
        QBuffer buffer(&tiff);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "tiff");
        if (writer.write(image) && !tiff.isEmpty())
            items.append({ Pasteboard::TiffType, tiff });
    }
    Pasteboard::Shared().WriteData(items);
}

void PasteService::PastePngData(const QByteArray &png)
{
    CopyPngData(png);
    SynthesizeCmdV();
}

void PasteService::SynthesizeCmdV()
{
    if (!TriggerService::AXIsProcessTrusted())
        return;
    // Precise: a coarse timer may fire a little early, before the panel is gone.
    QTimer::singleShot(PasteDelayMs, Qt::PreciseTimer, QCoreApplication::instance(), [] {
        if (KeystrokeSender())
            KeystrokeSender()();
        else
            X11Keystrokes::PostCtrlV();
    });
}
