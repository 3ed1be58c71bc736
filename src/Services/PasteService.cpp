#include "Services/PasteService.h"

#include "Services/ClipboardHistoryService.h"
#include "Services/TriggerService.h"
#include "platform/Keystrokes.h"
#include "platform/Pasteboard.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QTimer>

#include <optional>

namespace {

std::function<void()> &KeystrokeSender()
{
    static std::function<void()> sender;
    return sender;
}

// The text form of what this service put on the clipboard last; a picture has none.
std::optional<QString> &LastTextForm()
{
    static std::optional<QString> text;
    return text;
}

void TypePaste(const std::optional<QString> &textForm)
{
    Keystrokes &keys = Keystrokes::Shared();
    if (!keys.FocusIsTerminal()) {
        keys.PostCtrlV();
        return;
    }
    // Terminals take Ctrl+V as a control character; every X terminal pastes the mouse selection on
    // Shift+Insert. Without a text form there is nothing a terminal could take.
    if (!textForm)
        return;
    Pasteboard::Shared().WriteMouseSelectionText(*textForm);
    keys.PostShiftInsert();
}

}

void PasteService::SetKeystrokeSenderForTesting(std::function<void()> sender) { KeystrokeSender() = std::move(sender); }

void PasteService::CopyText(const QString &text)
{
    LastTextForm() = text;
    Pasteboard::Shared().WriteText(text);
}

void PasteService::CopyPngData(const QByteArray &png)
{
    ClipboardHistoryService::Shared().SetIgnoreNextChange(true);
    LastTextForm().reset();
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
    QTimer::singleShot(PasteDelayMs, Qt::PreciseTimer, QCoreApplication::instance(), [textForm = LastTextForm()] {
        if (KeystrokeSender())
            KeystrokeSender()();
        else
            TypePaste(textForm);
    });
}
