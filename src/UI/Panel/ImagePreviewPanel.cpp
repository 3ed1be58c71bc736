/*
 * Shows one lazily created tool window that previews an image beside the panel row it was asked
 * for. Show creates the shared instance and calls ShowFor. ShowFor decodes through Load only when
 * the path changed, hides the window when nothing decoded, watches the row for hiding or
 * destruction, and places the frame through SectionGeometry. Hide stops watching and drops the
 * picture and the cached path, so the next Show decodes again. paintEvent draws the popup surface,
 * then the image fitted inside the margin.
 */
#include "UI/Panel/ImagePreviewPanel.h"

#include "UI/Panel/PopupSurface.h"
#include "UI/Panel/SectionGeometry.h"
#include "UI/Widgets/SystemColors.h"

#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPainter>
#include <QScreen>

namespace {

constexpr qreal Radius = 10;
constexpr int Margin = 8;
// The preview shows at most 280 × 280 logical pixels; a bigger picture is decoded at that size only.
constexpr int MaxSide = 280;

ImagePreviewPanel *g_shared = nullptr;

// The order is the window's screen, then the primary screen, then the window's own frame, so
// placement always has some bounding area.
QRect AvailableArea(QWidget *window)
{
    QScreen *screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : window->frameGeometry();
}

}

ImagePreviewPanel::ImagePreviewPanel()
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
                  | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput)
    , m_surface(new PopupSurface(this, Radius))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // This is only an initial size: ShowFor sets the geometry before every first show.
    resize(100, 100);
}

void ImagePreviewPanel::Show(const QString &path, QWidget *view)
{
    if (!view)
        return;
    QWidget *window = view->window();
    // A hidden window leaves any preview already shown as it is.
    if (!window || !window->isVisible())
        return;
    if (!g_shared)
        g_shared = new ImagePreviewPanel();
    g_shared->ShowFor(path, view, window);
}

void ImagePreviewPanel::Hide()
{
    if (!g_shared)
        return;
    g_shared->OrderOut();
    g_shared->Unwatch();
    g_shared->m_image = QImage();
    g_shared->m_pictureSize = QSize();
    // Clearing the cached path forces a decode on the next Show, even for the same path.
    g_shared->m_cachedPath.reset();
}

ImagePreviewPanel *ImagePreviewPanel::Shared() { return g_shared; }

void ImagePreviewPanel::ResetForTesting()
{
    delete g_shared;
    g_shared = nullptr;
}

void ImagePreviewPanel::ShowFor(const QString &path, QWidget *view, QWidget *window)
{
    // Moving between rows that name the same picture does not decode again. The path is recorded
    // even when the load fails, so the same broken file is not retried until Hide.
    if (!m_cachedPath || *m_cachedPath != path) {
        Load(path);
        m_cachedPath = path;
    }
    if (m_image.isNull() || m_pictureSize.width() < 1 || m_pictureSize.height() < 1) {
        OrderOut();
        return;
    }
    // The watch is renewed only when the row changes, and Unwatch first drops the previous row's
    // connection and filter.
    if (view != m_owner) {
        Unwatch();
        // A rebuilt section hides and deletes its rows without a hover end: the preview goes with its row.
        m_ownerGone = connect(view, &QObject::destroyed, this, [] { Hide(); });
        view->installEventFilter(this);
        m_owner = view;
    }
    // The frame is sized from m_pictureSize, the full oriented size, not from the decoded image,
    // which may be smaller.
    const QSizeF size = SectionGeometry::PreviewSize(QSizeF(m_pictureSize));
    // The row's vertical centre in global coordinates, around which PreviewFrame places the
    // window.
    const double rowCenterY = view->mapToGlobal(QPointF(0, view->height() / 2.0)).y();
    const QRect frame = SectionGeometry::PreviewFrame(size, window->frameGeometry(), rowCenterY, AvailableArea(window));
    if (isVisible()) {
        m_surface->SetGeometry(frame);
        update();
    } else {
        setGeometry(frame);
        m_surface->PrepareToShow();
        QWidget::show();
    }
    raise();
}

void ImagePreviewPanel::Load(const QString &path)
{
    // Clearing first means every early return below leaves no picture, so ShowFor hides the
    // window.
    m_image = QImage();
    m_pictureSize = QSize();
    // Only regular files: a FIFO or a device named in the clipboard history would block in open().
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    ++m_decodes;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The header is read without decoding; the size is invalid when the format is unknown or the
    // file unreadable.
    QSize size = reader.size();
    if (!size.isValid())
        return;
    // Qt's 270-degree turn also carries the Rotate90 bit, so this one test covers both quarter
    // turns: a 3000×4000 file marked as turned becomes 4000×3000.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    // A ratio below 1 is treated as 1. At ratio 2 the limit is 560 device pixels.
    const qreal ratio = std::max<qreal>(1.0, devicePixelRatioF());
    const int limit = qRound(MaxSide * ratio);
    if (size.width() > limit || size.height() > limit) {
        // The scaled size applies before the orientation turn; the bound is square, so either order fits.
        QSize raw = reader.size();
        // For example, a raw 4000×3000 image with a 560 limit is decoded at 560×420, while
        // m_pictureSize stays 4000×3000.
        reader.setScaledSize(raw.scaled(limit, limit, Qt::KeepAspectRatio));
    }
    const QImage image = reader.read();
    if (image.isNull())
        return;
    m_image = image;
    m_pictureSize = size;
}

void ImagePreviewPanel::Unwatch()
{
    disconnect(m_ownerGone);
    if (m_owner)
        m_owner->removeEventFilter(this);
    m_owner = nullptr;
}

bool ImagePreviewPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The event still goes on, because the base filter returns false.
    if (watched == m_owner && event->type() == QEvent::Hide)
        Hide();
    return QWidget::eventFilter(watched, event);
}

void ImagePreviewPanel::OrderOut()
{
    if (isVisible())
        QWidget::hide();
}

void ImagePreviewPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const SystemColors colors(true);
    m_surface->Paint(painter, colors.WindowBackground.ToQColor(), true);
    if (m_image.isNull())
        return;
    const QRectF box = QRectF(rect()).adjusted(Margin, Margin, -Margin, -Margin);
    // For example, a 296×216 window gives a 280×200 box, and a 560×420 image fits into it at about
    // 266.7×200, centred with about 6.7 extra on each side.
    QSizeF fitted = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.x() + (box.width() - fitted.width()) / 2, box.y() + (box.height() - fitted.height()) / 2,
                        fitted.width(), fitted.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(target, m_image);
}
