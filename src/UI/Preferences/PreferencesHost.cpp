#include "UI/Preferences/PreferencesHost.h"

#include "Services/ThemeService.h"
#include "UI/Panel/PopupPanel.h"
#include "UI/Preferences/PreferencesWindowController.h"
#include "UI/Preferences/PrefsWindow.h"
#include "UI/Preferences/PreviewArrangement.h"

#include <QEvent>
#include <QMoveEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {
// How long the preview waits for the window manager to move the window aside before it shows all the same.
constexpr int WindowMoveDeadlineMs = 500;
// A preview lower than this shows too few rows to judge the panel by: it rather lies over a control.
constexpr int LeastPreviewHeight = 120;
}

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
        const QRect available = screen->availableGeometry();
        const QSize size = m_panel->PreparePreview(QRectF(available));
        m_arrangedFrame = window->frameGeometry().size();
        const QList<QRect> keepClear = m_preferences->PreviewKeepClear();
        // The panel's sections scroll in any height; it keeps its own least width.
        const QSize least(m_panel->minimumWidth(), std::min(size.height(), LeastPreviewHeight));
        PreviewArrangement arranged
            = PreviewArrangement::For(window->frameGeometry(), size, least, available, keepClear);
        if (arranged.Panel.size() != size) {
            // Its room is smaller than the panel: laid out for the room, the panel may come out smaller still, and
            // then goes where that size fits best.
            const QSize limited = m_panel->LimitPreview(arranged.Panel.size());
            if (limited != arranged.Panel.size())
                arranged = PreviewArrangement::For(window->frameGeometry(), limited, least, available, keepClear);
        }
        m_arranged = ArrangedPanel { arranged.Panel.topLeft(), arranged.Overlaps };
        if (arranged.WindowTopLeft != window->frameGeometry().topLeft()) {
            // Without a compositing manager the panel's background is a picture of the screen taken as it shows:
            // taken now, it would keep the window where it still stands until the window manager moves it. A
            // panel already shown would keep it too, beneath it: it shows afresh once the window has moved.
            if (m_panel->isVisible())
                m_panel->HideNow();
            m_windowMoving = true;
            m_movingTo = arranged.WindowTopLeft;
            window->windowHandle()->installEventFilter(this);
            window->move(arranged.WindowTopLeft);
            const int request = ++m_moveRequests;
            QTimer::singleShot(WindowMoveDeadlineMs, this, [this, request] {
                if (request == m_moveRequests && m_windowMoving)
                    WindowMovedAside();
            });
            return;
        }
        ShowArrangedPreview();
        return;
    }
    if (ShowPanelPreviewNear)
        ShowPanelPreviewNear(window);
}

void PreferencesHost::ShowArrangedPreview()
{
    QWidget *window = m_preferences ? m_preferences->Window() : nullptr;
    if (m_windowMoving || !m_arranged || !m_panel || !window || !window->isVisible())
        return;
    const ArrangedPanel arranged = *m_arranged;
    m_arranged.reset();
    m_panel->ShowPreviewAt(arranged.TopLeft, arranged.Overlaps);
}

void PreferencesHost::WindowMovedAside()
{
    m_windowMoving = false;
    ++m_moveRequests;
    ShowArrangedPreview();
}

void PreferencesHost::CancelArrangedPreview()
{
    m_arranged.reset();
    m_windowMoving = false;
    ++m_moveRequests;
}

void PreferencesHost::ShowPreferences()
{
    if (!m_preferences) {
        m_preferences = std::make_unique<PreferencesWindowController>(m_seams);
        m_preferences->Window()->installEventFilter(this);
        connect(m_preferences->Window(), &PrefsWindow::WillClose, this, [this] {
            CancelArrangedPreview();
            if (HidePanelAnimated)
                HidePanelAnimated();
        });
        m_preferences->AppearanceTabChanged = [this](bool appearance) {
            if (appearance) {
                ShowPreview();
                return;
            }
            CancelArrangedPreview();
            if (HidePanelAnimated)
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
    // The window's own move request changes its geometry at once; the window manager's answer comes from the
    // window system once the frame stands where it was asked to go. An answer to an earlier request (the window
    // being framed, or moved for an earlier arrangement) may come first, the window still elsewhere; a window
    // manager that puts it elsewhere is waited for until the deadline.
    QWidget *window = m_preferences ? m_preferences->Window() : nullptr;
    if (m_windowMoving && window && watched == window->windowHandle() && event->type() == QEvent::Move
        && event->spontaneous()
        && static_cast<QMoveEvent *>(event)->pos()
            == m_movingTo + (window->geometry().topLeft() - window->frameGeometry().topLeft()))
        WindowMovedAside();
    // The window manager frames the window after it shows: a preview arranged before that counted without the
    // title bar and borders, so it is arranged again once they are known (also while it waits to show). A move by
    // the user changes nothing.
    const bool framedMaybe = event->type() == QEvent::Move || event->type() == QEvent::WindowActivate;
    if (framedMaybe && m_preferences && watched == m_preferences->Window() && m_panel
        && (m_panel->isVisible() || m_arranged) && m_preferences->AppearanceTabSelected()
        && m_preferences->Window()->frameGeometry().size() != m_arrangedFrame)
        ShowPreview();
    return QObject::eventFilter(watched, event);
}

void PreferencesHost::SubscribeToThemeChanges()
{
    connect(&ThemeService::Shared(), &ThemeService::Changed, this, &PreferencesHost::ShowPreview, Qt::UniqueConnection);
}

void PreferencesHost::OpenPreferences(const QString &tab)
{
    CancelArrangedPreview();
    if (HidePanelNow)
        HidePanelNow();
    ShowPreferences();
    m_preferences->SelectTab(tab);
}

void PreferencesHost::SaveAsSnippet(const QString &name, const QString &text)
{
    CancelArrangedPreview();
    if (HidePanelNow)
        HidePanelNow();
    ShowPreferences();
    m_preferences->PrefillSnippetEditor(name, text);
}

void PreferencesHost::EditWebsite(const QString &name, const QString &url)
{
    CancelArrangedPreview();
    if (HidePanelNow)
        HidePanelNow();
    ShowPreferences();
    m_preferences->PrefillWebsiteEditor(name, url);
}
