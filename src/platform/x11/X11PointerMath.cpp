/*
 * Maps buttons between Core Graphics numbering and X, and tracks a frozen pointer's position for
 * each slave device. Reset makes the press the start point. Each device's state is created the
 * first time the device is seen, at the press. DeviceMotion and RawMotion move a device and record
 * it as the last one that moved, and Position scales that last point to device-independent pixels.
 */
#include "platform/x11/X11PointerMath.h"

namespace X11PointerMath {

// For example, 3 becomes 8 and 6 becomes 11; 1 and 7 give 0.
int XButtonForCoreGraphics(int coreGraphicsButton)
{
    if (coreGraphicsButton == 2)
        return 2;
    if (coreGraphicsButton >= 3 && coreGraphicsButton <= 6)
        return coreGraphicsButton + 5;
    return 0;
}

int CoreGraphicsButtonForX(int xButton)
{
    if (xButton == 2)
        return 2;
    if (xButton >= 8 && xButton <= 11)
        return xButton - 5;
    return 0;
}

void MotionTracker::Reset(QPointF pressPixels, QSizeF screenPixels, double pixelRatio)
{
    m_press = pressPixels;
    m_last = pressPixels;
    m_screen = screenPixels;
    // A ratio of zero or less falls back to 1, so Position never divides by it.
    m_pixelRatio = pixelRatio > 0 ? pixelRatio : 1.0;
    // Devices are forgotten, so each press decides anew which of them are starved.
    m_devices.clear();
}

MotionTracker::Device &MotionTracker::DeviceFor(int deviceId)
{
    auto it = m_devices.find(deviceId);
    if (it == m_devices.end())
        it = m_devices.emplace(deviceId, Device { m_press, false, 0, m_press }).first;
    return it->second;
}

double MotionTracker::ToScreen(const Axis &axis, double value, double extent) const
{
    // Example: range 0..65535, value 32767.5 and width 1920 give 960.
    if (!axis.Ranged || axis.Max <= axis.Min)
        return value;
    return (value - axis.Min) / (axis.Max - axis.Min) * extent;
}

QPointF MotionTracker::DeviceMotion(int deviceId, const DeviceAxes &axes, std::optional<double> x,
                                    std::optional<double> y)
{
    Device &device = DeviceFor(deviceId);
    device.SawMotion = true;
    if (x)
        device.Pixels.setX(ToScreen(axes.X, *x, m_screen.width()));
    if (y)
        device.Pixels.setY(ToScreen(axes.Y, *y, m_screen.height()));
    m_last = device.Pixels;
    return Position();
}

std::optional<QPointF> MotionTracker::RawMotion(int deviceId, const DeviceAxes &axes, std::optional<double> x,
                                                std::optional<double> y)
{
    Device &device = DeviceFor(deviceId);
    // Once a device has sent a motion event, its raw motion is ignored until the next Reset.
    if (device.SawMotion)
        return std::nullopt;
    if (x)
        device.PendingRaw.setX(axes.X.Ranged ? ToScreen(axes.X, *x, m_screen.width()) : device.PendingRaw.x() + *x);
    if (y)
        device.PendingRaw.setY(axes.Y.Ranged ? ToScreen(axes.Y, *y, m_screen.height()) : device.PendingRaw.y() + *y);
    // The first raw motion only stores its value. The second and every later one commits
    // PendingRaw, because RawSinceMotion is never lowered.
    if (++device.RawSinceMotion < 2)
        return std::nullopt;
    device.Pixels = device.PendingRaw;
    m_last = device.Pixels;
    return Position();
}

// Example: last point (1920, 1080) at ratio 2 gives (960, 540).
QPointF MotionTracker::Position() const { return m_last / m_pixelRatio; }

}
