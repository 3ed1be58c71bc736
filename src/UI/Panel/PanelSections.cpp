/*
 * Builds the seven panel section definitions, each pairing a title, kind, mnemonic letter and
 * symbol name with its item builder and a header menu that ends with a shortcut to the matching
 * preferences tab. The static hooks let rows reach the preferences window, snippet saving, website
 * editing and the panel's keyboard grab through the application shell. Each hook is called only
 * when set, and ResetForTesting empties them again.
 */
#include "UI/Panel/PanelSections.h"

#include "Services/ClipboardHistoryService.h"

// Each hook starts as an empty std::function until the shell assigns it.
std::function<void(const QString &)> PanelSections::OpenPreferences;
std::function<void(const QString &, const QString &)> PanelSections::SaveAsSnippet;
std::function<void(const QString &, const QString &)> PanelSections::EditWebsite;
std::function<void()> PanelSections::ReleasePanelGrab;

namespace {

// Creates a new definition object on every call, so each call to All hands out its own set.
std::shared_ptr<PanelSectionDef> Definition(const QString &title, PanelSectionKind kind, QChar mnemonic,
                                            const QString &symbol, std::function<PanelItemList()> items,
                                            QList<PanelMenuEntry> headerActions)
{
    auto def = std::make_shared<PanelSectionDef>();
    def->Title = title;
    def->Kind = kind;
    def->Mnemonic = mnemonic;
    def->Symbol = symbol;
    def->Items = std::move(items);
    def->HeaderActions = std::move(headerActions);
    return def;
}

// No confirmation: the history is a convenience, and the header menu is one deliberate choice away.
void ClearClipboardHistory() { ClipboardHistoryService::Shared().Clear(); }

// Reads the hook at call time, not when a menu is built, so a hook set after All ran is still
// used.
void OpenPreferencesTab(const QString &tab)
{
    if (PanelSections::OpenPreferences)
        PanelSections::OpenPreferences(tab);
}

}

QList<std::shared_ptr<PanelSectionDef>> PanelSections::All()
{
    // Clipboard is the only section whose menu has an entry before the preferences shortcut.
    QList<PanelMenuEntry> clipboardMenu {
        { QStringLiteral("Clear Clipboard History"), [] { ClearClipboardHistory(); } },
    };
    clipboardMenu.append(PrefsShortcut(QStringLiteral("Clipboard")));
    // This list fixes the panel's section order. Files takes the mnemonic 'I' because Folders
    // already has 'F'.
    return {
        Definition(QStringLiteral("Clipboard"), PanelSectionKind::Clipboard, QLatin1Char('C'),
                   QStringLiteral("doc.on.clipboard"), &ClipboardItems, clipboardMenu),
        Definition(QStringLiteral("Snippets"), PanelSectionKind::Snippets, QLatin1Char('S'),
                   QStringLiteral("note.text"), &SnippetItems, PrefsShortcut(QStringLiteral("Snippets"))),
        Definition(QStringLiteral("Websites"), PanelSectionKind::Urls, QLatin1Char('W'), QStringLiteral("link"),
                   &UrlItems, PrefsShortcut(QStringLiteral("Websites"))),
        Definition(QStringLiteral("Folders"), PanelSectionKind::Folders, QLatin1Char('F'), QStringLiteral("folder"),
                   &FolderItems, PrefsShortcut(QStringLiteral("Folders"))),
        Definition(QStringLiteral("Apps"), PanelSectionKind::Apps, QLatin1Char('A'), QStringLiteral("square.grid.2x2"),
                   &AppItems, PrefsShortcut(QStringLiteral("Apps"))),
        Definition(QStringLiteral("Files"), PanelSectionKind::Files, QLatin1Char('I'), QStringLiteral("doc"),
                   &FileItems, PrefsShortcut(QStringLiteral("Files"))),
        Definition(QStringLiteral("Timer"), PanelSectionKind::Timer, QLatin1Char('T'), QStringLiteral("timer"),
                   &TimerItems, PrefsShortcut(QStringLiteral("Timer"))),
    };
}

QList<PanelMenuEntry> PanelSections::PrefsShortcut(const QString &tab)
{
    // The tab name is captured by value, so the entry still works after the caller's string is
    // gone.
    return { { QStringLiteral("Open in Preferences…"), [tab] { OpenPreferencesTab(tab); } } };
}

PanelItemList PanelSections::Placeholder(const QString &text)
{
    // Only the title and the placeholder flag are set. The row is informational, not an action.
    auto item = std::make_shared<PanelItem>();
    item->Title = text;
    item->IsPlaceholder = true;
    return { item };
}

// Clears all four hooks so that one test's wiring does not carry into the next.
void PanelSections::ResetForTesting()
{
    OpenPreferences = nullptr;
    SaveAsSnippet = nullptr;
    EditWebsite = nullptr;
    ReleasePanelGrab = nullptr;
}
