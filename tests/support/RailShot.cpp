/*
 * Helpers that tell from a screenshot whether the rail shows a given picture. Covered scales a
 * picture to fill a frame and keeps the centre, and ProbeMean averages a small patch of a band.
 * Distance compares two colours by their largest channel gap. Vivid picks the catalogue picture
 * whose covered 400x48 probe has the widest channel spread, and Shows compares a band's probe with
 * the probe of the picture covered to the band's size.
 */
#include "RailShot.h"

#include "Services/RailImages.h"
#include "platform/HeifImage.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace RailShot {

namespace {
// 6 % of the background shows through a picture: at most 16 of 255 in any channel.
constexpr int ShowsTolerance = 16;
}

QImage Covered(const QImage &picture, QSize size)
{
    const QImage scaled = picture.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // The centre is kept: a 400x48 frame cut from a picture scaled to 400x60 starts at x 0, y (60
    // - 48) / 2 = 6.
    return scaled.copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2, size.width(),
                       size.height());
}

QColor ProbeMean(const QImage &band)
{
    const QImage rgb = band.convertToFormat(QImage::Format_RGB32);
    qint64 red = 0, green = 0, blue = 0, count = 0;
    for (int y = 1; y < std::min(7, rgb.height()); ++y) {
        for (int x = rgb.width() / 4; x < rgb.width() * 3 / 4; ++x) {
            const QRgb pixel = rgb.pixel(x, y);
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
            ++count;
        }
    }
    // A band of one row or one column leaves no probe pixels, and an invalid QColor comes back.
    if (count == 0)
        return {};
    return QColor(int(red / count), int(green / count), int(blue / count));
}

int Distance(const QColor &a, const QColor &b)
{
    return std::max({ std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) });
}

Picture Vivid()
{
    std::optional<Picture> best;
    int bestChroma = -1;
    for (const RailImagePreset &preset : RailImages::All()) {
        const std::optional<QString> path = RailImages::PathFor(preset);
        const std::optional<QImage> decoded = path ? HeifImage::Decode(*path) : std::nullopt;
        if (!decoded)
            continue;
        const QColor mean = ProbeMean(Covered(*decoded, QSize(400, 48)));
        const int chroma
            = std::max({ mean.red(), mean.green(), mean.blue() }) - std::min({ mean.red(), mean.green(), mean.blue() });
        if (chroma > bestChroma) {
            bestChroma = chroma;
            best = Picture { preset, *decoded };
        }
    }
    // When no preset decodes, the first catalogue preset is returned with a null image.
    return best.value_or(Picture { RailImages::All().constFirst(), QImage() });
}

bool Shows(const QImage &band, const QImage &picture)
{
    return Distance(ProbeMean(band), ProbeMean(Covered(picture, band.size()))) <= ShowsTolerance;
}

}
