/*
 * Runs the paste_target helper and keeps the latest window number and text it has printed; Id and
 * Text first parse every complete line that has arrived, so each returns the last value reported
 * so far.
 */
#include "PasteTargetProcess.h"

#include "ClipOwner.h"

PasteTargetProcess::PasteTargetProcess()
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(ClipOwner::HelperPath(QStringLiteral("paste_target")), {});
}

PasteTargetProcess::~PasteTargetProcess()
{
    m_process.kill();
    m_process.waitForFinished();
}

unsigned long PasteTargetProcess::Id()
{
    ReadLines();
    return m_window;
}

QString PasteTargetProcess::Text()
{
    ReadLines();
    return m_text;
}

void PasteTargetProcess::ReadLines()
{
    while (m_process.canReadLine()) {
        // canReadLine guarantees a whole line, so chopped(1) drops only its newline:
        // "text:hello\n" leaves "hello".
        const QString line = QString::fromUtf8(m_process.readLine()).chopped(1);
        if (line.startsWith(QLatin1String("window:")))
            m_window = line.mid(7).toULong();
        else if (line.startsWith(QLatin1String("text:")))
            m_text = line.mid(5);
    }
}
