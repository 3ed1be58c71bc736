#include "platform/ScreenCapture.h"

#include "platform/FacilitySlot.h"

#include <QPixmap>
#include <QScreen>

namespace {

class QtCopyOnly final : public ScreenCapture
{
public:
    std::optional<QImage> Copy(QScreen *, const QRect &) override { return std::nullopt; }
};

FacilitySlot<ScreenCapture, QtCopyOnly> g_slot;
}

QImage ScreenCapture::Grab(QScreen *screen, const QRect &area)
{
    if (!screen || area.isEmpty())
        return {};
    if (std::optional<QImage> image = g_slot.Get().Copy(screen, area))
        return *image;
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

void ScreenCapture::SetDesktop(ScreenCapture &(*desktop)())
{
    g_slot.SetDesktop(desktop);
}
