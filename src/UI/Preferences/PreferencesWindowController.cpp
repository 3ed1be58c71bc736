/*
 * Builds the preferences window, its tab widget and every tab in the constructor, and owns the
 * window until it is destroyed. Tabs that must follow outside changes register a reloader keyed by
 * their label; TabSelected and ShowAndFocus look the current label up and run it. Snippets,
 * Websites, Files and Appearance are also held in Tabs through QPointer, so the editor accessors,
 * prefill and font calls return null, -1 or do nothing once a tab is gone. PanelData changes reach
 * the Snippets and Files tabs through a queued connection, and Settings trigger notices go to
 * TriggersChanged. PreviewKeepClear reports the parts of the window a preview panel must not
 * cover.
 */
#include "UI/Preferences/PreferencesWindowController.h"

#include "Services/PanelData.h"
#include "Services/Settings.h"
#include "UI/Preferences/AppearanceTab.h"
#include "UI/Preferences/BackupTab.h"
#include "UI/Preferences/ClipboardTab.h"
#include "UI/Preferences/FilesTab.h"
#include "UI/Preferences/FoldersAndAppsTab.h"
#include "UI/Preferences/GeneralTab.h"
#include "UI/Preferences/PrefsWindow.h"
#include "UI/Preferences/PreviewMenuDelegate.h"
#include "UI/Preferences/SectionsTab.h"
#include "UI/Preferences/SnippetsTab.h"
#include "UI/Preferences/TimerTab.h"
#include "UI/Preferences/WebsitesTab.h"
#include "UI/Widgets/OwnWindows.h"
#include "UI/Widgets/PreviewPopup.h"
#include "UI/Widgets/WindowCentering.h"
#include "UI/Widgets/WindowFonts.h"
#include "platform/Workspace.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace {

// What a control shows: a label or a check box only as far as its text goes (its frame may run far beyond it,
// empty), anything else all of its frame.
QSize DrawnSize(const QWidget *control)
{
    // A label counts only when it is left-aligned; check boxes and radio buttons always start
    // their text at the left.
    const auto *label = qobject_cast<const QLabel *>(control);
    const bool textFromLeft = (label && label->alignment().testFlag(Qt::AlignLeft))
        || qobject_cast<const QCheckBox *>(control) || qobject_cast<const QRadioButton *>(control);
    // With right-to-left layout or other alignment the text may sit at the far end, so the whole
    // frame is kept.
    if (!textFromLeft || !control->isLeftToRight())
        return control->size();
    // A label 300 px wide whose hint is 120 px reports 120 × its height.
    return QSize(std::min(control->width(), control->sizeHint().width()), control->height());
}

}

const QStringList &PreferencesWindowController::TabLabels()
{
    // Same order and spelling as the AddTab calls below; SelectTab and TabReloaders match these
    // exact strings.
    static const QStringList labels {
        QStringLiteral("General"),   QStringLiteral("Appearance"), QStringLiteral("Sections"),
        QStringLiteral("Clipboard"), QStringLiteral("Snippets"),   QStringLiteral("Websites"),
        QStringLiteral("Folders"),   QStringLiteral("Apps"),       QStringLiteral("Files"),
        QStringLiteral("Timer"),     QStringLiteral("Backup"),
    };
    return labels;
}

// QPointer becomes null once a tab widget is deleted, which is what the accessors below test.
struct PreferencesWindowController::Tabs
{
    QPointer<AppearanceTab> Appearance;
    QPointer<SnippetsTab> Snippets;
    QPointer<WebsitesTab> Websites;
    QPointer<FilesTab> Files;
};

