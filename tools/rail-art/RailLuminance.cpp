/*
 * Scores a picture against the rail rule. LumaSums first builds a summed-area table of luma, and
 * Check then reads only rectangle means from it. For each band fraction, Check lays out two bands
 * through the centre: a horizontal one spanning the full width and a vertical one spanning the
 * full height. Each band must meet its mean threshold as a whole, and so must every square window
 * stepped along it. Check returns the first failure it meets.
 */
#include "RailLuminance.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace RailLuminance {

namespace {

// The window limits are a little looser than the band limits (0.58 against 0.62 for light
// pictures, 0.45 against 0.40 for dark ones), so a small local patch may drift further than the
// band as a whole.
constexpr double LightBandMinimum = 0.62;
constexpr double LightWindowMinimum = 0.58;
constexpr double DarkBandMaximum = 0.40;
constexpr double DarkWindowMaximum = 0.45;
constexpr double BandFractions[] = { 0.03, 0.40 };

// Summed-area table of the luma, so any rectangle's mean costs four reads.
class LumaSums
{
public:
    // Row 0 and column 0 stay zero, so Mean needs no edge cases. Each cell holds the cell above it
    // plus the running sum of the current row, which makes At(x, y) the sum over all pixels left
    // of x and above y.
    explicit LumaSums(const QImage &picture)
        : m_width(picture.width())
        , m_height(picture.height())
        , m_sums(static_cast<size_t>(m_width + 1) * (m_height + 1), 0.0)
    {
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < m_height; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
            double row = 0;
            for (int x = 0; x < m_width; ++x) {
                row += Luma(line[x]);
                At(x + 1, y + 1) = At(x + 1, y) + row;
            }
        }
    }

    // Inclusion-exclusion over the four corners. The caller must keep the rectangle inside the
    // picture and give it a non-zero area.
    double Mean(int x, int y, int width, int height) const
    {
        const double sum = At(x + width, y + height) - At(x, y + height) - At(x + width, y) + At(x, y);
        return sum / (static_cast<double>(width) * height);
    }

private:
    double &At(int x, int y) { return m_sums[static_cast<size_t>(y) * (m_width + 1) + x]; }
    double At(int x, int y) const { return m_sums[static_cast<size_t>(y) * (m_width + 1) + x]; }

    int m_width;
    int m_height;
    std::vector<double> m_sums;
};

struct Band
{
    QString Name;
    int X, Y, Width, Height;
    bool Horizontal;
};

}

double Luma(QRgb pixel) { return (0.2126 * qRed(pixel) + 0.7152 * qGreen(pixel) + 0.0722 * qBlue(pixel)) / 255.0; }

std::optional<QString> Check(const QImage &picture, bool light)
{
    // The table is never built for a null picture, so a name Render does not know is refused with
    // this message.
    if (picture.isNull())
        return QStringLiteral("no picture");
    const LumaSums sums(picture);
    const int width = picture.width();
    const int height = picture.height();

    std::vector<Band> bands;
    for (double fraction : BandFractions) {
        // On a 1200 side, 0.03 gives 36 rows starting at y 582, and 0.40 gives 480 rows starting
        // at y 360. The value is clamped to at least 1 so tiny pictures never give a zero-area
        // band.
        const int rows = std::max(1, static_cast<int>(std::lround(height * fraction)));
        const int columns = std::max(1, static_cast<int>(std::lround(width * fraction)));
        const QString percent = QString::number(fraction * 100) + QLatin1Char('%');
        bands.push_back({ QStringLiteral("horizontal ") + percent, 0, (height - rows) / 2, width, rows, true });
        bands.push_back({ QStringLiteral("vertical ") + percent, (width - columns) / 2, 0, columns, height, false });
    }

    for (const Band &band : bands) {
        const double mean = sums.Mean(band.X, band.Y, band.Width, band.Height);
        if (light ? mean < LightBandMinimum : mean > DarkBandMaximum)
            return QStringLiteral("%1 band mean %2").arg(band.Name).arg(mean, 0, 'f', 3);

        const int window = band.Horizontal ? band.Height : band.Width;
        const int length = band.Horizontal ? band.Width : band.Height;
        // Windows overlap by half their side. With a 480 window along 1200 pixels, the starts are
        // 0, 240, 480 and 720.
        const int step = std::max(1, window / 2);
        for (int offset = 0;; offset += step) {
            // The last offset is clamped so the final window ends flush with the band's end. With
            // a 36 window, offset 1170 becomes start 1164.
            const int start = std::min(offset, length - window);
            const double windowMean
                = band.Horizontal ? sums.Mean(start, band.Y, window, window) : sums.Mean(band.X, start, window, window);
            if (light ? windowMean < LightWindowMinimum : windowMean > DarkWindowMaximum)
                return QStringLiteral("%1 band window at %2 mean %3")
                    .arg(band.Name)
                    .arg(start)
                    .arg(windowMean, 0, 'f', 3);
            if (start == length - window)
                break;
        }
    }
    return std::nullopt;
}

}
