#pragma once

#include "Services/ListFile.h"
#include "Services/PanelData.h"
#include "Services/StorageFailures.h"
#include "Services/StoragePaths.h"
#include "Services/TavrenkJsonContext.h"
#include "platform/FileReader.h"

#include <memory>

// The cache-then-file pattern both list stores share: the list handed out is the cache itself, a save sets the
// cache and bumps the section before the file is written, and a storage error leaves the list in memory right:
// it is reported (StorageFailures) and the list is written again at the next save or at quit. Main thread only.
template <typename Entry>
class CachedList
{
public:
    using List = std::vector<std::shared_ptr<Entry>>;

    CachedList(const char *fileName, const JsonListCodec<Entry> &codec, PanelSectionKind kind)
        : m_fileName(QString::fromLatin1(fileName))
        , m_codec(codec)
        , m_kind(kind)
    {
    }

    // Throws StorageError when the storage folder cannot be made.
    QString FilePath() const { return StoragePaths::Root() + QLatin1Char('/') + m_fileName; }

    std::shared_ptr<List> Load()
    {
        if (m_cache)
            return m_cache;
        try {
            const QString path = FilePath();
            if (const auto bytes = ListFile::Read(path, FileReader::ListFileCap)) {
                auto result = m_codec.Decode(*bytes);
                if (result.Outcome == ListReadOutcome::List)
                    m_cache = std::make_shared<List>(std::move(result.Entries));
                else if (result.Outcome == ListReadOutcome::Unreadable)
                    ListFile::MarkUnreadable(path);
            }
        } catch (const std::exception &) {
            // No folder or no file: an empty list, as for a file that holds null.
        }
        if (!m_cache)
            m_cache = std::make_shared<List>();
        return m_cache;
    }

    void Save(std::shared_ptr<List> list)
    {
        m_cache = list ? std::move(list) : std::make_shared<List>();
        PanelData::Bump(m_kind);
        Write();
    }

    // Writes the list again when its last save failed (quitting).
    void SaveIfUnsaved()
    {
        if (m_unsaved && m_cache)
            Write();
    }

    void Reset()
    {
        m_cache.reset();
        m_unsaved = false;
    }

    // The file changed under the cache: the next Load reads it, and the section shows it.
    void Reload()
    {
        m_cache.reset();
        PanelData::Bump(m_kind);
    }

private:
    void Write()
    {
        // The list in memory and the panel are up to date whatever happens here; the file keeps its old content.
        const QString location = StoragePaths::RootLocation();
        QString path = location + QLatin1Char('/') + m_fileName;
        std::optional<QString> error;
        try {
            path = FilePath();
            error = ListFile::Write(path, m_codec.Encode(*m_cache), FileReader::ListFileCap);
        } catch (const std::exception &failure) {
            error = QString::fromLocal8Bit(failure.what());
        }
        m_unsaved = error.has_value();
        StorageFailures::Report(location, path, error);
    }

    const QString m_fileName;
    const JsonListCodec<Entry> &m_codec;
    const PanelSectionKind m_kind;
    std::shared_ptr<List> m_cache;
    bool m_unsaved = false;
};
