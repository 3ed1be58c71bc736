#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Puts text or a picture on the clipboard and types Ctrl+V into the window that has the keyboard focus.
// Stateless; GUI thread.
class PasteService
{
public:
    // Makes the text the clipboard's only content. The history records it by its own rules.
    static void CopyText(const QString &text);
    // Makes the PNG (and a TIFF copy when one can be made) the clipboard's content, and keeps the history
    // from recording it again.
    static void CopyPngData(const QByteArray &png);
    static void PastePngData(const QByteArray &png);
    // Types Ctrl+V PasteDelayMs later when the session allows synthesized input; otherwise does nothing, and
    // the content stays on the clipboard for the user to paste. Each call types its own keystroke.
    static void SynthesizeCmdV();

    // Replaces the typing of Ctrl+V (tests record it); an empty function restores the X11 keystroke.
    static void SetKeystrokeSenderForTesting(std::function<void()> sender);

    // Long enough for the panel to hide and the focus to settle back on the window underneath.
    static constexpr int PasteDelayMs = 120;
};
