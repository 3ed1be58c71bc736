#pragma once

#include <QColor>

// A stored or catalogue colour: four sRGB float components. QColor keeps 16-bit channels, which would turn
// 0.37 into 0.37000075 and break the stored text, so colours become QColor only to paint.
struct RgbaColor
{
    float R = 0;
    float G = 0;
    float B = 0;
    float A = 1;

    bool operator==(const RgbaColor &) const = default;

    QColor ToQColor() const { return QColor::fromRgbF(R, G, B, A); }
    static RgbaColor FromBytes(int red, int green, int blue, float alpha = 1.0f)
    {
        return { red / 255.0f, green / 255.0f, blue / 255.0f, alpha };
    }
};