PreferencesWindowController::PreferencesWindowController(PreferencesSeams seams, QObject *parent)
    : QObject(parent)
    , m_seams(std::move(seams))
    , m_tabs(std::make_unique<Tabs>())
{
    // The window has no parent; the destructor deletes it, and Qt's parent ownership takes the tab
    // widget and every tab with it.
    m_window = new PrefsWindow();
    m_window->setObjectName(QStringLiteral("preferences"));
    m_window->setFont(WindowFonts::System());

    TabView = new QTabWidget(m_window);
    TabView->setObjectName(QStringLiteral("preferences.tabs"));
    // Leaves a 10 px margin inside the 940 × 580 window: 10 + 920 + 10 = 940 and 10 + 560 + 10 =
    // 580.
    TabView->setGeometry(10, 10, 920, 560);
    TabView->setFont(WindowFonts::System());
    TabView->tabBar()->setFocusPolicy(Qt::NoFocus);
    // All eleven tabs show at once instead of scrolling.
    TabView->setUsesScrollButtons(false);

    AddTab(QStringLiteral("General"), new GeneralTab(m_seams));
    // The Appearance tab's pop-ups hand their previews back here, so the delegates live in the
    // controller.
    m_tabs->Appearance = new AppearanceTab(m_seams, [this](PreviewPopup *popup, auto preview, auto endPreview) {
        AttachPreview(popup, std::move(preview), std::move(endPreview));
    });
    AddTab(QStringLiteral("Appearance"), m_tabs->Appearance);
    AddTab(QStringLiteral("Sections"), new SectionsTab());
    AddTab(QStringLiteral("Clipboard"), new ClipboardTab());
    m_tabs->Snippets = new SnippetsTab();
    // The reloader captures the tab pointer, not this; it can be registered before AddTab because
    // no selection is reported until currentChanged is connected.
    TabReloaders[QStringLiteral("Snippets")] = [tab = m_tabs->Snippets] { tab->ReloadSnippets(); };
    AddTab(QStringLiteral("Snippets"), m_tabs->Snippets);
    m_tabs->Websites = new WebsitesTab(m_seams);
    TabReloaders[QStringLiteral("Websites")] = [tab = m_tabs->Websites] { tab->ReloadWebsites(); };
    AddTab(QStringLiteral("Websites"), m_tabs->Websites);
    FoldersAndAppsTab::PathListOptions folders;
    folders.Loader = &Settings::ListFolders;
    folders.Saver = &Settings::SetListFolders;
    folders.PickFolders = true;
    folders.AddTitle = QStringLiteral("Add Folder…");
    folders.StartFolder = QDir::homePath();
    folders.ChooserTitle = QStringLiteral("Add Folder");
    folders.FolderOptions = true;
    folders.ReloadLabel = QStringLiteral("Folders");
    AddPathListTab(QStringLiteral("Folders"), folders);
    FoldersAndAppsTab::PathListOptions apps;
    apps.Loader = &Settings::ListApps;
    apps.Saver = &Settings::SetListApps;
    apps.AddTitle = QStringLiteral("Add App…");
    apps.ChooserTitle = QStringLiteral("Add App");
    apps.PickApplications = true;
    // A desktop entry is known by its Name=, not its file name.
    apps.DisplayName = [](const QString &path) { return Workspace::Shared().AppDisplayName(path); };
    apps.ReloadLabel = QStringLiteral("Apps");
    AddPathListTab(QStringLiteral("Apps"), apps);
    m_tabs->Files = new FilesTab();
    TabReloaders[QStringLiteral("Files")] = [tab = m_tabs->Files] { tab->ReloadFiles(); };
    AddTab(QStringLiteral("Files"), m_tabs->Files);
    AddTab(QStringLiteral("Timer"), new TimerTab());
    AddTab(QStringLiteral("Backup"), new BackupTab(m_seams));
    SubscribeToPanelChanges();

    // Connected only now: adding the first tab selects it and would report a selection.
    connect(TabView, &QTabWidget::currentChanged, this, &PreferencesWindowController::TabSelected);
}

PreferencesWindowController::~PreferencesWindowController() { delete m_window; }

void PreferencesWindowController::AddTab(const QString &label, QWidget *content)
{
    // "Folders" gets the object name "tab.folders".
    content->setObjectName(QStringLiteral("tab.") + label.toLower());
    TabView->addTab(content, label);
}

void PreferencesWindowController::AddPathListTab(const QString &label,
                                                 const FoldersAndAppsTab::PathListOptions &options)
{
    auto *tab = new FoldersAndAppsTab(options, m_seams);
    // An empty ReloadLabel leaves the tab without a reloader; the map key is ReloadLabel, not the
    // tab label.
    if (!options.ReloadLabel.isEmpty())
        TabReloaders[options.ReloadLabel] = [tab = QPointer<FoldersAndAppsTab>(tab)] { tab->Reload(); };
    AddTab(label, tab);
}

void PreferencesWindowController::TabSelected(int index)
{
    // Index -1 (no tab) gives an empty label, which still tells AppearanceTabChanged false but
    // runs no reloader.
    const QString label = index >= 0 ? TabView->tabText(index) : QString();
    if (AppearanceTabChanged)
        AppearanceTabChanged(label == QLatin1String("Appearance"));
    if (label.isEmpty())
        return;
    const auto reloader = TabReloaders.find(label);
    if (reloader != TabReloaders.end() && reloader->second) {
        // Calling a copy keeps the callable alive even if the reload replaces its own map entry.
        const auto reload = reloader->second;
        reload();
    }
}

void PreferencesWindowController::ShowAndFocus()
{
    // Only the first show centres, so a place the user moves the window to is kept on later shows.
    if (!WindowCentered) {
        CenterOnScreen(m_window);
        WindowCentered = true;
    }
    // Reopening with the same tab emits no currentChanged, so the selected tab is reloaded here.
    const int index = TabView->currentIndex();
    if (index >= 0) {
        const auto reloader = TabReloaders.find(TabView->tabText(index));
        if (reloader != TabReloaders.end() && reloader->second) {
            const auto reload = reloader->second;
            reload();
        }
    }
    OwnWindows::Present(m_window);
}

