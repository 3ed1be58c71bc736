// The signed list of an update's files, as downloaded: parsed before its signature is checked.
#include "FuzzSupport.h"

#include "platform/UpdateManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = Fuzz::Bytes(data, size);
    // The checkers also run on the raw bytes, not only on what Parse accepts.
    UpdateManifest::IsValidKeyId(bytes);
    UpdateManifest::IsValidPath(bytes);
    // A tab splits the input into a link's path and its target.
    const qsizetype tab = bytes.indexOf('\t');
    if (tab >= 0)
        UpdateManifest::IsLinkTargetInside(bytes.left(tab), bytes.mid(tab + 1));

    const auto manifest = UpdateManifest::Parse(bytes);
    if (!manifest)
        return 0;
    // Whatever Parse accepts must already hold valid paths and symlinks that stay inside.
    for (const UpdateManifest::Entry &entry : manifest->entries) {
        FUZZ_EXPECT(UpdateManifest::IsValidPath(entry.path));
        if (entry.type == UpdateManifest::Entry::Type::Symlink)
            FUZZ_EXPECT(UpdateManifest::IsLinkTargetInside(entry.path, entry.target));
    }
    // Serializing then parsing must give back the same key id, public key and entries.
    const auto again = UpdateManifest::Parse(manifest->Serialize());
    FUZZ_EXPECT(again);
    FUZZ_EXPECT(again->keyId == manifest->keyId);
    FUZZ_EXPECT(again->publicKey == manifest->publicKey);
    FUZZ_EXPECT(again->entries == manifest->entries);
    return 0;
}
