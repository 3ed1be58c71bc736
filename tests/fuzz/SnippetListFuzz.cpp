// snippets.json
#include "ListCodecFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A snippet round trip compares only name and text, so only these two fields are checked.
    return FuzzListCodec(TavrenkJsonContext::Default().ListSnippet, data, size,
                         [](const Snippet &a, const Snippet &b) { return a.Name == b.Name && a.Text == b.Text; });
}
