// The latest-version document from the web host, and version text of any origin.
#include "FuzzSupport.h"

#include "Services/UpdateService.h"
#include "Services/Version.h"

namespace {

void CheckVersion(const std::optional<Version> &version)
{
    if (!version)
        return;
    // Any version handed out must have between two and four components, none negative.
    FUZZ_EXPECT(version->Components().size() >= 2 && version->Components().size() <= 4);
    for (int component : version->Components())
        FUZZ_EXPECT(component >= 0);
    // Its text must parse back to an equal version that also compares equal through <=>.
    const auto again = Version::Parse(version->ToString());
    FUZZ_EXPECT(again);
    FUZZ_EXPECT(*again == *version);
    FUZZ_EXPECT((*again <=> *version) == std::strong_ordering::equal);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = Fuzz::Bytes(data, size);
    // The version from a parsed info document gets the same checks as one parsed straight from
    // text.
    if (const auto info = UpdateService::ParseVersionInfo(bytes))
        CheckVersion(info->version);
    CheckVersion(Version::Parse(QString::fromUtf8(bytes)));
    return 0;
}
