#pragma once

#include "UI/Panel/PanelItem.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

struct ClipboardEntry;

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
    static std::shared_ptr<PanelItem> ClipboardItem(const std::shared_ptr<ClipboardEntry> &entry);
    static std::shared_ptr<PanelItem> TextClipboardItem(const std::shared_ptr<ClipboardEntry> &entry);
    static std::shared_ptr<PanelItem> FileClipboardItem(const std::shared_ptr<ClipboardEntry> &entry);
    static std::shared_ptr<PanelItem> ImageClipboardItem(const std::shared_ptr<ClipboardEntry> &entry);
    // One line: trimmed, carriage returns dropped, line feeds as spaces, at most PreviewLength units + "…".
    static QString Preview(const QString &text);
    // The first path, when it is a picture file small enough to preview.
    static std::optional<QString> ImagePreviewPathFor(const QStringList &paths);
    // Reads the entry's cached picture and hands its bytes to `callback`; nothing when it cannot be read.
    static void WithImageData(const std::shared_ptr<ClipboardEntry> &entry,
                              const std::function<void(const QByteArray &)> &callback);

    static PanelItemList SnippetItems();
    static PanelItemList UrlItems();
    static PanelItemList FolderItems();
    static PanelItemList AppItems();
    static PanelItemList FileItems();
    static PanelItemList TimerItems();
    static QString TimerPresetLabel(int minutes);

    // Asks whether to remove the shortcut of a folder or application that is gone; on "Remove Shortcut" removes
    // the first equal path from the list and marks only `kind` changed.
    static void OfferPathRemoval(const QString &kindWord, const QString &name, const QString &path,
                                 const std::function<QStringList()> &load,
                                 const std::function<void(const QStringList &)> &save, PanelSectionKind kind);
    // Run before a modal prompt, so that a keyboard grab of the panel does not hold the prompt's keys.
    static std::function<void()> ReleasePanelGrab;

    static constexpr int PreviewLength = 200;
    static constexpr int SnippetNameLength = 30;
    static constexpr qint64 LargestPreviewedPicture = 20'971'520;

    // Set by the application shell at launch; an unset hook is skipped.
    static std::function<void(const QString &tab)> OpenPreferences;
    static std::function<void(const QString &name, const QString &text)> SaveAsSnippet;
    static std::function<void(const QString &name, const QString &url)> EditWebsite;

    static void ResetForTesting();
};
