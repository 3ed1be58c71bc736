#pragma once

#include <QPointF>
#include <QSizeF>

#include <map>
#include <optional>

// Pure arithmetic of the X11 tap, kept free of Xlib so it can be checked on its own.
namespace X11PointerMath {

// The X button of a Core Graphics button number: 2 (middle) is X's 2; the extra buttons 3..6 are X's 8..11,
// past the scroll wheel's 4..7, which are never grabbed. 0 when there is no such button (0, 1 and the rest).
int XButtonForCoreGraphics(int coreGraphicsButton);
// The reverse, 0 for buttons that are not an extra button.
int CoreGraphicsButtonForX(int xButton);

// One valuator axis of a pointer device.
struct Axis
{
    // An absolute axis with a range reports device units; any other reports screen pixels.
    bool Ranged = false;
    double Min = 0;
    double Max = 0;
};

struct DeviceAxes
{
    Axis X;
    Axis Y;
};

// Where a slave pointer is while the master pointer is frozen. The master's copies do not move then, and raw
// values are absolute for some devices (nested servers, virtual-machine pointers, XTest absolute motion) even on
// axes that call themselves relative, so each slave's own motion events are measured. Raw motion is only the
// fallback for a device whose motion events go elsewhere (a client that selected them for every device on the
// window underneath): a device counts as starved once it sent two raw motions with no motion event of its own
// between them, since the two are not always read together.
class MotionTracker
{
public:
    // Starts measuring from the press, in screen pixels.
    void Reset(QPointF pressPixels, QSizeF screenPixels, double pixelRatio);

    // A slave's motion event; a missing axis keeps its last value. Returns the position in device-independent
    // pixels.
    QPointF DeviceMotion(int deviceId, const DeviceAxes &axes, std::optional<double> x, std::optional<double> y);
    // A slave's raw motion: none while it is held back or ignored (the device sends motion events of its own);
    // for a starved device the position, deltas summed and ranged axes scaled.
    std::optional<QPointF> RawMotion(int deviceId, const DeviceAxes &axes, std::optional<double> x,
                                     std::optional<double> y);

    QPointF Position() const;

private:
    struct Device
    {
        QPointF Pixels;
        bool SawMotion = false;
        int RawSinceMotion = 0;
        QPointF PendingRaw;
    };
    Device &DeviceFor(int deviceId);
    double ToScreen(const Axis &axis, double value, double extent) const;

    QPointF m_press;
    QPointF m_last;
    QSizeF m_screen;
    double m_pixelRatio = 1.0;
    std::map<int, Device> m_devices;
};

}
