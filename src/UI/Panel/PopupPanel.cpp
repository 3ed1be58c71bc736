#include "UI/Panel/PopupPanel.h"

#include "Services/Settings.h"
#include "UI/Panel/DialogsInFront.h"
#include "UI/Panel/EntranceScaleEffect.h"
#include "UI/Panel/EntranceSpring.h"
#include "UI/Panel/ImagePreviewPanel.h"
#include "UI/Panel/PanelLayout.h"
#include "UI/Panel/PopupPanelView.h"
#include "UI/Panel/PopupSurface.h"
#include "UI/Widgets/ViewHelpers.h"
#include "platform/PanelWindowSystem.h"

#include <QApplication>
#include <QBackingStore>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
constexpr int FadeOutMs = 120;
constexpr int EntranceFadeMs = 160;
// One frame of a 60 Hz display between steps of the entrance scale.
constexpr int EntranceStepMs = 16;
// A second nudge after the first frame, for a pointer that was still over the trigger's window.
constexpr int SecondNudgeMs = 60;
// Long enough for the paste's synthetic keystroke (0.12 s after the click) to reach the front application.
constexpr int PinFrontMs = 200;
constexpr int ReresolveStepsMs[] = { 30, 60, 100, 160, 250, 400 };
// How long after taking the keyboard a loss of it counts as taken straight back. Qt reports a deactivation about
// 0.1 s after the X focus left; a window manager answers the panel's focus at once.
constexpr int FocusSettleMs = 400;
constexpr qreal CornerRadius = 12;

// Tells of every menu and dialog of this program shown or hidden, before it maps.
class OwnPopupWatch final : public QObject
{
public:
    OwnPopupWatch(QObject *parent, std::function<void(QWidget *, bool shown)> changed)
        : QObject(parent)
        , m_changed(std::move(changed))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->isWindow()
            && (widget->windowType() == Qt::Popup
                || DialogsInFront::IsDialog(widget->windowType(), widget->windowModality())))
            m_changed(widget, event->type() == QEvent::Show);
        return false;
    }

private:
    std::function<void(QWidget *, bool)> m_changed;
};
} // namespace

PopupPanel::PopupPanel(std::shared_ptr<PanelScheduler> scheduler, std::unique_ptr<PanelWindowSystem> windowSystem,
                       QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint)
    , m_scheduler(std::move(scheduler))
    , m_windowSystem(windowSystem ? std::move(windowSystem) : PanelWindowSystem::Create())
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11NetWmWindowTypePopupMenu);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setFocusPolicy(Qt::NoFocus);
    m_surface = new PopupSurface(this, CornerRadius);
    resize(280, 10);
    setMaximumSize(int(PanelLayout::MaxWidth), int(PanelLayout::MaxHeight));

    m_fade = new QPropertyAnimation(this, "windowOpacity", this);
    m_fade->setDuration(FadeOutMs);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        if (ShowGeneration != m_fadeGeneration || !isVisible())
            return;
        // A picture row hovered during the fade may have shown its preview again.
        ImagePreviewPanel::Hide();
        StopEntranceScale();
        OrderOut();
    });
    m_entrance = new QPropertyAnimation(this, "windowOpacity", this);
    m_entrance->setDuration(EntranceFadeMs);
    m_entrance->setStartValue(0.0);
    m_entrance->setEndValue(1.0);

    View = new PopupPanelView(m_scheduler, this);
    View->HideRequested = [this] { HideNow(); };
    View->ContentSizeChanged = [this] { OnContentSizeChanged(); };
    View->KeepOpenRequested = [this] { KeepOpen(); };
    View->PinFrontRequested = [this] { PinFront(); };
    View->PromptStarted = [this] { HoldForPrompt(); };
    View->PromptEnded = [this] { EndPromptHold(); };
    resize(WindowSize());
    OnContentSizeChanged();

    create();
    windowHandle()->installEventFilter(this);
}

PopupPanel::~PopupPanel() = default;

QSize PopupPanel::WindowSize() const { return View->size().boundedTo(maximumSize()); }

