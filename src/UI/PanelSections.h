#pragma once

#include "UI/PanelItem.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// The seven section definitions, their header menus, the empty-section placeholder, the hooks through which
// rows open the preferences window, and the item builders. GUI thread only.
class PanelSections
{
public:
    // Seven new definitions in their fixed order (Clipboard, Snippets, Websites, Folders, Apps, Files, Timer).
    static QList<std::shared_ptr<PanelSectionDef>> All();
    // A header menu with the single entry "Open in Preferences…" for the tab.
    static QList<PanelMenuEntry> PrefsShortcut(const QString &tab);
    // One informational row with the message.
    static PanelItemList Placeholder(const QString &text);

    static PanelItemList ClipboardItems();
    static PanelItemList SnippetItems();
    static PanelItemList UrlItems();
    static PanelItemList FolderItems();
    static PanelItemList AppItems();
    static PanelItemList FileItems();
    static PanelItemList TimerItems();
    static QString TimerPresetLabel(int minutes);

    // Set by the application shell at launch; an unset hook is skipped.
    static std::function<void(const QString &tab)> OpenPreferences;
    static std::function<void(const QString &name, const QString &text)> SaveAsSnippet;
    static std::function<void(const QString &name, const QString &url)> EditWebsite;

    static void ResetForTesting();
};
