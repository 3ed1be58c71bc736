// clipboard.json
#include "ListCodecFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzListCodec(TavrenkJsonContext::Default().ListClipboardEntry, data, size,
                         [](const ClipboardEntry &a, const ClipboardEntry &b) {
                             // Entries count as equal when kind, text, file paths, image path and
                             // copy time all match, so the round trip checks each field.
                             return a.Kind == b.Kind && a.Text == b.Text && a.FilePaths == b.FilePaths
                                 && a.ImagePath == b.ImagePath && a.CopiedAt == b.CopiedAt;
                         });
}
