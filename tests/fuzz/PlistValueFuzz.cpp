// The preferences file and settings backups: a property list in XML or binary form, read into values. What the
// program writes back from those values must read back as the same values.
#include "FuzzSupport.h"

#include "platform/PlistValue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto value = PlistValue::Parse(Fuzz::Bytes(data, size));
    if (!value)
        return 0;
    const QByteArray xml = value->ToXml();
    const auto again = PlistValue::Parse(xml);
    FUZZ_EXPECT(again);
    FUZZ_EXPECT(again->ToXml() == xml);
    return 0;
}
