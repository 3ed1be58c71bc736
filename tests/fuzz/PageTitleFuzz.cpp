// A web page's title: the body as received (cut by the size cap or not), its HTML, or the video site's oEmbed
// answer.
#include "FuzzSupport.h"

#include "Services/PageTitleService.h"

namespace {

// What the service promises of every title it hands out.
void CheckTitle(const std::optional<QString> &title)
{
    if (!title)
        return;
    FUZZ_EXPECT(!title->isEmpty());
    FUZZ_EXPECT(title->size() <= 61);
    FUZZ_EXPECT(!title->contains(QLatin1Char('\n')));
    FUZZ_EXPECT(!title->contains(QLatin1Char('\r')));
    FUZZ_EXPECT(!title->back().isHighSurrogate() || title->size() == 1);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte says whether the size cap cut the body.
    const bool truncated = (data[0] & 1) != 0;
    const QString text = PageTitleService::DecodeBody(Fuzz::Bytes(data + 1, size - 1), truncated);
    CheckTitle(PageTitleService::ParseHtml(text));
    CheckTitle(PageTitleService::ParseOEmbedTitle(text));
    CheckTitle(PageTitleService::Clean(text));
    PageTitleService::YouTubeOEmbed(text);
    return 0;
}
