#pragma once

#include <QString>

#include <functional>
#include <optional>

// A short, clean title for a web address, for naming a new website entry: the video site's oEmbed title, else
// the page's "og:title", else its <title>. Nothing is cached or stored.
class PageTitleService
{
public:
    using Done = std::function<void(std::optional<QString>)>;

    // Main thread. Returns at once; `done` runs exactly once, later on the main thread, with the title or none.
    // Only when no request can be made (not an absolute http or https address) does it run before Fetch returns.
    static void Fetch(const QString &url, Done done);

    // The oEmbed address for a page on the video site, or none.
    static std::optional<QString> YouTubeOEmbed(const QString &url);
    static std::optional<QString> ParseOEmbedTitle(const QString &text);
    static std::optional<QString> ParseHtml(const QString &text);
    // Character references decoded, line breaks made spaces, trimmed, at most 60 UTF-16 units and "…".
    static std::optional<QString> Clean(const QString &text);

    // A body as received: cut back to a whole UTF-8 character when the cap cut it, then decoded strictly
    // (invalid UTF-8 gives the empty text).
    static QString DecodeBody(const QByteArray &body, bool truncated);
};
