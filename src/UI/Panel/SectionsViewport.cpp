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
// Inside the sections' own right margin, clear of the rows, and clear of the panel's rounded corners.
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
    explicit ScrollIndicator(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    std::optional<std::pair<double, double>> Thumb;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!Thumb)
            return;
        QPainter painter(this);
        const PanelTheme theme = ThemeService::Current();
        const QColor color = theme.Accent().WithAlpha(theme.IsDark() ? 0.6f : 0.5f).ToQColor();
        const qreal ratio = painter.device()->devicePixelRatioF();
        // The thumb is drawn into a picture of its own and copied: drawn directly, a shape this tall and thin
        // goes line by line through Qt's thread pool on every paint. The picture keeps the thumb's offset within
        // a whole device pixel, so its edges come out as a direct drawing's.
        const double top = std::floor(Thumb->first * ratio) / ratio;
        const Key key { Thumb->first - top, Thumb->second, width(), ratio, color.rgba() };
        if (!(key == m_key) || m_thumb.isNull()) {
            const QSize size(width(), int(std::ceil(key.Offset + key.Length)) + 1);
            m_thumb = QImage(size * ratio, QImage::Format_ARGB32_Premultiplied);
            m_thumb.setDevicePixelRatio(ratio);
            m_thumb.fill(Qt::transparent);
            QPainter into(&m_thumb);
            into.setRenderHint(QPainter::Antialiasing);
            into.setPen(Qt::NoPen);
            into.setBrush(color);
            const qreal radius = width() / 2.0;
            into.drawRoundedRect(QRectF(0, key.Offset, width(), key.Length), radius, radius);
            m_key = key;
        }
        painter.drawImage(QPointF(0, top), m_thumb);
    }

private:
    struct Key
    {
        double Offset = -1;
        double Length = 0;
        int Width = 0;
        qreal Ratio = 0;
        QRgb Color = 0;
        bool operator==(const Key &) const = default;
    };
    Key m_key;
    QImage m_thumb;
};

}

SectionsViewport::SectionsViewport(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    m_content = new QWidget(this);
    m_content->setFocusPolicy(Qt::NoFocus);
    m_indicator = new ScrollIndicator(this);
    m_indicator->hide();
}

bool SectionsViewport::Overflows() const { return m_content->height() > height(); }

void SectionsViewport::SetContentSize(QSize size)
{
    m_content->resize(size);
    Place();
}

void SectionsViewport::ScrollTo(double offset)
{
    const int clamped = int(std::lround(PanelLayout::ClampScroll(offset, m_content->height(), height())));
    if (clamped == m_offset)
        return;
    m_offset = clamped;
    Place();
    // Other rows now lie under a pointer at rest: hover follows them without waiting for the pointer to move.
    if (isVisible() && window()->frameGeometry().contains(QCursor::pos()))
        ResendPointerPosition(window()->windowHandle());
}

void SectionsViewport::Reveal(double top, double bottom)
{
    ScrollTo(PanelLayout::RevealScroll(m_offset, top - RevealMargin, bottom + RevealMargin, m_content->height(),
                                       height()));
}

void SectionsViewport::wheelEvent(QWheelEvent *event)
{
    if (!Overflows()) {
        event->ignore();
        return;
    }
    double pixels = event->pixelDelta().y();
    if (pixels == 0) {
        const double step = QApplication::wheelScrollLines() * SectionGeometry::RowHeight(PanelFont::BaseSize());
        pixels = event->angleDelta().y() / UnitsPerNotch * step;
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
    m_offset = int(std::lround(PanelLayout::ClampScroll(m_offset, m_content->height(), height())));
    m_content->move(0, -m_offset);
    auto *indicator = static_cast<ScrollIndicator *>(m_indicator);
    const int track = height() - 2 * IndicatorEndInset;
    indicator->Thumb = PanelLayout::IndicatorThumb(m_offset, m_content->height(), height(), track);
    indicator->setVisible(indicator->Thumb.has_value());
    if (indicator->Thumb) {
        indicator->setGeometry(width() - IndicatorWidth - IndicatorRightInset, IndicatorEndInset, IndicatorWidth,
                               track);
        indicator->raise();
        indicator->update();
    }
    if (Scrolled)
        Scrolled();
}
