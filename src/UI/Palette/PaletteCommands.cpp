/*
 * Assembles the palette's command list in a fixed order: favorites, then every item of the kept
 * sections, then an "Open" jump for each kept section, then clearing the history. A section is
 * kept only when its kind appears in Settings::SectionOrder, and the kept sections are sorted by
 * their place there. Only clipboard and snippet items are marked to return the focus before
 * running.
 */
#include "UI/Palette/PaletteCommands.h"

#include "Services/ClipboardHistoryService.h"
#include "Services/Favorite.h"
#include "Services/Settings.h"
#include "UI/Panel/PanelSections.h"

#include <algorithm>

QList<PaletteCommand> PaletteCommands::Build(const PanelHooks &panel) { return Build(panel, PanelSections::All()); }

QList<PaletteCommand> PaletteCommands::Build(const PanelHooks &panel,
                                             const QList<std::shared_ptr<PanelSectionDef>> &sections)
{
    ClipboardHistoryService &history = ClipboardHistoryService::Shared();
    // List the newest copy too; the poll may not have seen it yet.
    if (history.IsRunning())
        history.Capture();

    const QList<int> order = Settings::SectionOrder();
    QList<std::shared_ptr<PanelSectionDef>> kept;
    for (const std::shared_ptr<PanelSectionDef> &section : sections) {
        // Null definitions, and kinds missing from the order, are left out entirely.
        if (section && order.contains(static_cast<int>(section->Kind)))
            kept.append(section);
    }
    // Example: an order of [2, 0] puts kind 2 first. The sort is stable, so two definitions of the
    // same kind keep their input order.
    std::stable_sort(kept.begin(), kept.end(), [&order](const auto &a, const auto &b) {
        return order.indexOf(static_cast<int>(a->Kind)) < order.indexOf(static_cast<int>(b->Kind));
    });

    QList<PaletteCommand> commands;
    for (const Favorite &favorite : Settings::Favorites()) {
        if (favorite.Type == FavoriteType::Separator)
            continue;
        // The favorite is captured by value, so later edits to the favorites list do not change
        // this command.
        commands.append({ QStringLiteral("Favorites: ") + favorite.Name, {}, [favorite] { favorite.Open(); }, false });
    }

    for (const std::shared_ptr<PanelSectionDef> &section : std::as_const(kept)) {
        const bool pastes = section->Kind == PanelSectionKind::Clipboard || section->Kind == PanelSectionKind::Snippets;
        const PanelItemList items = section->Items ? section->Items() : PanelItemList();
        for (const std::shared_ptr<PanelItem> &item : items) {
            // Placeholders and items without an action would do nothing when chosen.
            if (!item || item->IsPlaceholder || !item->OnActivate)
                continue;
            // The closure keeps the entry it was built for alive, whatever the history does meanwhile.
            commands.append({ section->Title + QStringLiteral(": ") + item->Title, {}, item->OnActivate, pastes });
        }
    }

    for (const std::shared_ptr<PanelSectionDef> &section : std::as_const(kept)) {
        const PanelSectionKind kind = section->Kind;
        // The mnemonic, upper-cased, is shown as the shortcut; a null mnemonic shows none.
        const QString shortcut = section->Mnemonic.isNull() ? QString() : QString(section->Mnemonic.toUpper());
        commands.append({ QStringLiteral("Open ") + section->Title, shortcut,
                          [panel, kind] {
                              if (panel.ShowAtPointer)
                                  panel.ShowAtPointer();
                              if (panel.FocusSection)
                                  panel.FocusSection(kind);
                          },
                          false });
    }

    commands.append(
        { QStringLiteral("Clear Clipboard History"), {}, [] { ClipboardHistoryService::Shared().Clear(); }, false });
    return commands;
}
