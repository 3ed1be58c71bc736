#pragma once

#include "UI/Panel/KeyInput.h"
#include "UI/Panel/PanelPlacement.h"
#include "UI/Panel/PanelScheduler.h"
#include "platform/PanelWindowSystem.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class DialogsInFront;
class EntranceScaleEffect;
class PopupPanelView;
class PopupSurface;
class QPropertyAnimation;

// The window of the popup panel: frameless, rounded, above every window, shown at the pointer or centred. It
// takes the keyboard without raising an application and hands it back on hiding, so a paste lands in the
// application that stayed in front. It hides when it loses the keyboard, resizes by its edges and routes keys
// to its content view. GUI thread only.
class PopupPanel : public QWidget
{
    Q_OBJECT

public:
    explicit PopupPanel(std::shared_ptr<PanelScheduler> scheduler = PanelScheduler::Real(),
                        std::unique_ptr<PanelWindowSystem> windowSystem = nullptr, QWidget *parent = nullptr);
    ~PopupPanel() override;

    PopupPanelView *View = nullptr;
    // Opens the actions palette; unset means there is none.
    std::function<void()> PaletteRequested;
    int ShowGeneration = 0;
    bool SuppressHide = false;
    bool Resizing = false;
    bool ApplyingResize = false;
    PanelPlacement::Edges ResizeEdges;
    QRectF ResizeStartFrame;
    QPointF ResizeStartMouse;
    // How many synthetic pointer moves were sent; read by tests.
    int NudgeCount = 0;

    void Show(bool centered);
    // Does ahead, while nothing waits, what the first show would otherwise do on its way: the layout it starts
    // from, the window's polish and backing store, the screen copy's memory, the drawings every paint reuses, the
    // press watch's connection. Shows nothing; stops once the panel has shown.
    void PrepareFirstShow();
    // Shows without taking the keyboard beside `window` (a live preview), or at the pointer when null.
    void ShowPreviewNear(QWidget *window);
    // A live preview placed by its caller: lays the panel out for the settings as they are now and returns its
    // size (its height capped by `available`); then ShowPreviewAt shows it there, without taking the keyboard. A
    // preview lying over another window passes the clicks through to it: it is a picture, not a control.
    QSize PreparePreview(const std::optional<QRectF> &available);
    // Lays the prepared preview out at most this large (its content scrolls where it does not fit) until the
    // next showing, and returns its size.
    QSize LimitPreview(QSize atMost);
    void ShowPreviewAt(QPoint origin, bool passClicksThrough);
    void HideNow();
    void HideAnimated();
    void KeepOpen();
    void PinFront();
    // A question asked from the panel: the panel stays on screen, pinned, while it runs, and takes the keyboard
    // back once it is answered.
    void HoldForPrompt();
    void EndPromptHold();
    void ReresolveHitTest();
    // p in logical screen coordinates.
    bool ShouldRedirectClickAt(QPointF p) const;
    void OnContentSizeChanged();

    // Ends the keyboard grab the panel holds when something took the focus straight back; run before a menu or
    // dialog of ours opens, so the grab does not hold its keys.
    void ReleaseKeyboardGrab();
    bool HoldsKeyboardGrab() const { return m_keyboardGrabbed; }
    // Whether the keyboard the panel last took may still be taken back by a window manager: until then a loss of
    // the focus ends in a grab, not a hide. Read by tests, which type only once the panel's hold has settled.
    bool FocusSettling() const { return m_focusSettling; }
    // The window the visible panel took the keyboard from, where a paste must land; 0 when the panel is hidden
    // or was shown without taking the keyboard.
    quint64 FocusHandBackTarget() const;

    bool KeyDown(const KeyInput &key);
    bool PerformKeyEquivalent(const KeyInput &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void ResignKeyWindow();
    void PassClicksThrough(bool through);
    void OnPressAnywhere(QPoint position);
    void StopAnimations();
    // Shows the window, its first paint holding everything shown with it.
    void MapWindow();
    // Gives the hidden window the layout, size, mask and backing store its next show starts from.
    void PrepareNextShow();
    // Gives the hidden window's backing store this size, its memory touched once by this process and by the X
    // server, so that a show at that size finds it ready.
    void PrepareBackingStore(QSize size);
    void TakeKeyboard();
    void GiveKeyboardBack();
    void OrderOut();
    bool HoldKeyboardIfTakenBack();
    bool GrabKeyboard();
    void WatchOurPopups(bool watch);
    // At the pointer's place when the caller has just read it (each reading is a round trip to the display).
    void NudgeCursorTracking(std::optional<QPointF> pointer = std::nullopt);
    void FollowPointerSoon();
    void AnimateEntrance();
    void StepEntranceScale();
    void StopEntranceScale();
    bool StartResizeIfOnEdge(QPointF local, QPointF global);
    void DragResize(QPointF global);
    void EndResize();
    void SetFrame(const QRect &frame);
    QSize WindowSize() const;
    // Bounds the window's size by what fits on the screen with that available area (the fixed maximum without).
    void FitToScreen(std::optional<QRectF> available);
    static std::optional<QRectF> AvailableAt(QPointF point);

    std::shared_ptr<PanelScheduler> m_scheduler;
    std::unique_ptr<PanelWindowSystem> m_windowSystem;
    PopupSurface *m_surface = nullptr;
    QPropertyAnimation *m_fade = nullptr;
    QPropertyAnimation *m_entrance = nullptr;
    // Installed on the view only while the entrance runs, so the view otherwise paints without indirection.
    QPointer<EntranceScaleEffect> m_scaleEffect;
    std::shared_ptr<PanelScheduler::Handle> m_scaleStep;
    qint64 m_scaleStartMs = 0;
    int m_fadeGeneration = -1;
    // Set once the panel took the keyboard (a preview never does), cleared on hiding.
    bool m_tookFocus = false;
    // Right after the panel takes the keyboard, a loss of it is something taking it straight back rather than the
    // user moving on; counts takes so that only the latest one's window closes it.
    bool m_focusSettling = false;
    int m_takeCount = 0;
    bool m_hiding = false;
    bool m_promptHeld = false;
    bool m_keyboardGrabbed = false;
    // The grab was taken before anything took the focus, to be let go once the focus has settled on the panel.
    bool m_grabUntilSettled = false;
    // Present once this show needed the grab: menus and dialogs of ours are then watched.
    QObject *m_popupWatch = nullptr;
    // Present while the panel is shown.
    std::unique_ptr<DialogsInFront> m_dialogsInFront;
    // The available area the window's size was last bounded by; none before the first show.
    std::optional<QRectF> m_screenArea;
    // The preview's room, where the panel previews beside another window that leaves it less than the screen.
    std::optional<QSize> m_previewLimit;
};