void PopupPanel::FitToScreen(std::optional<QRectF> available)
{
    m_screenArea = available;
    QSize maximum = PanelPlacement::MaximumFrameSize(QSizeF(PanelLayout::MaxWidth, PanelLayout::MaxHeight), available);
    if (m_previewLimit)
        maximum = maximum.boundedTo(*m_previewLimit);
    // The minimum first, so the two never cross on the way.
    setMinimumSize(QSize(int(std::ceil(View->MinWidth)), int(std::ceil(View->MinHeight))).boundedTo(maximum));
    setMaximumSize(maximum);
    // What does not fit scrolls inside the view rather than running off the window.
    View->SetSizeLimit(maximum.width(), maximum.height());
}

std::optional<QRectF> PopupPanel::AvailableAt(QPointF point)
{
    QScreen *screen = QGuiApplication::screenAt(point.toPoint());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return QRectF(screen->availableGeometry());
}

void PopupPanel::SetFrame(const QRect &frame) { m_surface->SetGeometry(frame); }

void PopupPanel::StopAnimations()
{
    m_fade->stop();
    m_entrance->stop();
    StopEntranceScale();
    // A stopped animation keeps its last value.
    setWindowOpacity(1.0);
}

void PopupPanel::MapWindow()
{
    show();
    // Qt posts a repaint for every widget it shows. Shown from the event loop (a trigger, the hot key), the
    // window's first expose is handled before them and paints everything; they then paint and send the whole
    // panel again, while a compositor is composing its first frame. Taken before the window is mapped, they join
    // the first paint.
    // One pass over the posted events for every receiver: a pass per child would walk the queue once each.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

void PopupPanel::PrepareNextShow()
{
    if (isVisible())
        return;
    // A show lays the panel out afresh (every section as the settings open it), and a window whose size changed
    // since it last showed would pay at that show for a new mask, a configure round trip and a new backing store:
    // Escape folds the open sections before it hides the panel, a click on a header opens another. Done now,
    // nothing waits for it. Without a keyboard focus, as every show starts: the relayout announces none.
    View->ApplyFocus(-1);
    View->PrepareLayout();
    resize(WindowSize());
    // A hidden widget keeps its new size to itself until it shows; the native window takes it now.
    if (QWindow *native = windowHandle(); native && native->geometry() != geometry())
        native->setGeometry(geometry());
    m_surface->UpdateMask();
    PrepareBackingStore(size());
}

void PopupPanel::PrepareBackingStore(QSize size)
{
    QBackingStore *store = backingStore();
    if (!store || isVisible() || size.isEmpty() || store->size() == size)
        return;
    // Qt sizes the backing store to the window at each paint; a size larger than its memory (or far smaller) gets
    // new shared memory from the X server, each page of which faults in, in this process when the first paint
    // writes it and in the server when the first flush reads it.
    store->resize(size);
    const QRect all(QPoint(0, 0), size);
    store->beginPaint(all);
    if (QPaintDevice *device = store->paintDevice()) {
        QPainter painter(device);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(all, Qt::transparent);
    }
    store->endPaint();
    // A scroll by nothing: Qt's X11 backing store first hands what was painted to a pixmap of the server's, so the
    // server reads the memory now. The paint after it waits for the server to be done with it, here rather than
    // at the show's first paint.
    store->scroll(all, 0, 0);
    store->beginPaint(all);
    store->endPaint();
}

void PopupPanel::TakeKeyboard()
{
    MapWindow();
    raise();
    activateWindow();
    m_windowSystem->TakeFocus(winId());
    View->setFocus(Qt::OtherFocusReason);
    m_tookFocus = true;
    m_focusSettling = true;
    const int take = ++m_takeCount;
    // Qt may report no deactivation at all (it can still count the panel active from an earlier show), so the
    // X focus is looked at once more when the window closes.
    m_scheduler->After(FocusSettleMs, this, [this, take] {
        if (take != m_takeCount)
            return;
        // A grab taken only against a window manager's late move is let go where the panel kept the focus.
        if (std::exchange(m_grabUntilSettled, false) && !m_windowSystem->FocusIsElsewhere(winId()))
            ReleaseKeyboardGrab();
        HoldKeyboardIfTakenBack();
        m_focusSettling = false;
    });
}

void PopupPanel::GiveKeyboardBack()
{
    ReleaseKeyboardGrab();
    if (isVisible())
        m_windowSystem->GiveFocusBack(winId());
}

bool PopupPanel::HoldKeyboardIfTakenBack()
{
    if (m_keyboardGrabbed)
        return true;
    if (!isVisible() || m_hiding || !m_tookFocus || SuppressHide || m_fade->state() == QAbstractAnimation::Running
        || !m_windowSystem->FocusIsElsewhere(winId()))
        return false;
    return GrabKeyboard();
}

bool PopupPanel::GrabKeyboard()
{
    m_keyboardGrabbed = m_windowSystem->GrabKeyboard(winId());
    if (m_keyboardGrabbed && !m_popupWatch)
        WatchOurPopups(true);
    return m_keyboardGrabbed;
}

void PopupPanel::ReleaseKeyboardGrab()
{
    m_grabUntilSettled = false;
    if (!m_keyboardGrabbed)
        return;
    m_keyboardGrabbed = false;
    m_windowSystem->ReleaseKeyboard();
}

void PopupPanel::WatchOurPopups(bool watch)
{
    delete m_popupWatch;
    m_popupWatch = nullptr;
    if (!watch)
        return;
    // The menu or dialog gets its keys; once a menu closes over the still visible panel, they come back to it.
    m_popupWatch = new OwnPopupWatch(this, [this](QWidget *window, bool shown) {
        if (shown)
            ReleaseKeyboardGrab();
        else if (window->windowType() == Qt::Popup)
            HoldKeyboardIfTakenBack();
    });
    qApp->installEventFilter(m_popupWatch);
}

quint64 PopupPanel::FocusHandBackTarget() const
{
    return isVisible() && m_tookFocus ? m_windowSystem->RememberedFocus() : 0;
}

void PopupPanel::Show(bool centered)
{
    // The panel itself is a control again, whatever the last preview was.
    PassClicksThrough(false);
    ++ShowGeneration;
    SuppressHide = false;
    View->PrepareForShow();
    View->ApplyFocus(-1);
    const QPointF pointer = QCursor::pos();
    const std::optional<QRectF> available = AvailableAt(pointer);
    m_previewLimit.reset();
    FitToScreen(available);
    const QSize size = WindowSize();
    const QPointF origin = centered ? PanelPlacement::CenteredOrigin(size, available)
                                    : PanelPlacement::OriginFor(View->CursorAnchor(), pointer, size, available);
    const QRect frame(QPoint(qRound(origin.x()), qRound(origin.y())), size);
    StopAnimations();
    const bool wasVisible = isVisible();
    if (!wasVisible) {
        m_windowSystem->RememberFocus();
        setGeometry(frame);
        // The backdrop is grabbed and the content laid out before mapping, so nothing stale flashes.
        m_surface->PrepareToShow();
    } else {
        SetFrame(frame);
    }
    TakeKeyboard();
    NudgeCursorTracking(pointer);
    // A panel that is already up only moves.
    if (!wasVisible && !Settings::PanelNoOpenAnimation())
        AnimateEntrance();
    const int generation = ShowGeneration;
    m_scheduler->After(SecondNudgeMs, this, [this, generation] {
        if (generation == ShowGeneration && isVisible())
            NudgeCursorTracking();
    });
}

void PopupPanel::PrepareFirstShow()
{
    if (ShowGeneration != 0 || isVisible())
        return;
    View->RebuildDirtySections();
    // For the screen the pointer is on now, the likeliest place of the first show.
    FitToScreen(AvailableAt(QCursor::pos()));
    PrepareNextShow();
    // The rest on a later turn of the event loop: a trigger meanwhile waits for one step at most.
    m_scheduler->Post(this, [this] {
        if (ShowGeneration != 0 || isVisible())
            return;
        m_windowSystem->PrepareToWatchPresses();
        // The whole window painted once over a copy of the screen under it, into the backing store a show paints
        // into: the drawings and glyphs every paint reuses are made, the blur's worker runs, and the memory of the
        // copy stays for the first show's.
        m_surface->PrepareToShow();
        QBackingStore *store = backingStore();
        store->beginPaint(rect());
        render(store->paintDevice());
        store->endPaint();
        m_surface->DropBackdrop();
    });
}

QSize PopupPanel::PreparePreview(const std::optional<QRectF> &available)
{
    ++ShowGeneration;
    m_previewLimit.reset();
    View->PrepareForShow();
    View->ApplyFocus(-1);
    StopAnimations();
    FitToScreen(available);
    return WindowSize();
}

QSize PopupPanel::LimitPreview(QSize atMost)
{
    m_previewLimit = atMost;
    FitToScreen(m_screenArea);
    return WindowSize();
}

void PopupPanel::ShowPreviewNear(QWidget *window)
{
    QPointF origin;
    if (window) {
        QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        const std::optional<QRectF> available
            = screen ? std::optional<QRectF>(screen->availableGeometry()) : std::nullopt;
        origin = PanelPlacement::PreviewOrigin(window->frameGeometry(), PreparePreview(available), available);
    } else {
        const QPointF pointer = QCursor::pos();
        const std::optional<QRectF> available = AvailableAt(pointer);
        origin = PanelPlacement::OriginFor(View->CursorAnchor(), pointer, PreparePreview(available), available);
    }
    ShowPreviewAt(QPoint(qRound(origin.x()), qRound(origin.y())), false);
}

void PopupPanel::ShowPreviewAt(QPoint origin, bool passClicksThrough)
{
    PassClicksThrough(passClicksThrough);
    const QRect frame(origin, WindowSize());
    if (isVisible()) {
        SetFrame(frame);
        return;
    }
    m_tookFocus = false;
    setGeometry(frame);
    m_surface->PrepareToShow();
    MapWindow();
    raise();
    if (!Settings::PanelNoOpenAnimation())
        AnimateEntrance();
}

void PopupPanel::PassClicksThrough(bool through)
{
    if (windowFlags().testFlag(Qt::WindowTransparentForInput) == through)
        return;
    // Through the native window: changing a shown widget's flags would hide it.
    const Qt::WindowFlags flags = windowFlags().setFlag(Qt::WindowTransparentForInput, through);
    overrideWindowFlags(flags);
    if (QWindow *native = windowHandle())
        native->setFlags(flags);
}

void PopupPanel::KeepOpen()
{
    ++ShowGeneration;
    StopAnimations();
    TakeKeyboard();
}

void PopupPanel::PinFront()
{
    SuppressHide = true;
    // Hand the keyboard back at once: the paste's keystroke follows shortly.
    GiveKeyboardBack();
    raise();
    const int generation = ShowGeneration;
    m_scheduler->After(PinFrontMs, this, [this, generation] {
        if (generation != ShowGeneration || !isVisible())
            return;
        TakeKeyboard();
        SuppressHide = false;
    });
}

void PopupPanel::HoldForPrompt()
{
    if (!isVisible())
        return;
    // A new generation: a pin's pending end or a running fade must not undo the hold.
    ++ShowGeneration;
    StopAnimations();
    SuppressHide = true;
    m_promptHeld = true;
    // The question needs the keys.
    ReleaseKeyboardGrab();
}

void PopupPanel::EndPromptHold()
{
    if (!m_promptHeld)
        return;
    m_promptHeld = false;
    SuppressHide = false;
    if (!isVisible())
        return;
    KeepOpen();
    // The window manager hands the focus on when it sees the question's window go, often only after the panel took
    // it back; keys typed before the panel hears of that would go astray. A grab keeps them for the panel until
    // the focus has settled.
    if (!m_keyboardGrabbed && GrabKeyboard())
        m_grabUntilSettled = true;
}

void PopupPanel::HideNow()
{
    if (!isVisible())
        return;
    ++ShowGeneration;
    SuppressHide = false;
    ImagePreviewPanel::Hide();
    StopAnimations();
    OrderOut();
}

void PopupPanel::OrderOut()
{
    // Qt may report the loss of the keyboard while the window goes; that is no focus taken back.
    m_hiding = true;
    GiveKeyboardBack();
    hide();
    m_hiding = false;
}

void PopupPanel::HideAnimated()
{
    if (!isVisible())
        return;
    SuppressHide = false;
    ImagePreviewPanel::Hide();
    m_fadeGeneration = ShowGeneration;
    m_entrance->stop();
    m_fade->stop();
    m_fade->start();
}

void PopupPanel::ResignKeyWindow()
{
    if (!SuppressHide)
        HideAnimated();
}

void PopupPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) {
        // Under the grab the X focus stays elsewhere by design; a click outside still hides the panel.
        if (m_keyboardGrabbed || (m_focusSettling && HoldKeyboardIfTakenBack()))
            return;
        ResignKeyWindow();
    }
}

void PopupPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_windowSystem->WatchPresses([this](QPoint position) { OnPressAnywhere(position); });
    if (!m_dialogsInFront)
        m_dialogsInFront = std::make_unique<DialogsInFront>(this, *m_windowSystem);
}

void PopupPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_scheduler->Post(this, [this] { PrepareNextShow(); });
    m_windowSystem->StopWatchingPresses();
    m_dialogsInFront.reset();
    ReleaseKeyboardGrab();
    WatchOurPopups(false);
    m_tookFocus = false;
    m_focusSettling = false;
}

void PopupPanel::OnPressAnywhere(QPoint position)
{
    if (!isVisible() || QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->frameGeometry().contains(position))
            return;
    ResignKeyWindow();
}

void PopupPanel::AnimateEntrance()
{
    m_entrance->stop();
    m_entrance->start();
    StopEntranceScale();
    auto *effect = new EntranceScaleEffect(View);
    PopupSurface *surface = m_surface;
    effect->Underlay = [surface](QPainter &painter) { surface->PaintBackdrop(painter); };
    m_scaleEffect = effect;
    View->setGraphicsEffect(effect);
    m_scaleStartMs = m_scheduler->NowMs();
    StepEntranceScale();
}

void PopupPanel::StepEntranceScale()
{
    if (!m_scaleEffect)
        return;
    const double seconds = double(m_scheduler->NowMs() - m_scaleStartMs) / 1000.0;
    if (!isVisible() || seconds >= EntranceSpring::Duration()) {
        StopEntranceScale();
        return;
    }
    m_scaleEffect->SetScale(EntranceSpring::ScaleAt(seconds));
    m_scaleStep = m_scheduler->After(EntranceStepMs, this, [this] { StepEntranceScale(); });
}

