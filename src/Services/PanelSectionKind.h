#pragma once

#include <array>

// The seven panel sections as bit values; the same numbers key the change counters and the section settings.
enum class PanelSectionKind : int {
    Clipboard = 1,
    Snippets = 2,
    Urls = 4,
    Folders = 8,
    Apps = 16,
    Timer = 32,
    Files = 64,
};

inline constexpr std::array<PanelSectionKind, 7> AllPanelSectionKinds {
    PanelSectionKind::Clipboard, PanelSectionKind::Snippets, PanelSectionKind::Urls,  PanelSectionKind::Folders,
    PanelSectionKind::Apps,      PanelSectionKind::Timer,    PanelSectionKind::Files,
};
