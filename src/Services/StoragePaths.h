#pragma once

#include <QString>

#include <stdexcept>

// The storage folder cannot be created: a non-folder is in the way, or the system refused.
class StorageError : public std::runtime_error
{
public:
    StorageError(const QString &path, const QString &message);
    QString Path() const { return m_path; }

private:
    QString m_path;
};

// The program's storage folder ($XDG_DATA_HOME/Tavrenk) and its two cache folders. Each getter creates what is
// missing (mode 0700: the clipboard history may hold secrets) on every call and throws StorageError when it
// cannot. Stateless; any thread.
class StoragePaths
{
public:
    static QString Root();
    // Where Root is, without creating it.
    static QString RootLocation();
    static QString FaviconsDir();
    static QString ImagesDir();
};
