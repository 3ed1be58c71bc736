// The preferences that are text with a format of their own: colours, favorites, the section order and the hot
// key. A value read from any text is written as text that reads back as the same value.
#include "FuzzSupport.h"

#include "Services/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = Fuzz::Text(data, size);

    if (const auto color = Settings::ParseColor(text))
        FUZZ_EXPECT(Settings::ParseColor(Settings::FormatColor(*color)) == color);

    const QList<Favorite> favorites = Settings::ParseFavorites(text);
    FUZZ_EXPECT(Settings::ParseFavorites(Settings::FormatFavorites(favorites)) == favorites);

    const QList<int> order = Settings::ParseSectionOrder(text);
    if (!order.isEmpty())
        FUZZ_EXPECT(Settings::ParseSectionOrder(Settings::FormatSectionOrder(order)) == order);

    const Settings::Hotkey hotkey = Settings::ParseHotkey(text);
    FUZZ_EXPECT(Settings::ParseHotkey(Settings::FormatHotkey(hotkey)) == hotkey);
    return 0;
}
