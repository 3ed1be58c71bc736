#include "UI/Palette/CommandPaletteRunner.h"

#include "UI/Palette/CommandPalette.h"
#include "platform/Workspace.h"

#include <QTimer>

CommandPaletteRunner::CommandPaletteRunner(Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
{
}

void CommandPaletteRunner::Toggle()
{
    if (m_active) {
        // Ends this palette's own loop, not whatever modal loop happens to be innermost.
        m_active->reject();
        return;
    }

    // Read before the panel hides and before the palette takes the focus, or the front window is our own.
    quint64 front = m_hooks.PanelFocusTarget ? m_hooks.PanelFocusTarget() : 0;
    if (front == 0)
        front = Workspace::Shared().FrontmostWindow();
    if (m_hooks.HidePanel)
        m_hooks.HidePanel();

    std::optional<PaletteCommand> chosen;
    {
        CommandPalette palette(m_hooks.BuildCommands ? m_hooks.BuildCommands() : QList<PaletteCommand>());
        m_active = &palette;
        struct ClearActive
        {
            CommandPalette *&Active;
            ~ClearActive() { Active = nullptr; }
        } clearActive { m_active };
        // A copy: the palette and its list are gone before the command runs.
        chosen = palette.Run();
    }
    if (chosen)
        RunChosen(*chosen, front);
}

void CommandPaletteRunner::RunChosen(const PaletteCommand &command, quint64 front)
{
    if (command.NeedsFocusReturn && front != 0) {
        Workspace::Shared().ActivateWindow(front);
        QTimer::singleShot(FocusReturnDelayMs, this, [command] {
            if (command.Run)
                command.Run();
        });
        return;
    }
    if (command.Run)
        command.Run();
}
