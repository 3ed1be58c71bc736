#pragma once

#include "Services/PanelSectionKind.h"
#include "UI/Palette/PaletteCommand.h"
#include "UI/Panel/PanelItem.h"

#include <QList>

#include <functional>
#include <memory>

// Collects the Actions palette's commands: the favorites, the items of the sections in the user's order, a jump to
// each of those sections and clearing the clipboard history. GUI thread.
class PaletteCommands
{
public:
    // What the jumps need of the panel. An unset hook is skipped, as when there is no panel.
    struct PanelHooks
    {
        std::function<void()> ShowAtPointer;
        std::function<void(PanelSectionKind)> FocusSection;
    };

    // Builds from PanelSections::All().
    static QList<PaletteCommand> Build(const PanelHooks &panel);
    // Builds from the given definitions (kept and ordered by Settings::SectionOrder).
    static QList<PaletteCommand> Build(const PanelHooks &panel,
                                       const QList<std::shared_ptr<PanelSectionDef>> &sections);
};
