#include "UI/Panel/SectionsViewport.h"

#include "Services/PanelFont.h"
#include "Services/ThemeService.h"
#include "UI/Panel/PanelLayout.h"
#include "UI/Panel/SectionGeometry.h"
#include "UI/Widgets/ViewHelpers.h"

#include <QApplication>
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
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const PanelTheme theme = ThemeService::Current();
        painter.setBrush(theme.Accent().WithAlpha(theme.IsDark() ? 0.6f : 0.5f).ToQColor());
        const qreal radius = width() / 2.0;
        painter.drawRoundedRect(QRectF(0, Thumb->first, width(), Thumb->second), radius, radius);
    }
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
