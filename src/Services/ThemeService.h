#pragma once

#include "Services/PanelTheme.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The colour themes: the built-in catalogue, the current theme (a live preview, the stored choice or the first
// theme) and the notice that the look changed. GUI thread only, except AddChangedHandler.
class ThemeService
{
public:
    // The 61 built-in themes in the order the preferences window lists them; "Custom" is not among them.
    static const QList<PanelTheme> &All();

    static PanelTheme Current();
    // "Custom" builds the user's theme afresh from the preferences on every call; any other name is an exact,
    // case-sensitive match against the catalogue.
    static std::optional<PanelTheme> Find(const QString &name);

    // Drops any preview and stores the name as given (an unknown name too), then bumps every section and
    // notifies, also when the name was already stored.
    static void SetTheme(const QString &name);
    // Shows the named theme until EndPreview or SetTheme; a name that finds nothing, or a theme equal to the
    // current one, changes nothing.
    static void Preview(const QString &name);
    static void EndPreview();

    // Calls every handler without changing anything (after a change of a preview value).
    static void RaiseChanged();
    // Handlers are never removed; they run synchronously on the raising thread in the order added. Safe from
    // any thread.
    static void AddChangedHandler(std::function<void()> handler);

    static void ResetForTesting();
};
