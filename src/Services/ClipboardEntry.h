#pragma once

#include "Services/DateTimeValue.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// One item of the clipboard history.
struct ClipboardEntry
{
    // "text", "file" or "image".
    QString Kind = QStringLiteral("text");
    // The copied text, or the text shown for a file selection or a picture.
    QString Text;
    // Absolute paths of the copied files ("file" entries only).
    std::optional<QStringList> FilePaths;
    // Absolute path of the cached PNG ("image" entries only).
    std::optional<QString> ImagePath;
    DateTimeValue CopiedAt;
};

using ClipboardEntryList = std::vector<std::shared_ptr<ClipboardEntry>>;
