// Character references in page titles and other outside text.
#include "FuzzSupport.h"

#include "Services/HtmlEntities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = Fuzz::Text(data, size);
    const QString decoded = HtmlEntities::Decode(text);
    // A reference is never longer than what it stands for.
    FUZZ_EXPECT(decoded.size() <= text.size());
    if (!text.contains(QLatin1Char('&')))
        FUZZ_EXPECT(decoded == text);
    return 0;
}
