#pragma once

#include "UI/Palette/PaletteCommand.h"

#include <QList>
#include <QObject>

#include <functional>
#include <optional>

class CommandPalette;

// Opens the Actions palette, or closes it when it is open, and runs the chosen command. A command that pastes
// first gets the window that was in front back, then runs 0.2 s later. GUI thread.
class CommandPaletteRunner : public QObject
{
    Q_OBJECT
public:
    // What the runner needs of the panel and the application shell; an unset hook is skipped.
    struct Hooks
    {
        // The window the visible panel took the focus from (0 when it is hidden or remembers none).
        std::function<quint64()> PanelFocusTarget;
        // Hides the panel at once.
        std::function<void()> HidePanel;
        // The palette's commands.
        std::function<QList<PaletteCommand>()> BuildCommands;
    };

    static constexpr int FocusReturnDelayMs = 200;

    explicit CommandPaletteRunner(Hooks hooks, QObject *parent = nullptr);

    // The palette while it runs, else null.
    CommandPalette *ActivePalette() const { return m_active; }

    // Opens the palette modally and runs the chosen command; while the palette is open, closes it instead.
    void Toggle();

private:
    void RunChosen(const PaletteCommand &command, quint64 front);

    Hooks m_hooks;
    CommandPalette *m_active = nullptr;
};
