#include "UI/Preferences/PreferencesWindowController.h"

#include "Services/PanelData.h"
#include "Services/SnippetStore.h"
#include "Services/PanelFont.h"
#include "Services/Settings.h"
#include "UI/Preferences/BackupTab.h"
#include "UI/Preferences/ClipboardTab.h"
#include "UI/Preferences/FilesTab.h"
#include "UI/Preferences/FoldersAndAppsTab.h"
#include "UI/Preferences/GeneralTab.h"
#include "UI/Preferences/SectionsTab.h"
#include "UI/Preferences/SnippetsTab.h"
#include "UI/Preferences/WebsitesTab.h"
#include "UI/Preferences/TimerTab.h"
#include "UI/Widgets/FlippedView.h"
#include "UI/Preferences/PreferencesOptions.h"
#include "UI/Preferences/PrefsWindow.h"
#include "UI/Preferences/PreviewMenuDelegate.h"
#include "UI/Widgets/PreviewPopup.h"
#include "UI/Widgets/WindowCentering.h"
#include "UI/Widgets/WindowFonts.h"
#include "UI/Widgets/OwnWindows.h"
#include "platform/Fonts.h"
#include "platform/MainThread.h"
#include "platform/Workspace.h"

#include <QCursor>
#include <QDir>
#include <QFontDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

#include <cmath>

const QStringList &PreferencesWindowController::TabLabels()
{
    static const QStringList labels {
        QStringLiteral("General"),  QStringLiteral("Appearance"), QStringLiteral("Sections"),
        QStringLiteral("Clipboard"), QStringLiteral("Snippets"),  QStringLiteral("Websites"),
        QStringLiteral("Folders"),  QStringLiteral("Apps"),       QStringLiteral("Files"),
        QStringLiteral("Timer"),    QStringLiteral("Backup"),
    };
    return labels;
}

PreferencesWindowController::PreferencesWindowController(PreferencesSeams seams, QObject *parent)
    : QObject(parent)
    , m_seams(std::move(seams))
{
    m_window = new PrefsWindow();
    m_window->setObjectName(QStringLiteral("preferences"));
    m_window->setFont(WindowFonts::System());

    TabView = new QTabWidget(m_window);
    TabView->setObjectName(QStringLiteral("preferences.tabs"));
    TabView->setGeometry(10, 10, 920, 560);
    TabView->setFont(WindowFonts::System());
    TabView->tabBar()->setFocusPolicy(Qt::NoFocus);
    TabView->setUsesScrollButtons(false);

    AddTab(QStringLiteral("General"), new GeneralTab(m_seams));
    AddTab(QStringLiteral("Appearance"), BuildAppearanceTab());
    AddTab(QStringLiteral("Sections"), new SectionsTab());
    AddTab(QStringLiteral("Clipboard"), new ClipboardTab());
    m_snippetsTab = new SnippetsTab();
    TabReloaders[QStringLiteral("Snippets")] = [tab = m_snippetsTab] { tab->ReloadSnippets(); };
    AddTab(QStringLiteral("Snippets"), m_snippetsTab);
    m_websitesTab = new WebsitesTab(m_seams);
    TabReloaders[QStringLiteral("Websites")] = [tab = m_websitesTab] { tab->ReloadWebsites(); };
    AddTab(QStringLiteral("Websites"), m_websitesTab);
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
    m_filesTab = new FilesTab();
    TabReloaders[QStringLiteral("Files")] = [tab = m_filesTab] { tab->ReloadFiles(); };
    AddTab(QStringLiteral("Files"), m_filesTab);
    AddTab(QStringLiteral("Timer"), new TimerTab());
    AddTab(QStringLiteral("Backup"), new BackupTab(m_seams));
    SubscribeToPanelChanges();

    // Connected only now: adding the first tab selects it and would report a selection.
    connect(TabView, &QTabWidget::currentChanged, this, &PreferencesWindowController::TabSelected);
}

