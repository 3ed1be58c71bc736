/*
 * Renders the compiled-in SVG symbols as tinted square pixmaps and caches them by name, logical
 * size, ratio and tint. Pixmap checks the name, then the cache; on a miss it renders the SVG onto
 * a transparent image, paints the tint over every drawn pixel, and stores the result. PaintRatio
 * supplies the ratio that callers pass in.
 */
#include "UI/Widgets/SymbolIcons.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace {

struct CacheKey
{
    QString Name;
    int Size;
    qreal Ratio;
    QRgb Tint;

    bool operator==(const CacheKey &) const = default;
};

// Hashes the same four fields that operator== compares, so equal keys always hash alike.
size_t qHash(const CacheKey &key, size_t seed = 0) { return qHashMulti(seed, key.Name, key.Size, key.Ratio, key.Tint); }

// A panel uses a few dozen (name, size, ratio, tint) combinations; themes and scale changes add more over a long
// run, so the cache is dropped whole when it grows past this.
constexpr qsizetype MaxCachedPixmaps = 512;

QHash<CacheKey, QPixmap> &Cache()
{
    static QHash<CacheKey, QPixmap> cache;
    return cache;
}

}

QString SymbolIcons::ResourcePath(const QString &name)
{
    return QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
}

bool SymbolIcons::Has(const QString &name)
{
    // Rejecting a slash keeps the name to a single file directly under the symbols prefix.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && QFile::exists(ResourcePath(name));
}

qreal SymbolIcons::PaintRatio(QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    // The engine's device is preferred because it is the real target when painting is redirected;
    // with no device at all, the ratio is 1.
    const QPaintDevice *device = engine && engine->paintDevice() ? engine->paintDevice() : painter.device();
    return device ? device->devicePixelRatioF() : 1.0;
}

QPixmap SymbolIcons::Pixmap(const QString &name, int logicalSize, qreal devicePixelRatio, const QColor &tint)
{
    if (logicalSize <= 0 || !Has(name))
        return {};
    // A zero or negative ratio counts as 1, both for rendering and as the cache key.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const CacheKey key { name, logicalSize, ratio, tint.rgba() };
    QHash<CacheKey, QPixmap> &cache = Cache();
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return it.value();

    QSvgRenderer renderer(ResourcePath(name));
    if (!renderer.isValid())
        return {};
    // For example, 16 logical pixels at ratio 1.5 give a 24-pixel image; the image is never
    // smaller than 1 pixel.
    const int pixels = std::max(1, static_cast<int>(std::lround(logicalSize * ratio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        // SourceIn keeps the rendered alpha and replaces the colour with the tint, so transparent
        // areas stay transparent.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(ratio);
    if (cache.size() >= MaxCachedPixmaps)
        cache.clear();
    cache.insert(key, pixmap);
    return pixmap;
}