void PopupPanel::StopEntranceScale()
{
    if (m_scaleStep) {
        m_scaleStep->Cancel();
        m_scaleStep.reset();
    }
    if (m_scaleEffect) {
        // Deletes the effect; the view paints directly again.
        View->setGraphicsEffect(nullptr);
        m_scaleEffect = nullptr;
    }
}

void PopupPanel::NudgeCursorTracking(std::optional<QPointF> pointer)
{
    if (!windowHandle())
        return;
    ++NudgeCount;
    ResendPointerPosition(windowHandle(), pointer ? *pointer : QPointF(QCursor::pos()));
}

void PopupPanel::ReresolveHitTest()
{
    if (!isVisible())
        return;
    NudgeCursorTracking();
    const int generation = ShowGeneration;
    for (const int delay : ReresolveStepsMs) {
        m_scheduler->After(delay, this, [this, generation] {
            if (generation == ShowGeneration && isVisible())
                NudgeCursorTracking();
        });
    }
}

bool PopupPanel::ShouldRedirectClickAt(QPointF p) const
{
    return isVisible() && PanelPlacement::Contains(QRectF(frameGeometry()), p);
}

void PopupPanel::OnContentSizeChanged()
{
    const QRect current = geometry();
    // The screen the panel is on (by its centre: its top may have been placed off a screen by an older run).
    const std::optional<QRectF> available = AvailableAt(current.center());
    // A hidden panel keeps the bounds of the screen it showed on last: the next show most likely sets them again,
    // and a content laid out for them then keeps its grid rather than being laid out anew.
    FitToScreen(isVisible() ? available : m_screenArea);
    if (!isVisible() || Resizing || ApplyingResize)
        return;
    const QSize size = WindowSize();
    const QPointF origin = PanelPlacement::KeepTopOrigin(current.topLeft(), QSizeF(size), available);
    SetFrame(QRect(QPoint(qRound(origin.x()), qRound(origin.y())), size));
}

