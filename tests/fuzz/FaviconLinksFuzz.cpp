// A site's home page and the addresses found in it: the declared icon, resolved against the page, and the host
// key that names the cache file.
#include "FuzzSupport.h"

#include "Services/FaviconService.h"

#include <QUrl>

namespace {

void CheckKey(const std::optional<QString> &key)
{
    if (!key)
        return;
    FUZZ_EXPECT(!key->isEmpty() && key->size() <= 200);
    FUZZ_EXPECT(*key != QLatin1String(".") && *key != QLatin1String(".."));
    for (const QChar c : *key) {
        const bool allowed
            = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
        FUZZ_EXPECT(allowed);
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = Fuzz::Text(data, size);
    FaviconService::TagAttribute(text, QStringLiteral("href"));
    FaviconService::TagAttribute(text, QStringLiteral("sizes"));
    if (const auto href = FaviconService::DeclaredIcon(text)) {
        const QUrl resolved = QUrl(QStringLiteral("https://example.org/")).resolved(QUrl(*href));
        if (resolved.isValid() && !resolved.isRelative())
            CheckKey(FaviconService::HostOf(resolved.toString(QUrl::FullyEncoded)));
    }
    CheckKey(FaviconService::HostOf(text));
    return 0;
}