PreferencesWindowController::~PreferencesWindowController()
{
    delete m_fontDialog;
    delete m_window;
}

void PreferencesWindowController::AddTab(const QString &label, QWidget *content)
{
    content->setObjectName(QStringLiteral("tab.") + label.toLower());
    TabView->addTab(content, label);
}

void PreferencesWindowController::AddPathListTab(const QString &label, const FoldersAndAppsTab::PathListOptions &options)
{
    auto *tab = new FoldersAndAppsTab(options, m_seams);
    if (!options.ReloadLabel.isEmpty())
        TabReloaders[options.ReloadLabel] = [tab = QPointer<FoldersAndAppsTab>(tab)] { tab->Reload(); };
    AddTab(label, tab);
}

void PreferencesWindowController::TabSelected(int index)
{
    const QString label = index >= 0 ? TabView->tabText(index) : QString();
    if (AppearanceTabChanged)
        AppearanceTabChanged(label == QLatin1String("Appearance"));
    if (label.isEmpty())
        return;
    const auto reloader = TabReloaders.find(label);
    if (reloader != TabReloaders.end() && reloader->second) {
        const auto reload = reloader->second;
        reload();
    }
}

void PreferencesWindowController::ShowAndFocus()
{
    if (!WindowCentered) {
        CenterOnScreen(m_window);
        WindowCentered = true;
    }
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
    const QPoint frameOffset = m_window->geometry().topLeft() - m_window->frameGeometry().topLeft();
    QList<QRect> kept;
    const QTabBar *bar = TabView->tabBar();
    kept << QRect(bar->mapTo(m_window, QPoint()) + frameOffset, bar->size());
    if (const QWidget *tab = TabView->currentWidget()) {
        const QRect controls = tab->childrenRect();
        if (!controls.isEmpty())
            kept << controls.translated(tab->mapTo(m_window, QPoint()) + frameOffset);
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
    // Handlers are never removed and the bump may come from any thread: the handler only posts, and the post
    // finds the controller through a guard read on the GUI thread alone.
    struct Guard
    {
        QPointer<PreferencesWindowController> Controller;
    };
    auto guard = std::make_shared<Guard>();
    guard->Controller = this;
    PanelData::AddChangedHandler([guard] {
        MainThread::Post([guard] {
            if (guard->Controller)
                guard->Controller->PanelDataChanged();
        });
    });
    // The trigger settings are written by this window's controls alone, on the GUI thread.
    Settings::AddChangedHandler([guard](Settings::Notices notices) {
        if (notices.testFlag(Settings::Notice::Triggers) && guard->Controller && guard->Controller->TriggersChanged)
            guard->Controller->TriggersChanged();
    });
}

void PreferencesWindowController::PanelDataChanged()
{
    if (m_snippetsTab)
        m_snippetsTab->FollowPanelChanges();
    if (m_filesTab)
        m_filesTab->FollowPanelChanges();
}

QLineEdit *PreferencesWindowController::SnippetNameField() const
{
    return m_snippetsTab ? m_snippetsTab->NameField() : nullptr;
}

QPlainTextEdit *PreferencesWindowController::SnippetTextView() const
{
    return m_snippetsTab ? m_snippetsTab->TextView() : nullptr;
}

int PreferencesWindowController::EditedSnippetRow() const { return m_snippetsTab ? m_snippetsTab->EditedRow() : -1; }

QLineEdit *PreferencesWindowController::WebsiteNameField() const
{
    return m_websitesTab ? m_websitesTab->NameField() : nullptr;
}

QLineEdit *PreferencesWindowController::WebsiteUrlField() const
{
    return m_websitesTab ? m_websitesTab->UrlField() : nullptr;
}

int PreferencesWindowController::EditedWebsiteRow() const { return m_websitesTab ? m_websitesTab->EditedRow() : -1; }

void PreferencesWindowController::PrefillSnippetEditor(const QString &name, const QString &text)
{
    SelectTab(QStringLiteral("Snippets"));
    if (m_snippetsTab)
        m_snippetsTab->Prefill(name, text);
}

void PreferencesWindowController::PrefillWebsiteEditor(const QString &name, const QString &url)
{
    SelectTab(QStringLiteral("Websites"));
    if (m_websitesTab)
        m_websitesTab->Prefill(name, url);
}

void PreferencesWindowController::AttachPreview(PreviewPopup *popup, std::function<void(const QString &)> preview,
                                                std::function<void()> endPreview)
{
    PreviewDelegates.push_back(std::make_unique<PreviewMenuDelegate>(popup, std::move(preview), std::move(endPreview)));
}

void PreferencesWindowController::SyncFontPopup()
{
    if (!FontPopup)
        return;
    if (CustomFontItemShown == 1) {
        FontPopup->removeItem(0);
        CustomFontItemShown = 0;
    }
    const QString name = Settings::PanelFontName();
    const float size = Settings::PanelFontSize();
    const auto &options = PreferencesOptions::FontOptions();
    for (int i = 0; i < options.size(); ++i) {
        if (options[i].FontName == name && std::abs(options[i].Size - size) < 0.1f) {
            FontPopup->setCurrentIndex(i);
            return;
        }
    }
    FontPopup->insertItem(0, QStringLiteral("Custom: ") + PanelFont::Description());
    CustomFontItemShown = 1;
    FontPopup->setCurrentIndex(0);
}

void PreferencesWindowController::OpenFontPanel()
{
    if (!m_fontDialog) {
        m_fontDialog = new QFontDialog(m_window);
        m_fontDialog->setObjectName(QStringLiteral("preferences.fontDialog"));
        // The platform's dialog reports no live changes.
        m_fontDialog->setOption(QFontDialog::DontUseNativeDialog);
        m_fontDialog->setModal(false);
        connect(m_fontDialog, &QFontDialog::currentFontChanged, this, [this](const QFont &font) {
            m_fontChangedSinceOpening = true;
            ChangeFont(font);
        });
        // Cancel puts back the font stored when the dialog opened, as the colour dialog's does; OK keeps it.
        connect(m_fontDialog, &QDialog::rejected, this, [this] {
            if (!std::exchange(m_fontChangedSinceOpening, false))
                return;
            const Settings::ChangeGroup group;
            Settings::SetPanelFontName(m_fontAtOpening.first);
            Settings::SetPanelFontSize(m_fontAtOpening.second);
            SyncFontPopup();
        });
        connect(m_fontDialog, &QDialog::accepted, this, [this] { m_fontChangedSinceOpening = false; });
    }
    m_fontAtOpening = { Settings::PanelFontName(), Settings::PanelFontSize() };
    m_fontChangedSinceOpening = false;
    // The dialog shows point sizes; seeding with the pixel size as points makes the number shown the number
    // stored.
    QFont font = PanelFont::Of(PanelFont::BaseSize());
    font.setPointSizeF(PanelFont::BaseSize());
    {
        const QSignalBlocker blocker(m_fontDialog);
        m_fontDialog->setCurrentFont(font);
    }
    if (m_seams.ShowDialog) {
        m_seams.ShowDialog(m_fontDialog);
    } else {
        m_fontDialog->show();
        m_fontDialog->raise();
        m_fontDialog->activateWindow();
    }
}

void PreferencesWindowController::ChangeFont(const QFont &font)
{
    QString name = Fonts::PostScriptName(font);
    if (name.isEmpty())
        name = font.family();
    const float size = static_cast<float>(font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize());
    if (name.isEmpty() || size <= 0)
        return;
    const Settings::ChangeGroup group;
    Settings::SetPanelFontName(name);
    Settings::SetPanelFontSize(size);
    SyncFontPopup();
}