bool PopupPanel::StartResizeIfOnEdge(QPointF local, QPointF global)
{
    const PanelPlacement::Edges edges = PanelPlacement::EdgesAt(local, size());
    if (!edges.Any())
        return false;
    ResizeEdges = edges;
    Resizing = true;
    ResizeStartFrame = QRectF(geometry());
    ResizeStartMouse = global;
    return true;
}

void PopupPanel::DragResize(QPointF global)
{
    const std::optional<QRectF> frame
        = PanelPlacement::DragFrame(ResizeStartFrame, global - ResizeStartMouse, ResizeEdges, QSizeF(minimumSize()),
                                    QSizeF(maximumSize()), QRectF(geometry()));
    if (!frame)
        return;
    ApplyingResize = true;
    SetFrame(QRect(qRound(frame->x()), qRound(frame->y()), qRound(frame->width()), qRound(frame->height())));
    View->AdoptUserSize(frame->width(), frame->height());
    ApplyingResize = false;
}

void PopupPanel::EndResize()
{
    Resizing = false;
    Settings::SetPanelUserWidth(float(View->UserWidth));
    Settings::SetPanelUserHeight(float(View->UserHeight));
    OnContentSizeChanged();
}

bool PopupPanel::KeyDown(const KeyInput &key)
{
    switch (key.RouteFor(bool(PaletteRequested))) {
    case KeyInput::Route::Palette: PaletteRequested(); return true;
    case KeyInput::Route::Escape:
        if (!View->HandleEscape())
            HideAnimated();
        return true;
    case KeyInput::Route::View: return View->HandleKeyDown(key);
    }
    return false;
}

