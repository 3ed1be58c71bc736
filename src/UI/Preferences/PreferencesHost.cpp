#include "UI/Preferences/PreferencesHost.h"

#include "Services/ThemeService.h"
#include "UI/Preferences/PreferencesWindowController.h"
#include "UI/Preferences/PrefsWindow.h"

#include <QPointer>

PreferencesHost::PreferencesHost(PreferencesSeams seams, QObject *parent)
    : QObject(parent)
    , m_seams(std::move(seams))
{
}

PreferencesHost::~PreferencesHost() = default;

void PreferencesHost::ShowPreview()
{
    if (ShowPanelPreviewNear)
        ShowPanelPreviewNear(m_preferences ? m_preferences->Window() : nullptr);
}

void PreferencesHost::ShowPreferences()
{
    if (!m_preferences) {
        m_preferences = std::make_unique<PreferencesWindowController>(m_seams);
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

void PreferencesHost::SubscribeToThemeChanges()
{
    if (m_subscribed)
        return;
    m_subscribed = true;
    // Handlers are never removed; the host lives for the whole run, but a test's host may not.
    ThemeService::AddChangedHandler([host = QPointer<PreferencesHost>(this)] {
        if (host)
            host->ShowPreview();
    });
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
