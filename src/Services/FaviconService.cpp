#include "Services/FaviconService.h"

#include "Services/ImageConversionService.h"
#include "Services/PanelData.h"
#include "Services/StoragePaths.h"
#include "Services/WebRequests.h"
#include "platform/AtomicFile.h"
#include "platform/FileReader.h"
#include "platform/HttpClient.h"
#include "platform/Logging.h"
#include "platform/MainThread.h"
#include "platform/NetworkPool.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace {

constexpr int AppleTouchDefaultSize = 180;
constexpr int OtherIconDefaultSize = 16;
constexpr int SmallestDeclaredSize = 48;
constexpr int SmallestImageSide = 16;
// Larger than any icon a site means to show; a bigger declared side is a decompression bomb.
constexpr int LargestImageSide = 4096;
// Keeps cache file names well inside the file system's name limit.
constexpr qsizetype LongestKey = 200;
// The cache file of a host key is the key and this.
constexpr QLatin1String CacheFileSuffix("@3.png");
// 242 / 255 is below 0.95, 243 / 255 is not.
constexpr int MostTransparentCornerAlpha = 242;

// Touched on the GUI thread only.
QHash<QString, std::optional<QImage>> g_memoryCache;
QSet<QString> g_inFlight;

void AssertMainThread() { Q_ASSERT_X(MainThread::IsCurrent(), "FaviconService", "used off the GUI thread"); }

bool IsKeyCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
}

// What HostOf lets through, so no outside text can shape a file name.
bool IsKey(QStringView key)
{
    if (key.isEmpty() || key.size() > LongestKey || key == u"." || key == u"..")
        return false;
    return std::all_of(key.begin(), key.end(), IsKeyCharacter);
}

// A transfer failure is logged by the client; a refusing status only here.
bool Answered(const HttpResponse &response, const QString &address)
{
    if (!response.Succeeded())
        return false;
    if (!response.IsSuccessStatus()) {
        qCWarning(lcWeb) << "Site icon: HTTP status" << response.status << "from" << HttpClient::HostOf(address);
        return false;
    }
    return true;
}

// Worker thread: the resolved address of the icon the home page declares, or none.
std::optional<QString> TryFindDeclaredIcon(const QString &key)
{
    const QString home = QStringLiteral("https://") + key + QLatin1Char('/');
    const HttpResponse response = HttpClient::Get(WebRequests::IconHomePage(home));
    if (!Answered(response, home))
        return std::nullopt;
    // Lenient: the cap may cut a character, which becomes U+FFFD.
    const std::optional<QString> href = FaviconService::DeclaredIcon(QString::fromUtf8(response.body));
    if (!href)
        return std::nullopt;
    const QUrl base(response.effectiveUrl.isEmpty() ? home : response.effectiveUrl);
    const QUrl resolved = base.resolved(QUrl(*href));
    if (!resolved.isValid() || resolved.isRelative())
        return std::nullopt;
    return resolved.toString(QUrl::FullyEncoded);
}

// Worker thread: the PNG of one candidate address, or none.
std::optional<QByteArray> TryFetchPng(const QString &address)
{
    const HttpResponse response = HttpClient::Get(WebRequests::IconCandidate(address));
    if (!Answered(response, address) || response.body.isEmpty())
        return std::nullopt;
    return FaviconService::DecodeToPng(response.body);
}

// Worker thread: whether the PNG reached the cache file.
bool Store(const QString &key, const QByteArray &png)
{
    try {
        const QString path = FaviconService::CachePath(key);
        if (const std::optional<QString> error = AtomicFile::Write(path, png)) {
            qCWarning(lcStorage) << "The site icon of" << key << "could not be cached:" << *error;
            return false;
        }
        const QString folder = QFileInfo(path).path() + QLatin1Char('/');
        QFile::remove(folder + key + QStringLiteral(".png"));
        QFile::remove(folder + key + QStringLiteral("@2.png"));
        return true;
    } catch (const StorageError &error) {
        qCWarning(lcStorage) << "The site icon of" << key << "could not be cached:" << error.what();
        return false;
    }
}

void CompleteFetch(const QString &key, bool found, bool stored, const std::optional<QImage> &image);

// Worker thread: the whole search for one host, ending in a posted completion.
void Search(const QString &key)
{
    QStringList candidates;
    if (const std::optional<QString> declared = TryFindDeclaredIcon(key))
        candidates << *declared;
    candidates << QStringLiteral("https://") + key + QStringLiteral("/apple-touch-icon.png")
               << QStringLiteral("https://") + key + QStringLiteral("/favicon.ico")
               << QStringLiteral("https://") + QLatin1String(WebRequests::FaviconServiceHost) + QStringLiteral("/ip3/")
            + key + QStringLiteral(".ico");

    std::optional<QByteArray> chosen;
    for (const QString &candidate : candidates) {
        const std::optional<QByteArray> png = TryFetchPng(candidate);
        if (!png)
            continue;
        // A transparent corner wins at once; among opaque icons the first one found is kept.
        if (FaviconService::HasTransparentCorner(*png)) {
            chosen = png;
            break;
        }
        if (!chosen)
            chosen = png;
    }

    bool stored = false;
    std::optional<QImage> image;
    if (chosen) {
        stored = Store(key, *chosen);
        // An icon that could not be written is still shown for this run, so the panel does not search again
        // every time it rebuilds.
        if (!stored)
            image = ImageConversionService::DecodeFirstImage(*chosen, LargestImageSide);
    }
    const bool found = chosen.has_value();
    NetworkPool::PostResult([key, found, stored, image] { CompleteFetch(key, found, stored, image); });
}

