#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

// Drives the clip_owner helper: another X client that owns the clipboard, or reads it. Waits keep this
// process's event loop running, so it can serve its own clipboard meanwhile.
class ClipOwner
{
public:
    explicit ClipOwner(const QString &scratchDir);
    ~ClipOwner();

    // Offers the MIME types with their bytes on CLIPBOARD (or PRIMARY) and waits until the helper owns it.
    bool Own(const QList<QPair<QString, QByteArray>> &offers, bool primary = false);
    // Ends the owner, which takes its clipboard with it.
    void Exit();

    // What the clipboard holds for the MIME type, read by a separate client; none when it holds nothing.
    static std::optional<QByteArray> Read(const QString &mime);

    static QString HelperPath(const QString &name);

private:
    QString m_scratch;
    QProcess m_process;
    int m_files = 0;
};