QList<QRect> PreferencesWindowController::PreviewKeepClear() const
{
    const QRect frame = m_window->frameGeometry();
    // The client area's offset inside the frame; adding it turns window coordinates into frame
    // coordinates, as the result requires.
    const QPoint frameOffset = m_window->geometry().topLeft() - frame.topLeft();
    const QTabBar *bar = TabView->tabBar();
    // The window manager's title bar with its buttons, and the row of tabs, across the whole window.
    QList<QRect> kept { QRect(0, 0, frame.width(),
                              bar->mapTo(m_window, QPoint(0, bar->height())).y() + frameOffset.y()) };
    if (const QWidget *tab = TabView->currentWidget()) {
        // Direct children only: a nested control lies inside its parent's rectangle already.
        for (const QWidget *control : tab->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // isHidden, unlike isVisible, does not turn true just because the window itself is
            // hidden, so the list holds before the window is shown.
            if (!control->isHidden())
                kept << QRect(control->mapTo(m_window, QPoint()) + frameOffset, DrawnSize(control));
        }
    }
    return kept;
}

void PreferencesWindowController::SelectTab(const QString &label)
{
    for (int i = 0; i < TabView->count(); ++i) {
        if (TabView->tabText(i) == label) {
            TabView->setCurrentIndex(i);
            return;
        }
    }
}

bool PreferencesWindowController::AppearanceTabSelected() const
{
    const int index = TabView->currentIndex();
    return index >= 0 && TabView->tabText(index) == QLatin1String("Appearance");
}

void PreferencesWindowController::SubscribeToPanelChanges()
{
    // Queued even from the GUI thread: a tab reloads its table, and the bump may come from inside that table's own
    // handler.
    connect(&PanelData::Shared(), &PanelData::Changed, this, &PreferencesWindowController::PanelDataChanged,
            Qt::QueuedConnection);
    // The lambda's context is this, so the connection ends with the controller.
    connect(&Settings::Shared(), &Settings::Changed, this, [this](Settings::Notices notices) {
        if (notices.testFlag(Settings::Notice::Triggers) && TriggersChanged)
            TriggersChanged();
    });
}

void PreferencesWindowController::PanelDataChanged()
{
    // Only these two tabs follow panel changes live; the others catch up through their reloaders.
    if (m_tabs->Snippets)
        m_tabs->Snippets->FollowPanelChanges();
    if (m_tabs->Files)
        m_tabs->Files->FollowPanelChanges();
}

QLineEdit *PreferencesWindowController::SnippetNameField() const
{
    return m_tabs->Snippets ? m_tabs->Snippets->NameField() : nullptr;
}

QPlainTextEdit *PreferencesWindowController::SnippetTextView() const
{
    return m_tabs->Snippets ? m_tabs->Snippets->TextView() : nullptr;
}

int PreferencesWindowController::EditedSnippetRow() const
{
    return m_tabs->Snippets ? m_tabs->Snippets->EditedRow() : -1;
}

QLineEdit *PreferencesWindowController::WebsiteNameField() const
{
    return m_tabs->Websites ? m_tabs->Websites->NameField() : nullptr;
}

QLineEdit *PreferencesWindowController::WebsiteUrlField() const
{
    return m_tabs->Websites ? m_tabs->Websites->UrlField() : nullptr;
}

int PreferencesWindowController::EditedWebsiteRow() const
{
    return m_tabs->Websites ? m_tabs->Websites->EditedRow() : -1;
}

void PreferencesWindowController::PrefillSnippetEditor(const QString &name, const QString &text)
{
    // Selecting first lets the tab's reloader run before Prefill, so the reload cannot wipe the
    // prefilled text.
    SelectTab(QStringLiteral("Snippets"));
    if (m_tabs->Snippets)
        m_tabs->Snippets->Prefill(name, text);
}

void PreferencesWindowController::PrefillWebsiteEditor(const QString &name, const QString &url)
{
    SelectTab(QStringLiteral("Websites"));
    if (m_tabs->Websites)
        m_tabs->Websites->Prefill(name, url);
}

void PreferencesWindowController::AttachPreview(PreviewPopup *popup, std::function<void(const QString &)> preview,
                                                std::function<void()> endPreview)
{
    // Each call adds one delegate and none is removed; all live as long as the controller.
    PreviewDelegates.push_back(std::make_unique<PreviewMenuDelegate>(popup, std::move(preview), std::move(endPreview)));
}

void PreferencesWindowController::ChangeFont(const QFont &font)
{
    if (m_tabs->Appearance)
        m_tabs->Appearance->ChangeFont(font);
}
