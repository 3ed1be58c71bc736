/*
 * Fetches a title for a web address. Fetch picks either the video site's oEmbed address or the
 * page itself and runs one GET on a network pool thread. The body is decoded by DecodeBody, and
 * the title is extracted by ParseOEmbedTitle or ParseHtml. The result is posted to `done` through
 * the pool. Clean is the last step of both parsers, so every title is capped and tidied the same
 * way.
 */
#include "Services/PageTitleService.h"

#include "Services/HtmlEntities.h"
#include "Services/WebRequests.h"
#include "platform/HttpClient.h"
#include "platform/NetworkPool.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

namespace {

constexpr qsizetype LongestTitle = 60;

// An absolute http or https address with a host, or none.
std::optional<QUrl> WebAddress(const QString &text)
{
    // StrictMode makes malformed text invalid rather than guessed. A host is required, so
    // "http:foo" is refused even though it has a scheme.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

std::optional<QString> FirstCapture(const QString &pattern, QRegularExpression::PatternOptions options,
                                    const QString &text)
{
    const QRegularExpression expression(pattern, options);
    const QRegularExpressionMatch match = expression.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

}

std::optional<QString> PageTitleService::YouTubeOEmbed(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (url.isEmpty() || !parsed.isValid() || parsed.isRelative())
        return std::nullopt;
    // The host in ACE form, lowercased, is what the site list is compared against.
    const QString host = parsed.host(QUrl::EncodeUnicode).toLower();
    if (!WebRequests::VideoSiteHosts().contains(host))
        return std::nullopt;
    // The whole page address is percent-encoded, so its own '?', '&' and '=' cannot split the
    // oEmbed query. For example, "?v=a&t=1" goes out as "%3Fv%3Da%26t%3D1".
    return QStringLiteral("https://") + QLatin1String(WebRequests::OEmbedHost) + QStringLiteral("/oembed?url=")
        + QString::fromLatin1(url.toUtf8().toPercentEncoding()) + QStringLiteral("&format=json");
}

std::optional<QString> PageTitleService::ParseOEmbedTitle(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const auto member = root.constFind(QLatin1String("title"));
    if (member == root.constEnd())
        return std::nullopt;
    // A null title still goes through Clean, which turns the empty text into none.
    if (member->isNull())
        return Clean(QString());
    if (!member->isString())
        return std::nullopt;
    return Clean(member->toString());
}

std::optional<QString> PageTitleService::ParseHtml(const QString &text)
{
    // Patterns, not a parser: what they find is the title the user expects to see, quirks included. PCRE2's
    // match limits turn hostile input into "no match".
    const auto caseless = QRegularExpression::CaseInsensitiveOption;
    std::optional<QString> og = FirstCapture(
        QStringLiteral(R"(<meta[^>]+property=["']og:title["'][^>]+content=["']([^"']+)["'])"), caseless, text);
    // The same tag with content written before property.
    if (!og) {
        og = FirstCapture(QStringLiteral(R"(<meta[^>]+content=["']([^"']+)["'][^>]+property=["']og:title["'])"),
                          caseless, text);
    }
    if (og)
        return Clean(*og);
    // Reached only when there is no og:title. With dot-all, the lazy capture takes the first title
    // element, even across lines, without its surrounding spaces.
    const std::optional<QString> title = FirstCapture(QStringLiteral(R"(<title[^>]*>\s*(.+?)\s*</title>)"),
                                                      caseless | QRegularExpression::DotMatchesEverythingOption, text);
    if (title)
        return Clean(*title);
    return std::nullopt;
}

std::optional<QString> PageTitleService::Clean(const QString &text)
{
    QString title = HtmlEntities::Decode(text);
    title.replace(QLatin1Char('\n'), QLatin1Char(' '));
    title.replace(QLatin1Char('\r'), QLatin1Char(' '));
    title = title.trimmed();
    // Example: a 70-unit title keeps 60 units, trimmed, plus the ellipsis. When unit 60 is a high
    // surrogate, only 59 are kept.
    if (title.size() > LongestTitle) {
        // Never keep half of a surrogate pair.
        const qsizetype keep = title.at(LongestTitle - 1).isHighSurrogate() ? LongestTitle - 1 : LongestTitle;
        title = title.left(keep).trimmed() + QChar(0x2026);
    }
    if (title.isEmpty())
        return std::nullopt;
    return title;
}

QString PageTitleService::DecodeBody(const QByteArray &body, bool truncated)
{
    qsizetype end = body.size();
    if (truncated) {
        // Step back over continuation bytes to the last lead byte; drop its sequence when the cut left it short.
        qsizetype lead = end - 1;
        // At most three steps back, as a UTF-8 sequence has at most three continuation bytes.
        while (lead >= 0 && end - lead < 4 && (static_cast<uchar>(body[lead]) & 0xC0) == 0x80)
            --lead;
        if (lead >= 0) {
            const uchar first = static_cast<uchar>(body[lead]);
            // Example: a body cut after E2 82, the first two bytes of a three-byte sequence, finds
            // its lead E2 two bytes from the end. That lead needs 3 bytes, so end moves to the
            // lead and both bytes are dropped.
            const qsizetype needed = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
            if (end - lead < needed)
                end = lead;
        }
    }
    // Stateless, so a sequence still open at the end of the input counts as an error rather than
    // waiting for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(body.constData(), end));
    if (decoder.hasError())
        return QString();
    return text;
}

void PageTitleService::Fetch(const QString &url, Done done)
{
    const std::optional<QString> oembed = YouTubeOEmbed(url);
    // The oEmbed address, or the page address when there is none, must pass the same check before
    // any request is made.
    const std::optional<QUrl> target = WebAddress(oembed.value_or(url));
    if (!target) {
        done(std::nullopt);
        return;
    }
    const bool useOEmbed = oembed.has_value();
    // The oEmbed address is plain ASCII already and its query must reach the server byte for byte; a page
    // address goes out in its encoded form (ACE host, percent-escapes).
    const QString address = useOEmbed ? *oembed : QString::fromUtf8(target->toEncoded());
    const HttpRequest request
        = WebRequests::PageTitle(address, useOEmbed ? QByteArray("application/json") : QByteArray("text/html"));
    NetworkPool::Start(
        [request, useOEmbed, done = std::move(done)] {
            const HttpResponse response = HttpClient::Get(request);
            std::optional<QString> title;
            // The status is not looked at: an error page's title counts like any other.
            if (response.Succeeded() && !response.body.isEmpty()) {
                const QString text = DecodeBody(response.body, response.truncated);
                title = useOEmbed ? ParseOEmbedTitle(text) : ParseHtml(text);
            }
            // Posted even when the request failed or found nothing, so each request ends in one
            // call of `done`.
            NetworkPool::PostResult([done, title] { done(title); });
        },
        NetworkPool::TitlePriority);
}
