#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

// The rail's pictures, decoded from their HEIC files (Qt has no reader for them) and cut to the rail's size in
// device pixels. Decoding runs on a worker, so no show waits for it; each picture is decoded once per size and
// the last few are kept. GUI thread only.
class RailPictureCache
{
public:
    static RailPictureCache &Shared();

    // The picture at `path` filling `pixels` (centred, cut to the size), or a null image while it is not ready.
    // When it is not, decoding starts unless it already runs, and `ready` runs on the GUI thread once it is done,
    // whether or not a picture came out.
    QImage Picture(const QString &path, QSize pixels, std::function<void()> ready);

    // How many decodes were started; read by tests.
    int DecodeCount() const { return m_decodes; }
    void ClearForTesting();

private:
    struct Entry
    {
        QString Path;
        QSize Pixels;
        QImage Image;
        bool Pending = true;
        QList<std::function<void()>> Waiting;
    };
    Entry *Find(const QString &path, QSize pixels);
    void Finish(const QString &path, QSize pixels, const QImage &image);

    QList<Entry> m_entries; // newest last
    int m_decodes = 0;
};