// Main thread: records the outcome of a search.
void CompleteFetch(const QString &key, bool found, bool stored, const std::optional<QImage> &image)
{
    AssertMainThread();
    g_inFlight.remove(key);
    if (!found) {
        // Negative for the rest of this run only; the next run searches again.
        g_memoryCache.insert(key, std::nullopt);
        return;
    }
    if (stored)
        g_memoryCache.remove(key); // the next For reads the new file
    else
        g_memoryCache.insert(key, image);
    PanelData::Bump(PanelSectionKind::Urls);
}

// Main thread: one search per host at a time.
void StartFetch(const QString &key)
{
    AssertMainThread();
    if (g_inFlight.contains(key))
        return;
    g_inFlight.insert(key);
    NetworkPool::Start([key] { Search(key); }, NetworkPool::IconPriority);
}

}

std::optional<QImage> FaviconService::For(const QString &url)
{
    AssertMainThread();
    const std::optional<QString> key = HostOf(url);
    if (!key)
        return std::nullopt;
    const auto cached = g_memoryCache.constFind(*key);
    if (cached != g_memoryCache.constEnd())
        return *cached;
    QString path;
    try {
        path = CachePath(*key);
    } catch (const StorageError &) {
        // No folder for the cache: search anyway; the icon is then kept in memory for this run.
        StartFetch(*key);
        return std::nullopt;
    }
    const FileReader::Result file = FileReader::Read(path, FileReader::PictureCap);
    if (file.Status == FileReader::Outcome::Missing) {
        StartFetch(*key);
        return std::nullopt;
    }
    std::optional<QImage> image;
    if (file.Status == FileReader::Outcome::Read)
        image = ImageConversionService::DecodeFirstImage(file.Bytes, LargestImageSide);
    if (!image) {
        // A torn or foreign file would otherwise mean no icon in every run: the next run searches again.
        QFile::remove(path);
    }
    g_memoryCache.insert(*key, image);
    return image;
}

std::optional<QString> FaviconService::HostOf(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative())
        return std::nullopt;
    QString key = parsed.host(QUrl::EncodeUnicode).toLower();
    key.replace(QLatin1Char(':'), QLatin1Char('_'));
    key.remove(QLatin1Char('['));
    key.remove(QLatin1Char(']'));
    if (!IsKey(key))
        return std::nullopt;
    return key;
}

QString FaviconService::CachePath(const QString &key)
{
    return StoragePaths::FaviconsDir() + QLatin1Char('/') + key + CacheFileSuffix;
}

bool FaviconService::IsCacheFileName(const QString &name)
{
    return name.endsWith(CacheFileSuffix) && IsKey(QStringView(name).chopped(CacheFileSuffix.size()));
}

std::optional<QString> FaviconService::TagAttribute(const QString &tag, const QString &name)
{
    const QRegularExpression pattern(QRegularExpression::escape(name) + QStringLiteral(R"(\s*=\s*["']([^"']*)["'])"),
                                     QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(tag);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

std::optional<QString> FaviconService::DeclaredIcon(const QString &html)
{
    // Patterns rather than an HTML parser, so the same tags count as on every other installation.
    const QRegularExpression linkTag(QStringLiteral(R"(<link\b[^>]*>)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression number(QStringLiteral(R"(\d+)"));
    std::optional<QString> best;
    int bestSize = 0;
    for (QRegularExpressionMatchIterator links = linkTag.globalMatch(html); links.hasNext();) {
        const QString tag = links.next().captured(0);
        const std::optional<QString> rel = TagAttribute(tag, QStringLiteral("rel"));
        if (!rel || !rel->contains(QLatin1String("icon"), Qt::CaseInsensitive))
            continue;
        const std::optional<QString> href = TagAttribute(tag, QStringLiteral("href"));
        if (!href || href->isEmpty())
            continue;
        int size = rel->contains(QLatin1String("apple-touch"), Qt::CaseInsensitive) ? AppleTouchDefaultSize
                                                                                    : OtherIconDefaultSize;
        if (const std::optional<QString> sizes = TagAttribute(tag, QStringLiteral("sizes"))) {
            const QRegularExpressionMatch digits = number.match(*sizes);
            bool ok = false;
            const int declared = digits.hasMatch() ? digits.captured(0).toInt(&ok) : 0;
            if (ok)
                size = declared;
        }
        if (size > bestSize) {
            best = href;
            bestSize = size;
        }
    }
    if (!best || bestSize < SmallestDeclaredSize)
        return std::nullopt;
    return best;
}

std::optional<QByteArray> FaviconService::DecodeToPng(const QByteArray &bytes)
{
    const std::optional<QImage> image = ImageConversionService::DecodeFirstImage(bytes, LargestImageSide);
    if (!image || image->width() < SmallestImageSide || image->height() < SmallestImageSide)
        return std::nullopt;
    return ImageConversionService::EncodePng(*image);
}

bool FaviconService::HasTransparentCorner(const QByteArray &png)
{
    const std::optional<QImage> image = ImageConversionService::DecodeFirstImage(png, LargestImageSide);
    if (!image || !image->hasAlphaChannel() || image->width() < 2 || image->height() < 2)
        return false;
    const int right = image->width() - 1;
    const int bottom = image->height() - 1;
    for (const QPoint corner : { QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom) }) {
        if (qAlpha(image->pixel(corner)) <= MostTransparentCornerAlpha)
            return true;
    }
    return false;
}

bool FaviconService::IsIdleForTesting()
{
    AssertMainThread();
    return g_inFlight.isEmpty();
}

void FaviconService::ResetForTesting()
{
    g_memoryCache.clear();
    g_inFlight.clear();
}
