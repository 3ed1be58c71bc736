#pragma once

#include <QString>

#include <memory>
#include <vector>

// A pinned file of the Files section.
struct FileEntry
{
    QString Name;
    // The last absolute path the file was known under.
    QString LastPath;
    // The file's bookmark as standard base64 text; empty when there is none.
    QString Bookmark;
    // The file was not found at the last look. Kept in memory only.
    bool Missing = false;
};

using FileEntryList = std::vector<std::shared_ptr<FileEntry>>;
