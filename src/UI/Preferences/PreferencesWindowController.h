#pragma once

#include "Services/Settings.h"
#include "UI/Preferences/FoldersAndAppsTab.h"
#include "UI/Preferences/PreferencesSeams.h"
#include "platform/DialogService.h"

#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class FlippedView;
class PrefsWindow;
class PreviewMenuDelegate;
class PreviewPopup;
class QComboBox;
class QFont;
class QTabWidget;
class QTableView;
class QWidget;
class StaticLabel;
class TwoColumnTableSource;

// The preferences window and its eleven tabs, each a widget of its own that owns its controls. Every tab is
// built once, here; a tab that must follow changes made elsewhere gets a reloader, run when it is selected or the
// window is shown with it selected. Every change is stored at once. GUI thread only.
class PreferencesWindowController : public QObject
{
    Q_OBJECT
public:
    explicit PreferencesWindowController(PreferencesSeams seams = PreferencesSeams::Real(), QObject *parent = nullptr);
    ~PreferencesWindowController() override;

    PrefsWindow *Window() const { return m_window; }

    // Restarts the trigger service after a trigger setting changed; set by the shell on every show.
    std::function<void()> TriggersChanged;
    // Called on every tab selection: whether the Appearance tab is now the selected one.
    std::function<void(bool)> AppearanceTabChanged;

    QTabWidget *TabView = nullptr;
    // Keyed by tab label; a later entry of a label replaces the earlier one.
    std::map<QString, std::function<void()>> TabReloaders;

    // The editors of the Snippets and Websites tabs, when those tabs have them.
    QLineEdit *SnippetNameField() const;
    QPlainTextEdit *SnippetTextView() const;
    int EditedSnippetRow() const;
    QLineEdit *WebsiteNameField() const;
    QLineEdit *WebsiteUrlField() const;
    int EditedWebsiteRow() const;

    std::vector<std::unique_ptr<PreviewMenuDelegate>> PreviewDelegates;

    bool WindowCentered = false;

    // Centres the window the first time, reloads the selected tab, shows and activates the window.
    void ShowAndFocus();
    // Selects the tab of exactly this label; nothing when there is none or it is already selected.
    void SelectTab(const QString &label);
    bool AppearanceTabSelected() const;
    // What a live preview must leave visible, relative to the window's frame: the title bar and the tab bar, and
    // the selected tab's controls (among them the one being changed).
    QList<QRect> PreviewKeepClear() const;
    void PrefillSnippetEditor(const QString &name, const QString &text);
    void PrefillWebsiteEditor(const QString &name, const QString &url);

    // Hover previews of a pop-up: `preview` with the highlighted item's title, `endPreview` when its list closes.
    void AttachPreview(PreviewPopup *popup, std::function<void(const QString &)> preview,
                       std::function<void()> endPreview);

    // Font.
    // Stores a font the font dialog chose: its name in the form PanelFont finds it by, and its size (clamped).
    void ChangeFont(const QFont &font);

    const PreferencesSeams &Seams() const { return m_seams; }

    // The tab labels, in order.
    static const QStringList &TabLabels();

private:
    void AddTab(const QString &label, QWidget *content);
    void AddPathListTab(const QString &label, const FoldersAndAppsTab::PathListOptions &options);
    void TabSelected(int index);

    // The panel changes the snippet and file lists while the window is open: their tables follow at once,
    // so that a row always means the entry the user sees.
    void SubscribeToPanelChanges();
    void PanelDataChanged();

    PreferencesSeams m_seams;
    PrefsWindow *m_window = nullptr;

    // The tabs the controller speaks for (editor fields, font, reloads), kept out of this header.
    struct Tabs;
    std::unique_ptr<Tabs> m_tabs;
};
