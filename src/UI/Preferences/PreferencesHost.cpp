#include "UI/Preferences/PreferencesHost.h"

#include "Services/ThemeService.h"
#include "UI/Preferences/PreferencesWindowController.h"
#include "UI/Panel/PopupPanel.h"
#include "UI/Preferences/PreviewArrangement.h"
#include "UI/Preferences/PrefsWindow.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>

PreferencesHost::PreferencesHost(PreferencesSeams seams, QObject *parent)
    : QObject(parent)
    , m_seams(std::move(seams))
{
}

PreferencesHost::~PreferencesHost() = default;

void PreferencesHost::UsePanel(PopupPanel *panel)
{
    m_panel = panel;
    const QPointer<PopupPanel> kept = panel;
    ShowPanelPreviewNear = [kept](QWidget *window) {
        if (kept)
            kept->ShowPreviewNear(window);
    };
    HidePanelAnimated = [kept] {
        if (kept)
            kept->HideAnimated();
    };
    HidePanelNow = [kept] {
        if (kept)
            kept->HideNow();
    };
}

void PreferencesHost::ShowPreview()
{
    QWidget *window = m_preferences ? m_preferences->Window() : nullptr;
    QScreen *screen = window ? window->screen() : nullptr;
    if (m_panel && window && window->isVisible() && screen) {
        const QSize size = m_panel->PreparePreview(QRectF(screen->availableGeometry()));
        m_arrangedFrame = window->frameGeometry().size();
        const PreviewArrangement arranged = PreviewArrangement::For(
            window->frameGeometry(), size, screen->availableGeometry(), m_preferences->PreviewKeepClear());
        if (arranged.WindowTopLeft != window->frameGeometry().topLeft())
            window->move(arranged.WindowTopLeft);
        m_panel->ShowPreviewAt(arranged.PanelTopLeft, arranged.Overlaps);
        return;
    }
    if (ShowPanelPreviewNear)
        ShowPanelPreviewNear(window);
}

void PreferencesHost::ShowPreferences()
{
    if (!m_preferences) {
        m_preferences = std::make_unique<PreferencesWindowController>(m_seams);
        m_preferences->Window()->installEventFilter(this);
        connect(m_preferences->Window(), &PrefsWindow::WillClose, this, [this] {
            if (HidePanelAnimated)
                HidePanelAnimated();
        });
        m_preferences->AppearanceTabChanged = [this](bool appearance) {
            if (appearance)
                ShowPreview();
            else if (HidePanelAnimated)
                HidePanelAnimated();
        };
    }
    m_preferences->TriggersChanged = [this] {
        if (RestartTriggers)
            RestartTriggers();
    };
    m_preferences->ShowAndFocus();
    if (m_preferences->AppearanceTabSelected())
        ShowPreview();
}

bool PreferencesHost::eventFilter(QObject *watched, QEvent *event)
{
    // The window manager frames the window after it shows: a preview arranged before that counted without the
    // title bar and borders, so it is arranged again once they are known. A move by the user changes nothing.
    const bool framedMaybe = event->type() == QEvent::Move || event->type() == QEvent::WindowActivate;
    if (framedMaybe && m_preferences && watched == m_preferences->Window() && m_panel
        && m_panel->isVisible() && m_preferences->AppearanceTabSelected()
        && m_preferences->Window()->frameGeometry().size() != m_arrangedFrame)
        ShowPreview();
    return QObject::eventFilter(watched, event);
}

void PreferencesHost::SubscribeToThemeChanges()
{
    connect(&ThemeService::Shared(), &ThemeService::Changed, this, &PreferencesHost::ShowPreview,
            Qt::UniqueConnection);
}

void PreferencesHost::OpenPreferences(const QString &tab)
{
    if (HidePanelNow)
        HidePanelNow();
    ShowPreferences();
    m_preferences->SelectTab(tab);
}

void PreferencesHost::SaveAsSnippet(const QString &name, const QString &text)
{
    if (HidePanelNow)
        HidePanelNow();
    ShowPreferences();
    m_preferences->PrefillSnippetEditor(name, text);
}

void PreferencesHost::EditWebsite(const QString &name, const QString &url)
{
    if (HidePanelNow)
        HidePanelNow();
    ShowPreferences();
    m_preferences->PrefillWebsiteEditor(name, url);
}
