// Times in the list files ("CopiedAt") and the update dates in the preferences, as found on disk.
#include "FuzzSupport.h"

#include "Services/DateTimeValue.h"
#include "Services/UpdateDates.h"

#include <QLocale>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = Fuzz::Text(data, size);
    if (const auto value = DateTimeValue::ParseIso8601(text)) {
        FUZZ_EXPECT(value->Ticks >= 0);
        const auto again = DateTimeValue::ParseIso8601(value->ToIso8601());
        FUZZ_EXPECT(again);
        FUZZ_EXPECT(*again == *value);
    }
    UpdateDates::Parse(text, QLocale::c());
    UpdateDates::Parse(text, QLocale(QLocale::English, QLocale::UnitedStates));
    UpdateDates::Parse(text, QLocale(QLocale::German, QLocale::Germany));
    return 0;
}
