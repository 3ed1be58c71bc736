// The clipboard transforms' JSON: copied text of any kind goes through the parser; what the writer made of it
// is JSON the parser takes again and writes unchanged.
#include "FuzzSupport.h"

#include "Services/ClipboardTransforms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = Fuzz::Text(data, size);
    ClipboardTransforms::LooksLikeJson(text);
    ClipboardTransforms::UnescapeSurrogatePairs(text);
    const auto pretty = ClipboardTransforms::PrettyJson(text);
    if (!pretty)
        return 0;
    const auto again = ClipboardTransforms::PrettyJson(*pretty);
    FUZZ_EXPECT(again);
    FUZZ_EXPECT(*again == *pretty);
    return 0;
}
