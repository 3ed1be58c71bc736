#pragma once

#include "Services/Snippet.h"

#include <QString>

#include <memory>

// The text snippets, kept in "snippets.json". Load hands out the cached list itself: callers change it in place
// and hand it back to Save. Main thread only.
class SnippetStore
{
public:
    // The cached list (never null); the first call reads the file.
    static std::shared_ptr<SnippetList> Load();
    // The list becomes the cache, the Snippets section is bumped, then the file is rewritten. A failed write is
    // reported through StorageFailures.
    static void Save(std::shared_ptr<SnippetList> list);

    // The file's path; throws StorageError when the storage folder cannot be made.
    static QString FilePath();

    // Drops the cache and bumps the section, so the list is read again from the file.
    static void Reload();

    // Writes the list again when its last save failed (quitting).
    static void SaveIfUnsaved();

    static void ResetForTesting();
};
