#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

#include "Services/RailImagePreset.h"

// Telling from a picture of the panel that its horizontal rail shows a given rail picture.
namespace RailShot {

// The picture as the rail covers a frame of `size` with it: scaled to cover, centred.
QImage Covered(const QImage &picture, QSize size);

// The mean colour of a rail band's probe: the middle half of its columns over rows 1..6, clear of the panel's
// rounded corners and of the rail's icons (which start 8 px down).
QColor ProbeMean(const QImage &band);

// The largest difference of one colour channel.
int Distance(const QColor &a, const QColor &b);

// The catalogue picture whose rail shows the most colour (the largest spread between channels), so that it
// cannot be mistaken for the panel's grey background; decoded from the bundle's resources.
struct Picture
{
    RailImagePreset Preset;
    QImage Decoded;
};
Picture Vivid();

// Whether `band` (the rail's frame cut from a picture of the panel) shows `picture`: the rail draws it at 0.94
// opacity over the panel's background, so the means may differ by that much and no more.
bool Shows(const QImage &band, const QImage &picture);

}
