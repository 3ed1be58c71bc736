#pragma once

#include "Services/PanelTheme.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The colour themes: the built-in catalogue, the current theme (a live preview, the stored choice or the first
// theme) and the notice that the look changed. GUI thread only.
class ThemeService : public QObject
{
    Q_OBJECT
public:
    // The object whose Changed tells that the look changed; it is never destroyed.
    static ThemeService &Shared();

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

    // Emits Changed without changing anything (after a change of a preview value).
    static void RaiseChanged();

    // Also disconnects every receiver of Changed.
    static void ResetForTesting();

Q_SIGNALS:
    // On the GUI thread, heard by its receivers at once in the order they connected (from any thread); one
    // connected during an emission first hears the next.
    void Changed();

private:
    ThemeService() = default;
};
