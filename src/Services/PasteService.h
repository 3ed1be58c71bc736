#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Puts text or a picture on the clipboard and types Ctrl+V into the window that has the keyboard focus. Into a
// terminal emulator it types Shift+Insert instead, with the text also in the mouse selection; a picture, which
// has no text form, is not pasted there. Keeps only the text form of its last copy; GUI thread.
class PasteService
{
public:
    // Makes the text the clipboard's only content. The history records it by its own rules.
    static void CopyText(const QString &text);
    // Makes the PNG (and a TIFF copy when one can be made) the clipboard's content, and keeps the history
    // from recording it again.
    static void CopyPngData(const QByteArray &png);
    static void PastePngData(const QByteArray &png);
    // Types Ctrl+V (Shift+Insert into a terminal) PasteDelayMs later when the session allows synthesized input;
    // otherwise does nothing, and the content stays on the clipboard for the user to paste. Each call types its
    // own keystroke. The target is the window that has the keys then, after the panel handed the focus back.
    static void SynthesizeCmdV();

    // Replaces the typing of Ctrl+V (tests record it); an empty function restores the desktop's keystrokes.
    static void SetKeystrokeSenderForTesting(std::function<void()> sender);

    // Long enough for the panel to hide and the focus to settle back on the window underneath.
    static constexpr int PasteDelayMs = 120;
};
