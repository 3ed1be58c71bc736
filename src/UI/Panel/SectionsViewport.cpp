#include "UI/Panel/SectionsViewport.h"

#include "Services/PanelFont.h"
#include "Services/ThemeService.h"
#include "UI/Panel/PanelLayout.h"
#include "UI/Panel/SectionGeometry.h"
#include "UI/Widgets/ViewHelpers.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>
#include <optional>
#include <utility>

namespace {

constexpr int IndicatorWidth = 4;
// Inside the sections' own right margin (the rail's far margin), clear of the rows and icons, and clear of the
// panel's rounded corners.
constexpr int IndicatorRightInset = 1;
constexpr int IndicatorEndInset = 8;
// A revealed row keeps this much of the panel around it, as the sections keep from the panel's edges.
constexpr double RevealMargin = 6;
// One notch of a wheel is 120 units.
constexpr double UnitsPerNotch = 120;

// A rounded thumb in the theme's accent; it takes no input, so it never covers a row or a resize edge.
class ScrollIndicator final : public QWidget
{
public:
    ScrollIndicator(QWidget *parent, Qt::Orientation orientation)
        : QWidget(parent)
        , Orientation(orientation)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    std::optional<std::pair<double, double>> Thumb;
    Qt::Orientation Orientation;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!Thumb)
            return;
        QPainter painter(this);
        const PanelTheme theme = ThemeService::Current();
        const QColor color = theme.Accent().WithAlpha(theme.IsDark() ? 0.6f : 0.5f).ToQColor();
        const qreal ratio = painter.device()->devicePixelRatioF();
        const bool vertical = Orientation == Qt::Vertical;
        const int thickness = vertical ? width() : height();
        // The thumb is drawn into a picture of its own and copied: drawn directly, a shape this long and thin
        // goes line by line through Qt's thread pool on every paint. The picture keeps the thumb's offset within
        // a whole device pixel, so its edges come out as a direct drawing's.
        const double start = std::floor(Thumb->first * ratio) / ratio;
        const Key key { Thumb->first - start, Thumb->second, thickness, ratio, color.rgba(), vertical };
        if (!(key == m_key) || m_thumb.isNull()) {
            const int along = int(std::ceil(key.Offset + key.Length)) + 1;
            const QSize size = vertical ? QSize(thickness, along) : QSize(along, thickness);
            m_thumb = QImage(size * ratio, QImage::Format_ARGB32_Premultiplied);
            m_thumb.setDevicePixelRatio(ratio);
            m_thumb.fill(Qt::transparent);
            QPainter into(&m_thumb);
            into.setRenderHint(QPainter::Antialiasing);
            into.setPen(Qt::NoPen);
            into.setBrush(color);
            const qreal radius = thickness / 2.0;
            into.drawRoundedRect(vertical ? QRectF(0, key.Offset, thickness, key.Length)
                                          : QRectF(key.Offset, 0, key.Length, thickness),
                                 radius, radius);
            m_key = key;
        }
        painter.drawImage(vertical ? QPointF(0, start) : QPointF(start, 0), m_thumb);
    }

private:
    struct Key
    {
        double Offset = -1;
        double Length = 0;
        int Width = 0;
        qreal Ratio = 0;
        QRgb Color = 0;
        bool Vertical = true;
        bool operator==(const Key &) const = default;
    };
    Key m_key;
    QImage m_thumb;
};

}

SectionsViewport::SectionsViewport(QWidget *parent, Qt::Orientation orientation)
    : QWidget(parent)
    , m_orientation(orientation)
{
    setFocusPolicy(Qt::NoFocus);
    m_content = new QWidget(this);
    m_content->setFocusPolicy(Qt::NoFocus);
    m_indicator = new ScrollIndicator(this, orientation);
    m_indicator->hide();
}

void SectionsViewport::SetOrientation(Qt::Orientation orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    static_cast<ScrollIndicator *>(m_indicator)->Orientation = orientation;
    m_offset = 0;
    m_pendingPixels = 0;
    Place();
}

bool SectionsViewport::Overflows() const { return Length(m_content->size()) > Length(size()); }

void SectionsViewport::SetContentSize(QSize size)
{
    m_content->resize(size);
    Place();
}

void SectionsViewport::ScrollTo(double offset)
{
    const int clamped = int(std::lround(PanelLayout::ClampScroll(offset, Length(m_content->size()), Length(size()))));
    if (clamped == m_offset)
        return;
    m_offset = clamped;
    Place();
    // Other rows now lie under a pointer at rest: hover follows them without waiting for the pointer to move.
    if (isVisible() && window()->frameGeometry().contains(QCursor::pos()))
        ResendPointerPosition(window()->windowHandle());
}

void SectionsViewport::Reveal(double start, double end)
{
    ScrollTo(PanelLayout::RevealScroll(m_offset, start - RevealMargin, end + RevealMargin, Length(m_content->size()),
                                       Length(size())));
}

void SectionsViewport::wheelEvent(QWheelEvent *event)
{
    if (!Overflows()) {
        event->ignore();
        return;
    }
    // Across a horizontal strip, the wheel's usual turn scrolls it as well as a sideways one.
    const auto along
        = [this](QPoint delta) { return m_orientation == Qt::Vertical || delta.y() != 0 ? delta.y() : delta.x(); };
    double pixels = along(event->pixelDelta());
    if (pixels == 0) {
        const double step = m_notchStep > 0
            ? m_notchStep
            : QApplication::wheelScrollLines() * SectionGeometry::RowHeight(PanelFont::BaseSize());
        pixels = along(event->angleDelta()) / UnitsPerNotch * step;
    }
    m_pendingPixels += pixels;
    const double whole = std::trunc(m_pendingPixels);
    m_pendingPixels -= whole;
    ScrollTo(m_offset - whole);
    event->accept();
}

void SectionsViewport::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Place();
}

void SectionsViewport::Place()
{
    // A new height or content may leave the old offset out of range.
    const int content = Length(m_content->size()), shown = Length(size());
    m_offset = int(std::lround(PanelLayout::ClampScroll(m_offset, content, shown)));
    const bool vertical = m_orientation == Qt::Vertical;
    m_content->move(vertical ? QPoint(0, -m_offset) : QPoint(-m_offset, 0));
    auto *indicator = static_cast<ScrollIndicator *>(m_indicator);
    const int track = shown - 2 * IndicatorEndInset;
    indicator->Thumb = PanelLayout::IndicatorThumb(m_offset, content, shown, track);
    indicator->setVisible(indicator->Thumb.has_value());
    if (indicator->Thumb) {
        // Along the far side: the right edge, or the bottom edge of a horizontal strip.
        if (vertical)
            indicator->setGeometry(width() - IndicatorWidth - IndicatorRightInset, IndicatorEndInset, IndicatorWidth,
                                   track);
        else
            indicator->setGeometry(IndicatorEndInset, height() - IndicatorWidth - IndicatorRightInset, track,
                                   IndicatorWidth);
        indicator->raise();
        indicator->update();
    }
    if (Scrolled)
        Scrolled();
}
