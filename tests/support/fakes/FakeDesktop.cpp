/*
 * Fake bookmarks behind one mutex: Create returns "FAKE:" plus the UTF-8 path unless told to fail,
 * and Resolve counts every call.
 */
#include "FakeDesktop.h"

std::optional<QByteArray> FakeBookmark::Create(const QString &path)
{
    std::lock_guard lock(m_mutex);
    if (m_createFails)
        return std::nullopt;
    return QByteArray("FAKE:") + path.toUtf8();
}

Bookmark::Resolution FakeBookmark::Resolve(const QByteArray &record)
{
    std::lock_guard lock(m_mutex);
    ++m_resolveCount;
    const auto it = m_resolutions.find(record);
    // A record with no table entry gets a default-constructed Resolution.
    return it == m_resolutions.end() ? Resolution {} : it->second;
}

QString FakeBookmark::StoredTextFor(const QString &path)
{
    // Base64 of the same bytes Create returns; for "/a" that is base64 of "FAKE:/a".
    return QString::fromLatin1((QByteArray("FAKE:") + path.toUtf8()).toBase64());
}

void FakeBookmark::SetResolution(const QByteArray &record, Resolution resolution)
{
    std::lock_guard lock(m_mutex);
    m_resolutions[record] = std::move(resolution);
}

void FakeBookmark::SetCreateFails(bool fails)
{
    std::lock_guard lock(m_mutex);
    m_createFails = fails;
}

int FakeBookmark::ResolveCount() const
{
    std::lock_guard lock(m_mutex);
    return m_resolveCount;
}
