/*
 * Small file helpers for the tests: raw reads and writes, and a history file decoded through the
 * program's JSON context into its entries' texts.
 */
#include "SavedFiles.h"

#include "Services/TavrenkJsonContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace SavedFiles {

QByteArray Bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A write that stores fewer bytes than asked counts as failure; a folder that cannot be made
    // shows up as the open failing.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList HistoryTexts(const QString &path)
{
    QStringList texts;
    for (const auto &entry : TavrenkJsonContext::Default().ListClipboardEntry.Decode(Bytes(path)).Entries)
        texts.append(entry->Text);
    return texts;
}

}
