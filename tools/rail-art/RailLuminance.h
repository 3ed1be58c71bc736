#pragma once

#include <QImage>
#include <QString>

#include <optional>

// The rule every rail picture must keep where a rail shows it: a light picture stays light enough for black
// icons and a dark one dark enough for white icons, in the centre bands a horizontal or vertical rail crops
// (3 % to 40 % of the side), over the whole band and in every square window along it.
namespace RailLuminance {

// 0.2126 R + 0.7152 G + 0.0722 B of the sRGB components in 0..1, unlinearised.
double Luma(QRgb pixel);

// None when the picture keeps the rule, else what failed.
std::optional<QString> Check(const QImage &picture, bool light);

}
