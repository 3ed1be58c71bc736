// files.json
#include "ListCodecFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzListCodec(TavrenkJsonContext::Default().ListFileEntry, data, size,
                         [](const FileEntry &a, const FileEntry &b) {
                             // A round trip must bring back each file entry's name, last path and
                             // bookmark unchanged.
                             return a.Name == b.Name && a.LastPath == b.LastPath && a.Bookmark == b.Bookmark;
                         });
}
