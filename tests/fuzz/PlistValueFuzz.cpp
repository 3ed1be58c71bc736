// The preferences file and settings backups: a property list in XML or binary form, read into values and
// through the typed readers. What the program writes back from those values must read back as the same values.
#include "FuzzSupport.h"

#include "platform/PlistValue.h"
#include "platform/UserDefaults.h"

#include <cmath>

namespace {

// The typed readers see every stored preference, whatever type a hand edit gave it.
void ReadTyped(const PlistValue &value)
{
    UserDefaults::ToBool(value);
    UserDefaults::ToInteger(value);
    FUZZ_EXPECT(std::isfinite(UserDefaults::ToFloat(value)));
    UserDefaults::ToString(value);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto value = PlistValue::Parse(Fuzz::Bytes(data, size));
    if (!value)
        return 0;
    ReadTyped(*value);
    for (const auto &[key, item] : value->dictValue())
        ReadTyped(item);
    value->DeepCopy();

    const QByteArray xml = value->ToXml();
    const auto again = PlistValue::Parse(xml);
    FUZZ_EXPECT(again);
    FUZZ_EXPECT(again->ToXml() == xml);
    return 0;
}
