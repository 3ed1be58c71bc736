#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The files the program keeps, read and made as the tests need them.
namespace SavedFiles {

// The file's bytes; empty when it cannot be read.
QByteArray Bytes(const QString &path);
// Writes the file, creating its folder; false when it cannot.
bool Write(const QString &path, const QByteArray &bytes);
// The texts of a clipboard history file's entries, newest first; empty when it cannot be read.
QStringList HistoryTexts(const QString &path);

}