bool PopupPanel::PerformKeyEquivalent(const KeyInput &key)
{
    if (key.RouteFor(bool(PaletteRequested)) == KeyInput::Route::Palette && key.Code != KeyInput::Space) {
        PaletteRequested();
        return true;
    }
    return false;
}

bool PopupPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != windowHandle())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const KeyInput key = KeyInput::translate(*static_cast<QKeyEvent *>(event));
        return PerformKeyEquivalent(key) || KeyDown(key);
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        return mouse->button() == Qt::LeftButton && StartResizeIfOnEdge(mouse->position(), mouse->globalPosition());
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (Resizing) {
            DragResize(mouse->globalPosition());
            return true;
        }
        if (mouse->buttons() == Qt::NoButton)
            setCursor(PanelLayout::CursorAt(mouse->position(), QSizeF(size())));
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (Resizing && mouse->button() == Qt::LeftButton) {
            EndResize();
            return true;
        }
        return false;
    }
    case QEvent::Enter:
    case QEvent::Leave: FollowPointerSoon(); return false;
    default: return false;
    }
}

void PopupPanel::FollowPointerSoon()
{
    // A crossing can be stale (the leave of the last hide, handled after this show) or tell where the pointer was
    // when the panel mapped rather than where it jumped since: once it is handled, the hover is taken from where
    // the pointer really is, for a pointer on the panel.
    const int generation = ShowGeneration;
    m_scheduler->Post(this, [this, generation] {
        if (generation != ShowGeneration || !isVisible())
            return;
        const QPoint pointer = QCursor::pos();
        if (frameGeometry().contains(pointer))
            NudgeCursorTracking(QPointF(pointer));
    });
}
