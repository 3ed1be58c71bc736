#pragma once

#include "UI/Preferences/PreferencesSeams.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class PopupPanel;
class PreferencesWindowController;
class QWidget;

// The application delegate's share of the preferences window: it makes the window on first use and keeps it,
// shows the panel beside it as a live preview while the Appearance tab is selected and on every theme change,
// and answers the panel's requests to open a tab or a prefilled editor. The panel is reached only through the
// callbacks below; an unset callback means there is no panel. GUI thread only.
class PreferencesHost : public QObject
{
    Q_OBJECT
public:
    explicit PreferencesHost(PreferencesSeams seams = PreferencesSeams::Real(), QObject *parent = nullptr);
    ~PreferencesHost() override;

    // The panel the preview shows: sets the callbacks below to it, and from then on the preview is arranged with
    // the window (PreviewArrangement) so that it never hides what the user works with in the window.
    void UsePanel(PopupPanel *panel);

    // Shows the panel as a live preview beside `window` (at the pointer when null); must not take the focus.
    std::function<void(QWidget *window)> ShowPanelPreviewNear;
    std::function<void()> HidePanelAnimated;
    std::function<void()> HidePanelNow;
    // Restarts the trigger service after a trigger setting changed.
    std::function<void()> RestartTriggers;

    // Made on first use, then kept for the rest of the run.
    PreferencesWindowController *Preferences() const { return m_preferences.get(); }

    void ShowPreferences();
    // Subscribes to theme changes (once): each shows the panel beside the window.
    void SubscribeToThemeChanges();

    // The panel's section hooks.
    void OpenPreferences(const QString &tab);
    void SaveAsSnippet(const QString &name, const QString &text);
    void EditWebsite(const QString &name, const QString &url);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowPreview();
    // Shows the preview where it was last arranged, unless the window is still on its way aside.
    void ShowArrangedPreview();
    void WindowMovedAside();
    // Drops a preview still waiting for the window, before the panel hides.
    void CancelArrangedPreview();

    PreferencesSeams m_seams;
    std::unique_ptr<PreferencesWindowController> m_preferences;
    QPointer<PopupPanel> m_panel;
    // The window frame's size the preview was last arranged with.
    QSize m_arrangedFrame;
    // Where the last arrangement put the panel, until it is shown there.
    struct ArrangedPanel
    {
        QPoint TopLeft;
        bool Overlaps = false;
    };
    std::optional<ArrangedPanel> m_arranged;
    // The window was asked to move aside and the window manager has not answered yet.
    bool m_windowMoving = false;
    // Where the window's frame was asked to move.
    QPoint m_movingTo;
    int m_moveRequests = 0;
};
