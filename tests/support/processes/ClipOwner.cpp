/*
 * Starts the clip_owner helper with "own", writing each offer to a numbered scratch file and
 * passing it as a MIME type and path pair. A first output line of "ready" counts as ownership
 * taken. Only one owner runs at a time, because Own and the destructor end the previous one first.
 */
#include "ClipOwner.h"

#include "ProgramOutput.h"
#include "WaitUntil.h"

#include <QFile>

ClipOwner::ClipOwner(const QString &scratchDir)
    : m_scratch(scratchDir)
{
}

ClipOwner::~ClipOwner() { Exit(); }

QString ClipOwner::HelperPath(const QString &name) { return QStringLiteral(TAVRENK_TEST_HELPERS_DIR "/") + name; }

bool ClipOwner::Own(const QList<QPair<QString, QByteArray>> &offers, bool primary)
{
    Exit();
    QStringList arguments { QStringLiteral("own") };
    if (primary)
        arguments << QStringLiteral("--primary");
    for (const auto &[mime, data] : offers) {
        // The counter never resets, so earlier files are not overwritten; after two offers, the
        // next call's first offer goes to offer-3.
        const QString path = m_scratch + QStringLiteral("/offer-%1").arg(++m_files);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return false;
        arguments << mime << path;
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(HelperPath(QStringLiteral("clip_owner")), arguments);
    // Waiting stops when the helper exits or prints a line; an exit without "ready" is a failure.
    return WaitUntil([this] { return m_process.state() == QProcess::NotRunning || m_process.canReadLine(); })
        && m_process.readLine().trimmed() == "ready";
}

void ClipOwner::Exit()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    WaitUntil([this] { return m_process.state() == QProcess::NotRunning; });
}

std::optional<QByteArray> ClipOwner::Read(const QString &mime)
{
    return ProgramOutput(HelperPath(QStringLiteral("clip_owner")), { QStringLiteral("read"), mime });
}
