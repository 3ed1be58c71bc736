/*
 * Paints the named rail pictures procedurally. Render looks up a painter function by exact name,
 * seeds one Random stream from a hash of the name and lets the painter draw into a Side by Side
 * opaque image, so each name always gives the same pixels. Most painters draw only vector shapes
 * through the QPainter they are given. Some first end that painter, change pixels directly with
 * Noise2D and Tint, and then open a fresh painter for anything drawn on top. The painters draw
 * from the shared stream in a fixed order, so adding, removing or reordering a random call changes
 * everything that painter draws afterwards.
 */
#include "RailArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace RailArt {

namespace {

// Side as a double, so coordinates are computed in floating point.
constexpr double S = Side;
constexpr double Pi = 3.14159265358979323846;

// SplitMix64: small, fast and the same on every platform, unlike the standard distributions.
class Random
{
public:
    explicit Random(uint64_t seed)
        : m_state(seed)
    {
    }

    // Each call advances the state by a fixed increment and scrambles the result, so the sequence
    // depends only on the seed and on how many calls came before.
    uint64_t Next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The top 53 bits times 2^-53: evenly spaced values from 0 up to, but never reaching, 1.
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    // Half-open: low can come out, high never does.
    double Range(double low, double high) { return low + (high - low) * Uniform(); }
    // Both ends included: Int(0, 3) scales Uniform by 4 and truncates, giving 0, 1, 2 or 3 with
    // equal chance.
    int Int(int low, int high) { return low + static_cast<int>(Uniform() * (high - low + 1)); }

private:
    uint64_t m_state;
};

// Folds the name's UTF-8 bytes in one at a time (xor, then multiply). The same name always gives
// the same seed, and names that differ in spelling, case or spacing start from different seeds
// unless the hashes collide.
uint64_t Fnv1a(const QString &name)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (char byte : name.toUtf8()) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Smooth 1-D noise: random values at regular knots, eased between, several octaves. Values in about -1..1.
class Noise1D
{
public:
    // Draws all its values at construction, octave by octave, so building a Noise1D consumes
    // random numbers and shifts what later calls receive. Octave o has knots << o intervals: knots
    // 4 with octaves 3 gives 4, 8 and 16 intervals, holding 6, 10 and 18 values.
    Noise1D(Random &random, int knots, int octaves = 4)
        : m_octaves(octaves)
    {
        for (int octave = 0; octave < octaves; ++octave) {
            std::vector<double> values;
            // Two more values than intervals: at t = 1 the index equals the interval count, and
            // index + 1 must still be inside the vector.
            const int count = (knots << octave) + 2;
            for (int i = 0; i < count; ++i)
                values.push_back(random.Range(-1, 1));
            m_values.push_back(std::move(values));
            m_knots.push_back(knots << octave);
        }
    }

    // t in 0..1; roughness weighs the higher octaves.
    double At(double t, double roughness = 0.5) const
    {
        double sum = 0;
        double amplitude = 1;
        double total = 0;
        for (int octave = 0; octave < m_octaves; ++octave) {
            // Clamping pins any t outside 0..1 to the end knots.
            const double position = std::clamp(t, 0.0, 1.0) * m_knots[octave];
            const int index = static_cast<int>(position);
            const double f = position - index;
            // Smoothstep easing has zero slope at each knot, so the curve has no corners.
            const double eased = f * f * (3 - 2 * f);
            const auto &values = m_values[octave];
            sum += amplitude * (values[index] + (values[index + 1] - values[index]) * eased);
            total += amplitude;
            amplitude *= roughness;
        }
        // A weighted mean of values in -1..1. With roughness 0.5 and four octaves, the weights are
        // 1, 0.5, 0.25 and 0.125, for a total of 1.875.
        return sum / total;
    }

private:
    int m_octaves;
    std::vector<std::vector<double>> m_values;
    std::vector<int> m_knots;
};

// Smooth 2-D noise in 0..1 over the whole picture: a coarse random grid scaled up with smoothing, several
// octaves mixed.
std::vector<float> Noise2D(Random &random, int cells, int octaves, double roughness)
{
    const int n = Side;
    std::vector<float> field(static_cast<size_t>(n) * n, 0.0f);
    double amplitude = 1;
    double total = 0;
    for (int octave = 0; octave < octaves; ++octave) {
        // Octave o uses a (grid + 2) by (grid + 2) knot grid with grid = cells << o, drawing each
        // knot from random: cells 4 gives 36 knots, then 100, then 324.
        const int grid = cells << octave;
        std::vector<double> knots(static_cast<size_t>(grid + 2) * (grid + 2));
        for (double &value : knots)
            value = random.Uniform();
        for (int y = 0; y < n; ++y) {
            const double gy = static_cast<double>(y) / n * grid;
            const int iy = static_cast<int>(gy);
            double fy = gy - iy;
            fy = fy * fy * (3 - 2 * fy);
            for (int x = 0; x < n; ++x) {
                // gx stays below grid because x < n, so ix + 1 is at most grid and stays inside
                // the row of grid + 2 knots.
                const double gx = static_cast<double>(x) / n * grid;
                const int ix = static_cast<int>(gx);
                double fx = gx - ix;
                fx = fx * fx * (3 - 2 * fx);
                const auto k = [&](int i, int j) { return knots[static_cast<size_t>(j) * (grid + 2) + i]; };
                const double top = k(ix, iy) + (k(ix + 1, iy) - k(ix, iy)) * fx;
                const double bottom = k(ix, iy + 1) + (k(ix + 1, iy + 1) - k(ix, iy + 1)) * fx;
                field[static_cast<size_t>(y) * n + x] += static_cast<float>(amplitude * (top + (bottom - top) * fy));
            }
        }
        total += amplitude;
        amplitude *= roughness;
    }
    // Each octave's knots lie in 0..1, so dividing by the summed weights keeps the field in 0..1.
    for (float &value : field)
        value = static_cast<float>(value / total);
    return field;
}

// Lays a colour over the picture with a per-pixel weight from a function of (x, y, noise).
void Tint(QImage &image, const std::vector<float> &noise, QColor color,
          const std::function<double(int, int, double)> &weight)
{
    for (int y = 0; y < Side; ++y) {
        // Writes straight into the scan lines as QRgb, so the image must be Side by Side in a
        // 32-bit format with no painter drawing on it. The callers end their painter first and
        // open a new one afterwards.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < Side; ++x) {
            // The noise value at the same pixel is passed in, so a weight can follow the shared
            // field as well as the position.
            const double w = std::clamp(weight(x, y, noise[static_cast<size_t>(y) * Side + x]), 0.0, 1.0);
            // A zero weight leaves the pixel untouched.
            if (w <= 0)
                continue;
            const QRgb old = line[x];
            // Per-channel linear mix, rounded: with w = 0.5, a red of 100 moving toward 200
            // becomes 150. qRgb makes the pixel opaque.
            const auto mix = [w](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * w)); };
            line[x] = qRgb(mix(qRed(old), color.red()), mix(qGreen(old), color.green()), mix(qBlue(old), color.blue()));
        }
    }
}

// Smoothstep between the edges: 0 at edge0 and 1 at edge1. With edge0 above edge1 it runs
// backwards, so Smooth(0.5, 0.2, n) is 1 for n up to 0.2 and 0 from 0.5 up, which the darkening
// tints use.
double Smooth(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

void FillVertical(QPainter &p, std::initializer_list<std::pair<double, QColor>> stops)
{
    // Stops are fractions of the picture's height, from 0 at the top to 1 at the bottom.
    QLinearGradient gradient(0, 0, 0, S);
    for (const auto &[at, color] : stops)
        gradient.setColorAt(at, color);
    p.fillRect(QRectF(0, 0, S, S), gradient);
}

// The land below a ridge line that wanders around `base` (fractions of the side).
QPainterPath Ridge(const Noise1D &noise, double base, double amplitude, double roughness, double bottom = 1.0)
{
    QPainterPath path;
    path.moveTo(0, S * bottom);
    // 301 samples from left to right. The crest lies at base + amplitude × noise, in fractions of
    // the side, so base 0.3 with amplitude 0.07 keeps it within about 0.23..0.37. The path starts
    // and ends at bottom, so a bottom above 1 carries the land past the lower edge.
    for (int i = 0; i <= 300; ++i) {
        const double t = i / 300.0;
        path.lineTo(t * S, S * (base + amplitude * noise.At(t, roughness)));
    }
    path.lineTo(S, S * bottom);
    path.closeSubpath();
    return path;
}

void FillPath(QPainter &p, const QPainterPath &path, double top, double bottom, QColor upper, QColor lower)
{
    // top and bottom are fractions of the side. Outside that span the gradient holds its end
    // colours, so upper fills whatever lies above top and lower whatever lies below bottom.
    QLinearGradient gradient(0, S * top, 0, S * bottom);
    gradient.setColorAt(0, upper);
    gradient.setColorAt(1, lower);
    p.fillPath(path, gradient);
}

void Glow(QPainter &p, QPointF centre, double radius, QColor color)
{
    // Fades from color at the centre to the same colour, fully transparent, at radius, so no hard
    // edge is drawn.
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, color);
    QColor clear = color;
    clear.setAlpha(0);
    gradient.setColorAt(1, clear);
    // Leaves this pen and brush set on p for the caller.
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(centre, radius, radius);
}

void Stars(QPainter &p, Random &random, int count, QRectF area, double maxRadius, QColor color)
{
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const QPointF at(random.Range(area.left(), area.right()), random.Range(area.top(), area.bottom()));
        const double size = random.Uniform();
        // Cubing the random size keeps most stars small: size 0.5 with maxRadius 1.5 gives 0.8 +
        // 0.1875 ≈ 0.99, and only sizes near 1 approach 0.8 + maxRadius.
        const double radius = 0.8 + size * size * size * maxRadius;
        QColor c = color;
        c.setAlphaF(0.35 + 0.65 * random.Uniform());
        p.setBrush(c);
        p.drawEllipse(at, radius, radius);
    }
}

QColor Mix(QColor a, QColor b, double t)
{
    // Linear mix in RGB; the result is opaque whatever the inputs' alpha.
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

QColor Alpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// ---- Light pictures

// One mountain: a lit face left of a jagged spine from the summit down, a shaded face right of it.
void Peak(QPainter &p, Random &random, QPointF summit, double halfWidth, double baseY, QColor snow, QColor rock)
{
    // Adds steps points from from toward to. Every point except the last is displaced by up to
    // roughness in x and y, so the last one lands exactly on to and the faces meet at their
    // corners.
    const auto jagged = [&random](QPainterPath &path, QPointF from, QPointF to, int steps, double roughness) {
        for (int i = 1; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            QPointF at = from + (to - from) * t;
            if (i < steps)
                at += QPointF(random.Range(-1, 1), random.Range(-1, 1)) * roughness;
            path.lineTo(at);
        }
    };
    // The left foot is exactly halfWidth away; the right foot and the spine's foot are random, so
    // peaks come out lopsided.
    const QPointF left(summit.x() - halfWidth, baseY);
    const QPointF right(summit.x() + halfWidth * random.Range(0.8, 1.1), baseY);
    const QPointF spineFoot(summit.x() + halfWidth * random.Range(0.05, 0.35), baseY);

    QPainterPath lit;
    lit.moveTo(summit);
    jagged(lit, summit, left, 14, halfWidth * 0.05);
    lit.lineTo(spineFoot);
    // The spine is built once and joined to both faces, so lit and shaded share the same jagged
    // edge with no gap between them.
    QPainterPath spine;
    spine.moveTo(spineFoot);
    jagged(spine, spineFoot, summit, 12, halfWidth * 0.06);
    lit.connectPath(spine);
    lit.closeSubpath();

    QPainterPath shaded;
    shaded.moveTo(summit);
    jagged(shaded, summit, right, 14, halfWidth * 0.05);
    shaded.lineTo(spineFoot);
    shaded.connectPath(spine);
    shaded.closeSubpath();

    QLinearGradient snowFall(0, summit.y(), 0, baseY);
    snowFall.setColorAt(0, snow);
    snowFall.setColorAt(1, Mix(snow, rock, 0.35));
    // The shaded face is filled first and the lit face over it.
    p.fillPath(shaded, rock);
    p.fillPath(lit, snowFall);
    // A few rock bands showing through the snow of the lit face.
    p.save();
    p.setClipPath(lit);
    p.setPen(QPen(Alpha(rock, 0.55), 3, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 4; ++i) {
        // Bands start between a quarter and nine tenths of the way down the peak and slope down to
        // the right by 10..30 pixels.
        const double y = summit.y() + (baseY - summit.y()) * random.Range(0.25, 0.9);
        const double x = summit.x() - halfWidth * random.Range(0.1, 0.8);
        p.drawLine(QPointF(x, y), QPointF(x + halfWidth * random.Range(0.1, 0.3), y + random.Range(10, 30)));
    }
    p.restore();
}

void Alps(QImage &, QPainter &p, Random &random)
{
    FillVertical(p, { { 0, QColor(190, 218, 244) }, { 0.5, QColor(230, 240, 250) }, { 1, QColor(240, 244, 248) } });
    const struct
    {
        double Base, Height;
        QColor Snow, Rock;
    } ranges[] = {
        { 0.56, 0.22, QColor(236, 242, 250), QColor(196, 210, 230) },
        { 0.70, 0.24, QColor(246, 249, 252), QColor(180, 196, 218) },
        { 0.86, 0.22, QColor(252, 253, 254), QColor(176, 192, 214) },
    };
    // Three ranges, drawn back to front. Each starts a little left of the picture and adds peaks
    // until x passes 1.15 of the side, so both edges are covered.
    for (const auto &range : ranges) {
        double x = random.Range(-0.15, 0) * S;
        while (x < S * 1.15) {
            const double height = range.Height * random.Range(0.6, 1.0) * S;
            const double halfWidth = height * random.Range(0.9, 1.4);
            // Feet sit 2 pixels below the base, overlapping the snowfield drawn next, so no sky
            // shows between them.
            Peak(p, random, QPointF(x, S * range.Base - height), halfWidth, S * range.Base + 2, range.Snow, range.Rock);
            x += halfWidth * random.Range(0.7, 1.1);
        }
        // Snowfield joining the feet of the range.
        FillPath(
            p,
            [&] {
                QPainterPath field;
                field.addRect(QRectF(0, S * range.Base, S, S * (1 - range.Base)));
                return field;
            }(),
            range.Base, 1.0, Mix(range.Snow, range.Rock, 0.3), range.Snow);
    }
}

void Arctic(QImage &, QPainter &p, Random &random)
{
    FillVertical(p,
                 { { 0, QColor(196, 234, 246) },
                   { 0.44, QColor(230, 246, 251) },
                   { 0.58, QColor(200, 228, 242) },
                   { 1, QColor(222, 238, 246) } });
    // The shelf: a snow-covered top, then its ice face, standing in pale water.
    const Noise1D top(random, 7, 4);
    const Noise1D foot(random, 9, 3);
    const Noise1D streaks(random, 40, 3);
    // The shelf's top edge wanders about 1.2% of the side around 0.43, and its foot about 1%
    // around 0.58.
    const auto topY = [&](double t) { return S * (0.43 + 0.012 * top.At(t, 0.6)); };
    const auto footY = [&](double t) { return S * (0.58 + 0.01 * foot.At(t, 0.5)); };
    // The ice face is 300 vertical slices, each shaded by the streak noise at its middle. Each
    // slice reaches 0.6 pixel further right, so neighbouring antialiased slices overlap instead of
    // leaving seams.
    for (int i = 0; i < 300; ++i) {
        const double t0 = i / 300.0;
        const double t1 = (i + 1) / 300.0;
        const double shade = 0.5 + 0.5 * streaks.At((t0 + t1) / 2, 0.6);
        QPainterPath slice;
        slice.moveTo(t0 * S, topY(t0) + S * 0.025);
        slice.lineTo(t1 * S + 0.6, topY(t1) + S * 0.025);
        slice.lineTo(t1 * S + 0.6, footY(t1));
        slice.lineTo(t0 * S, footY(t0));
        slice.closeSubpath();
        QLinearGradient face(0, S * 0.45, 0, S * 0.59);
        face.setColorAt(0, Mix(QColor(226, 242, 250), QColor(186, 220, 240), shade));
        face.setColorAt(1, Mix(QColor(206, 232, 246), QColor(168, 208, 234), shade));
        p.fillPath(slice, face);
    }
    QPainterPath snow;
    // The snow cap runs along the top edge and back along a lower edge 2.5% of the side further
    // down, wobbling by up to about 6 pixels.
    snow.moveTo(0, topY(0));
    for (int i = 1; i <= 300; ++i)
        snow.lineTo(i / 300.0 * S, topY(i / 300.0));
    for (int i = 300; i >= 0; --i)
        snow.lineTo(i / 300.0 * S, topY(i / 300.0) + S * 0.025 + 6 * foot.At(i / 300.0, 0.7));
    snow.closeSubpath();
    p.fillPath(snow, QColor(252, 254, 255));
    // Floes drifting in the water below.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 26; ++i) {
        const double y = S * random.Range(0.62, 1.0);
        // Floes lower in the picture are wider: the factor is 1.22 at y = 0.62 S and 1.6 at the
        // bottom.
        const double width = random.Range(40, 160) * (0.6 + (y / S));
        const double x = random.Range(-40, S);
        p.setBrush(QColor(244, 250, 253));
        p.drawRoundedRect(QRectF(x, y, width, width * 0.08 + 4), 6, 6);
        p.setBrush(Alpha(QColor(176, 212, 232), 0.7));
        // A thin shadow just below each floe.
        p.drawRoundedRect(QRectF(x + 4, y + width * 0.08 + 3, width - 8, 3), 2, 2);
    }
}

void Autumn(QImage &, QPainter &p, Random &random)
{
    FillVertical(p, { { 0, QColor(252, 242, 214) }, { 0.5, QColor(248, 232, 192) }, { 1, QColor(244, 224, 182) } });
    Glow(p, QPointF(S * 0.5, S * 0.45), S * 0.6, Alpha(QColor(255, 246, 220), 0.8));
    const QColor leaves[] = { QColor(214, 158, 64), QColor(232, 142, 62), QColor(224, 176, 80), QColor(240, 168, 96) };
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 260; ++i) {
        // Leaves are placed up to 20 pixels beyond each edge, so some are cut off and the edges
        // are not left bare.
        const QPointF at(random.Range(-20, S + 20), random.Range(-20, S + 20));
        const double length = random.Range(10, 26);
        p.save();
        p.translate(at);
        p.rotate(random.Range(0, 360));
        QPainterPath leaf;
        leaf.moveTo(-length, 0);
        // Two quadratic curves form a pointed lens shape, 2 × length from tip to tip.
        leaf.quadTo(0, -length * 0.55, length, 0);
        leaf.quadTo(0, length * 0.55, -length, 0);
        p.setBrush(Alpha(leaves[random.Int(0, 3)], random.Range(0.55, 0.9)));
        p.drawPath(leaf);
        p.restore();
    }
}

void Birch(QImage &, QPainter &p, Random &random)
{
    FillVertical(p, { { 0, QColor(226, 242, 214) }, { 0.6, QColor(206, 232, 192) }, { 1, QColor(196, 224, 176) } });
    // Trunks run left to right, with gaps of 40..130 pixels, until the next one would start past
    // the right edge.
    double x = random.Range(-30, 20);
    while (x < S) {
        const double width = random.Range(36, 80);
        const double lean = random.Range(-0.03, 0.03) * S;
        QPainterPath trunk;
        trunk.moveTo(x, 0);
        trunk.lineTo(x + width, 0);
        trunk.lineTo(x + width + lean, S);
        trunk.lineTo(x + lean, S);
        trunk.closeSubpath();
        QLinearGradient bark(x, 0, x + width, 0);
        bark.setColorAt(0, QColor(222, 222, 214));
        bark.setColorAt(0.35, QColor(248, 248, 242));
        bark.setColorAt(1, QColor(214, 216, 206));
        p.fillPath(trunk, bark);
        p.save();
        p.setClipPath(trunk);
        p.setPen(Qt::NoPen);
        for (double y = random.Range(0, 40); y < S; y += random.Range(28, 70)) {
            // along shifts a mark by the trunk's lean at that height, so marks stay on the trunk
            // as it slants; the clip trims any overhang.
            const double along = y / S * lean;
            const double markWidth = random.Range(0.25, 0.6) * width;
            const double start = x + along + random.Range(0, width - markWidth);
            p.setBrush(Alpha(QColor(58, 56, 50), random.Range(0.6, 0.9)));
            p.drawRoundedRect(QRectF(start, y, markWidth, random.Range(3, 6)), 2, 2);
        }
        p.restore();
        x += width + random.Range(40, 130);
    }
}

void Blossom(QImage &, QPainter &p, Random &random)
{
    FillVertical(p, { { 0, QColor(252, 236, 242) }, { 1, QColor(248, 224, 234) } });
    p.setPen(QPen(QColor(206, 168, 170), 7, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 5; ++i) {
        QPainterPath branch;
        double y = random.Range(0.1, 0.9) * S;
        branch.moveTo(-10, y);
        // Each branch is a polyline in 120-pixel steps from just left of the picture, its height
        // moving by up to 70 pixels at each step.
        for (double x = 0; x < S + 100; x += 120) {
            y += random.Range(-70, 70);
            branch.lineTo(x + 120, y);
        }
        p.strokePath(branch, p.pen());
    }
    p.setPen(Qt::NoPen);
    const QColor petals[]
        = { QColor(246, 192, 212), QColor(252, 214, 228), QColor(255, 244, 248), QColor(240, 178, 202) };
    for (int i = 0; i < 420; ++i) {
        const QPointF centre(random.Range(0, S), random.Range(0, S));
        const double radius = random.Range(7, 16);
        const QColor petal = petals[random.Int(0, 3)];
        const double turn = random.Range(0, 2 * Pi);
        // Five petals at 72° steps around the centre, all turned by one random angle.
        for (int k = 0; k < 5; ++k) {
            const double a = turn + k * 2 * Pi / 5;
            p.setBrush(Alpha(petal, 0.9));
            p.drawEllipse(centre + QPointF(std::cos(a), std::sin(a)) * radius * 0.7, radius * 0.6, radius * 0.6);
        }
        p.setBrush(QColor(236, 150, 170));
        p.drawEllipse(centre, radius * 0.25, radius * 0.25);
    }
}

void Dawn(QImage &, QPainter &p, Random &random)
{
    FillVertical(p,
                 { { 0, QColor(196, 218, 244) },
                   { 0.45, QColor(236, 222, 226) },
                   { 0.75, QColor(252, 214, 184) },
                   { 1, QColor(250, 200, 166) } });
    Glow(p, QPointF(S * 0.5, S * 0.95), S * 0.55, Alpha(QColor(255, 236, 206), 0.9));
    const Noise1D drift(random, 4, 3);
    for (int i = 0; i < 7; ++i) {
        const double y = random.Range(0.15, 0.85) * S;
        const double x = random.Range(-0.2, 0.8) * S;
        const double width = random.Range(0.3, 0.6) * S;
        // Each cloud is transparent at its top and bottom edges and 70% opaque along its middle
        // line.
        QLinearGradient cloud(0, y - 10, 0, y + 14);
        cloud.setColorAt(0, Alpha(QColor(255, 240, 232), 0.0));
        cloud.setColorAt(0.5, Alpha(QColor(255, 240, 232), 0.7));
        cloud.setColorAt(1, Alpha(QColor(255, 240, 232), 0.0));
        p.setPen(Qt::NoPen);
        p.setBrush(cloud);
        // drift moves each cloud up or down by up to about 8 pixels.
        p.drawRoundedRect(QRectF(x, y - 10 + 8 * drift.At(i / 7.0), width, 24), 12, 12);
    }
}

void Desert(QImage &, QPainter &p, Random &random)
{
    FillVertical(p,
                 { { 0, QColor(214, 230, 246) },
                   { 0.3, QColor(238, 240, 240) },
                   { 0.34, QColor(246, 226, 184) },
                   { 1, QColor(238, 212, 164) } });
    const Noise1D wander(random, 5, 3);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 46; ++i) {
        // Ripples are close together near the top and spread out lower down: base is 0.36 for i =
        // 0, about 0.54 for i = 10 and about 1.008 for i = 26. At i = 27 it passes 1.02 and the
        // loop ends, so 27 ripples are drawn.
        const double base = 0.36 + i * 0.014 * (1 + i * 0.03);
        if (base > 1.02)
            break;
        QPainterPath ripple;
        const double phase = random.Range(0, 2 * Pi);
        for (int k = 0; k <= 240; ++k) {
            const double t = k / 240.0;
            const double y
                = S * (base + 0.012 * std::sin(t * 9 + phase) + 0.02 * wander.At(std::fmod(t + i * 0.07, 1.0)));
            if (k == 0)
                ripple.moveTo(0, y);
            else
                ripple.lineTo(t * S, y);
        }
        p.setPen(QPen(Alpha(QColor(214, 184, 136), 0.65), 2 + i * 0.15));
        p.drawPath(ripple);
        p.setPen(QPen(Alpha(QColor(255, 244, 220), 0.7), 1.5 + i * 0.1));
        p.drawPath(ripple.translated(0, -3 - i * 0.1));
    }
}

void Iceberg(QImage &, QPainter &p, Random &random)
{
    // Two stops at 0.5 give a hard waterline between sky and sea.
    FillVertical(p,
                 { { 0, QColor(214, 238, 246) },
                   { 0.5, QColor(236, 248, 250) },
                   { 0.5, QColor(170, 226, 226) },
                   { 1, QColor(150, 214, 218) } });
    // The berg above the waterline and its paler mass below it.
    const Noise1D top(random, 4, 4);
    QPainterPath berg;
    berg.moveTo(S * 0.08, S * 0.5);
    for (int i = 0; i <= 100; ++i) {
        const double t = i / 100.0;
        // sin(t·π) is 0 at both ends, so the berg meets the waterline at 0.08 and 0.92 of the side
        // and rises highest near the middle.
        const double profile = std::sin(t * Pi);
        berg.lineTo(S * (0.08 + 0.84 * t), S * (0.5 - profile * (0.12 + 0.05 * top.At(t, 0.6))));
    }
    berg.closeSubpath();
    FillPath(p, berg, 0.33, 0.5, QColor(255, 255, 255), QColor(226, 242, 248));
    QPainterPath below;
    below.moveTo(S * 0.04, S * 0.5);
    below.cubicTo(S * 0.1, S * 0.8, S * 0.9, S * 0.82, S * 0.96, S * 0.5);
    below.closeSubpath();
    FillPath(p, below, 0.5, 0.8, QColor(200, 240, 238), QColor(170, 226, 226));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 24; ++i) {
        const double y = S * random.Range(0.52, 1.0);
        p.setBrush(Alpha(QColor(236, 250, 250), 0.55));
        p.drawRoundedRect(QRectF(random.Range(-50, S), y, random.Range(60, 240), 4), 2, 2);
    }
}

void Lavender(QImage &, QPainter &p, Random &random)
{
    FillVertical(p,
                 { { 0, QColor(232, 228, 246) },
                   { 0.28, QColor(244, 238, 246) },
                   { 0.3, QColor(214, 222, 204) },
                   { 1, QColor(206, 216, 196) } });
    // Rows running to a vanishing point above the picture, seen as bands of flower heads.
    const QPointF vanish(S * 0.5, S * 0.05);
    const int rows = 22;
    for (int r = 0; r < rows; ++r) {
        // spread runs from about -0.95 for the first row to +0.95 for the last. Rows begin close
        // to the vanishing point and fan out to 1.6 times that spread along the bottom, so the
        // outer rows leave the picture.
        const double spread = (r - (rows - 1) / 2.0) / (rows / 2.0);
        QPainterPath row;
        row.moveTo(vanish + QPointF(spread * S * 0.02, S * 0.25));
        row.lineTo(QPointF(S * 0.5 + spread * S * 1.6 + S * 0.05, S * 1.05));
        row.lineTo(QPointF(S * 0.5 + spread * S * 1.6 - S * 0.05, S * 1.05));
        row.closeSubpath();
        FillPath(p, row, 0.3, 1.0, QColor(214, 200, 236), QColor(196, 170, 228));
    }
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 900; ++i) {
        const double y = random.Range(0.3, 1.0) * S;
        const double x = random.Range(0, S);
        // Flower heads grow with depth, from 3.8 pixels at the top of the field (y = 0.3 S) to 8
        // at the bottom.
        const double size = 2 + (y / S) * 6;
        // Two heads in every three use the darker colour.
        p.setBrush(Alpha(i % 3 ? QColor(206, 184, 238) : QColor(232, 222, 248), 0.8));
        p.drawEllipse(QPointF(x, y), size * 0.6, size);
    }
}

void Meadow(QImage &, QPainter &p, Random &random)
{
    FillVertical(p,
                 { { 0, QColor(214, 236, 250) },
                   { 0.26, QColor(236, 246, 236) },
                   { 0.3, QColor(196, 232, 166) },
                   { 1, QColor(176, 222, 146) } });
    for (int i = 0; i < 1400; ++i) {
        const double x = random.Range(0, S);
        const double y = random.Range(0.3, 1.02) * S;
        // Blades and flowers grow with y, so nearer ones look larger.
        const double height = 8 + (y / S) * 30;
        p.setPen(QPen(Alpha(QColor(150, 204, 118), 0.7), 1.5));
        p.drawLine(QPointF(x, y), QPointF(x + random.Range(-6, 6), y - height));
    }
    p.setPen(Qt::NoPen);
    const QColor flowers[]
        = { QColor(255, 255, 255), QColor(255, 236, 120), QColor(250, 190, 220), QColor(210, 200, 250) };
    for (int i = 0; i < 700; ++i) {
        const double y = random.Range(0.3, 1.0) * S;
        const double radius = 1.5 + (y / S) * 4;
        p.setBrush(flowers[random.Int(0, 3)]);
        p.drawEllipse(QPointF(random.Range(0, S), y), radius, radius);
    }
}

void Mist(QImage &, QPainter &p, Random &random)
{
    FillVertical(p, { { 0, QColor(226, 232, 240) }, { 1, QColor(238, 240, 244) } });
    const QColor layers[] = { QColor(212, 220, 232), QColor(196, 208, 224), QColor(182, 196, 214),
                              QColor(170, 186, 206), QColor(160, 178, 200) };
    for (int i = 0; i < 5; ++i) {
        const Noise1D hill(random, 3 + i, 4);
        // Five layers from 0.3 to 0.9 of the side, drawn back to front, each with one more knot
        // than the last and a darker colour.
        const double base = 0.3 + i * 0.15;
        const QPainterPath land = Ridge(hill, base, 0.07, 0.45);
        // Each layer thins into the fog below its crest.
        FillPath(p, land, base - 0.07, base + 0.2, layers[i], Mix(layers[i], QColor(236, 240, 244), 0.7));
    }
}

void Ocean(QImage &, QPainter &p, Random &random)
{
    FillVertical(p, { { 0, QColor(176, 232, 236) }, { 1, QColor(140, 214, 222) } });
    for (int band = 0; band < 28; ++band) {
        // base = band / 26, so bands 26 and 27 begin at or below the bottom edge.
        const double base = band / 26.0;
        const double phase = random.Range(0, 2 * Pi);
        const double frequency = random.Range(3, 6);
        QPainterPath wave;
        // Each wave is filled from its crest down to 1.1 of the side in a translucent colour, so
        // overlapping bands build up into darker and lighter stripes.
        wave.moveTo(0, S * 1.1);
        for (int k = 0; k <= 200; ++k) {
            const double t = k / 200.0;
            wave.lineTo(t * S, S * (base + 0.012 * std::sin(t * frequency * 2 * Pi + phase)));
        }
        wave.lineTo(S, S * 1.1);
        wave.closeSubpath();
        p.fillPath(wave, Alpha(band % 2 ? QColor(120, 200, 212) : QColor(170, 232, 236), 0.35));
        QPainterPath crest;
        // The crest repeats the fill's formula with the same phase and frequency, so the dashed
        // line follows the band's top edge.
        for (int k = 0; k <= 200; ++k) {
            const double t = k / 200.0;
            const QPointF at(t * S, S * (base + 0.012 * std::sin(t * frequency * 2 * Pi + phase)));
            if (k == 0)
                crest.moveTo(at);
            else
                crest.lineTo(at);
        }
        p.setPen(QPen(Alpha(QColor(250, 255, 255), 0.75), random.Range(2, 5), Qt::DashLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(crest);
    }
}

void Prairie(QImage &, QPainter &p, Random &random)
{
    FillVertical(p,
                 { { 0, QColor(222, 234, 246) },
                   { 0.24, QColor(246, 240, 224) },
                   { 0.28, QColor(244, 228, 170) },
                   { 1, QColor(236, 214, 150) } });
    for (int i = 0; i < 2200; ++i) {
        const double x = random.Range(0, S);
        const double y = random.Range(0.28, 1.05) * S;
        // Stalks grow taller and thicker with y.
        const double height = 10 + (y / S) * 44;
        const double sway = random.Range(2, 10);
        const QColor color = i % 3 ? QColor(220, 190, 116) : QColor(252, 238, 190);
        p.setPen(QPen(Alpha(color, 0.75), 1.2 + (y / S) * 1.5, Qt::SolidLine, Qt::RoundCap));
        QPainterPath stalk;
        stalk.moveTo(x, y);
        stalk.quadTo(x + sway * 0.3, y - height * 0.5, x + sway, y - height);
        p.drawPath(stalk);
    }
}

void Tropics(QImage &, QPainter &p, Random &random)
{
    FillVertical(p,
                 { { 0, QColor(206, 238, 248) },
                   { 0.22, QColor(228, 246, 250) },
                   { 0.24, QColor(150, 228, 222) },
                   { 0.62, QColor(120, 216, 212) },
                   { 0.66, QColor(246, 240, 222) },
                   { 1, QColor(242, 234, 212) } });
    p.setPen(QPen(Alpha(QColor(220, 250, 246), 0.7), 3));
    for (int i = 0; i < 16; ++i) {
        const double y = S * random.Range(0.26, 0.6);
        // Both ends share y, so each glint is a horizontal line.
        p.drawLine(QPointF(random.Range(0, S), y), QPointF(random.Range(0, S), y));
    }
    // Palm fronds from the two upper corners: leaflets along a curved spine.
    const QColor fronds[] = { QColor(178, 222, 150), QColor(196, 232, 164) };
    for (int f = 0; f < 10; ++f) {
        const bool left = f % 2 == 0;
        const QPointF root(left ? -S * 0.05 : S * 1.05, -S * 0.05);
        // Even fronds start above the top-left corner and odd ones above the top-right. Each pair
        // turns 12° further, so left fronds aim near 20°, 32°, 44° and so on, each jittered by up
        // to 15°.
        const double angle = (left ? 20 : 160) + random.Range(-15, 15) + (left ? 1 : -1) * (f / 2) * 12;
        const double length = S * random.Range(0.3, 0.45);
        QPainterPath spine;
        const double a = angle * Pi / 180;
        const QPointF tip = root + QPointF(std::cos(a), std::sin(a)) * length;
        // The control point sits below the midpoint, so the spine sags.
        const QPointF bend = (root + tip) / 2 + QPointF(0, length * 0.15);
        spine.moveTo(root);
        spine.quadTo(bend, tip);
        const QColor color = fronds[f % 2];
        p.setPen(QPen(color, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(spine);
        p.setPen(QPen(color, 6, Qt::SolidLine, Qt::RoundCap));
        // k starts at 2, so the stretch of spine nearest the root has no leaflets.
        for (int k = 2; k < 30; ++k) {
            const double t = k / 30.0;
            const QPointF at = spine.pointAtPercent(t);
            // Leaflets are longest at the middle of the spine and shrink to nothing at its ends.
            const double leaf = length * 0.16 * std::sin(t * Pi);
            // angleAtPercent gives degrees counter-clockwise with y pointing up; negating it suits
            // the y-down screen, and leaflets leave at 1.1 radians on either side.
            const double slope = spine.angleAtPercent(t) * Pi / 180;
            for (int side : { -1, 1 }) {
                const double la = -slope + side * 1.1;
                p.drawLine(at, at + QPointF(std::cos(la), std::sin(la)) * leaf);
            }
        }
    }
}

// ---- Dark pictures

void Canyon(QImage &image, QPainter &p, Random &random)
{
    FillVertical(p, { { 0, QColor(58, 34, 40) }, { 0.2, QColor(84, 44, 36) }, { 1, QColor(50, 24, 20) } });
    const QColor strata[]
        = { QColor(110, 50, 34), QColor(86, 38, 28), QColor(124, 62, 40), QColor(70, 30, 24), QColor(98, 46, 32) };
    const Noise1D drift(random, 4, 4);
    double base = 0.18;
    int index = 0;
    // Bands are stacked downward by random thicknesses until base reaches 1.05. Each band fills
    // from its upper edge down to 1.1 of the side, so the next band covers all of it but a strip.
    while (base < 1.05) {
        const double thickness = random.Range(0.025, 0.07);
        QPainterPath band;
        band.moveTo(0, S * 1.1);
        for (int k = 0; k <= 200; ++k) {
            const double t = k / 200.0;
            band.lineTo(t * S, S * (base + 0.05 * drift.At(t, 0.5) + 0.01 * std::sin(t * 13 + base * 40)));
        }
        band.lineTo(S, S * 1.1);
        band.closeSubpath();
        p.fillPath(band, strata[index++ % 5]);
        base += thickness;
    }
    // The painter is ended because Tint writes the pixels directly.
    p.end();
    // Shadow falling from the left wall, darkest at the bottom.
    const std::vector<float> noise = Noise2D(random, 6, 3, 0.5);
    Tint(image, noise, QColor(20, 8, 10), [](int x, int y, double n) {
        // The weight grows toward the left and the bottom: 0.6 ± 0.1 at the lower-left corner and
        // 0.25 ± 0.1 along the top, the spread coming from the noise.
        return 0.25 + 0.35 * (1 - static_cast<double>(x) / Side) * Smooth(0, Side, y) + 0.2 * (n - 0.5);
    });
}

void CityScape(QPainter &p, Random &random, QColor building, QColor window, double windowChance, double low,
               double high)
{
    p.setPen(Qt::NoPen);
    // Buildings run from just left of the picture to the right edge, each 40..120 pixels wide with
    // gaps of up to 12; about 3 in 10 get a mast.
    double x = -10;
    while (x < S) {
        const double width = random.Range(40, 120);
        const double top = S * random.Range(low, high);
        p.setBrush(building);
        p.drawRect(QRectF(x, top, width, S - top));
        if (random.Uniform() < 0.3)
            p.drawRect(QRectF(x + width * 0.4, top - 30, 4, 30));
        // Windows sit on a grid 14 pixels wide and 18 high, each lit with chance windowChance. The
        // number of random draws therefore varies with building size, which changes what later
        // rows receive.
        for (double wy = top + 12; wy < S - 8; wy += 18) {
            for (double wx = x + 8; wx < x + width - 10; wx += 14) {
                if (random.Uniform() < windowChance) {
                    p.setBrush(Alpha(window, random.Range(0.6, 1.0)));
                    p.drawRect(QRectF(wx, wy, 6, 8));
                }
            }
        }
        x += width + random.Range(0, 12);
    }
}

void CityDusk(QImage &, QPainter &p, Random &random)
{
    FillVertical(p,
                 { { 0, QColor(30, 28, 80) },
                   { 0.45, QColor(64, 46, 110) },
                   { 0.6, QColor(118, 66, 110) },
                   { 1, QColor(60, 40, 90) } });
    Glow(p, QPointF(S * 0.5, S * 0.72), S * 0.6, Alpha(QColor(150, 80, 96), 0.5));
    // The back row is drawn first, then a darker, taller front row.
    CityScape(p, random, QColor(40, 32, 78), QColor(250, 190, 120), 0.02, 0.62, 0.78);
    CityScape(p, random, QColor(24, 20, 52), QColor(255, 196, 110), 0.05, 0.44, 0.66);
}

void CityNight(QImage &, QPainter &p, Random &random)
{
    FillVertical(p, { { 0, QColor(6, 8, 16) }, { 0.6, QColor(16, 18, 32) }, { 1, QColor(10, 12, 22) } });
    Stars(p, random, 60, QRectF(0, 0, S, S * 0.4), 1.5, QColor(200, 210, 255));
    CityScape(p, random, QColor(16, 18, 30), QColor(220, 210, 160), 0.03, 0.5, 0.7);
    CityScape(p, random, QColor(6, 7, 12), QColor(236, 214, 150), 0.045, 0.36, 0.6);
}

void Dunes(QImage &, QPainter &p, Random &random)
{
    FillVertical(p,
                 { { 0, QColor(44, 36, 72) },
                   { 0.35, QColor(92, 62, 90) },
                   { 0.45, QColor(120, 76, 84) },
                   { 1, QColor(60, 36, 44) } });
    for (int i = 0; i < 6; ++i) {
        const Noise1D crest(random, 2 + i % 2, 3);
        const double base = 0.38 + i * 0.11;
        // A bottom of 1.2 carries the dune below the picture.
        const QPainterPath dune = Ridge(crest, base, 0.06, 0.3, 1.2);
        const double shade = i / 6.0;
        FillPath(p, dune, base - 0.06, base + 0.2, Mix(QColor(136, 82, 70), QColor(98, 58, 56), shade),
                 Mix(QColor(56, 34, 46), QColor(34, 20, 28), shade));
        // The lee side in deeper shadow: the same crest shifted, clipped to the dune.
        p.save();
        p.setClipPath(dune);
        // The same crest, lowered by 0.025 and moved right by 4% of the side. Clipped to the dune,
        // it leaves a shadowed strip along the right of each crest.
        p.fillPath(Ridge(crest, base + 0.025, 0.06, 0.3, 1.2).translated(S * 0.04, 0), Alpha(QColor(30, 18, 34), 0.6));
        p.restore();
    }
}

void Dusk(QImage &image, QPainter &p, Random &random)
{
    FillVertical(p,
                 { { 0, QColor(14, 18, 56) },
                   { 0.5, QColor(44, 28, 84) },
                   { 0.8, QColor(78, 34, 96) },
                   { 1, QColor(96, 40, 100) } });
    Stars(p, random, 40, QRectF(0, 0, S, S * 0.4), 1.2, QColor(230, 220, 255));
    p.end();
    const std::vector<float> noise = Noise2D(random, 3, 4, 0.5);
    Tint(image, noise, QColor(120, 56, 120), [](int x, int y, double n) {
        (void)x;
        // Colour appears only where the noise is above 0.45, and grows toward the bottom: at most
        // 0.35 where the noise is at least 0.75 and y is at least 0.9 of the side.
        const double stretch = Smooth(0.45, 0.75, n);
        return stretch * 0.35 * Smooth(0.2 * Side, 0.9 * Side, y);
    });
}

void Forest(QImage &, QPainter &p, Random &random)
{
    FillVertical(p, { { 0, QColor(40, 62, 60) }, { 0.5, QColor(30, 50, 46) }, { 1, QColor(14, 26, 22) } });
    const QColor layers[]
        = { QColor(44, 72, 62), QColor(32, 58, 48), QColor(22, 44, 34), QColor(14, 32, 24), QColor(8, 20, 14) };
    p.setPen(Qt::NoPen);
    for (int l = 0; l < 5; ++l) {
        // Five layers from 0.3 to 0.94 of the side, each with taller trees and a darker colour; a
        // layer's ground rectangle covers everything below its base.
        const double base = 0.3 + l * 0.16;
        const double height = 0.16 + l * 0.05;
        p.setBrush(layers[l]);
        p.drawRect(QRectF(0, S * base, S, S * (1.2 - base)));
        double x = random.Range(-40, 0);
        while (x < S + 40) {
            const double h = S * height * random.Range(0.7, 1.1);
            const double w = h * random.Range(0.32, 0.42);
            QPainterPath tree;
            const double top = S * base - h;
            tree.moveTo(x, top);
            // Tiers of boughs: a jagged silhouette rather than a plain triangle.
            for (int tier = 1; tier <= 4; ++tier) {
                const double ty = top + h * tier / 4.0;
                const double tw = w * tier / 4.0;
                tree.lineTo(x + tw * 0.5, ty - h * 0.06);
                tree.lineTo(x + tw, ty);
            }
            for (int tier = 4; tier >= 1; --tier) {
                const double ty = top + h * tier / 4.0;
                const double tw = w * tier / 4.0;
                tree.lineTo(x - tw, ty);
                tree.lineTo(x - tw * 0.5, ty - h * 0.06);
            }
            tree.closeSubpath();
            p.drawPath(tree);
            x += w * random.Range(0.7, 1.3);
        }
    }
}

void Galaxy(QImage &image, QPainter &p, Random &random)
{
    FillVertical(p, { { 0, QColor(18, 10, 40) }, { 1, QColor(28, 14, 52) } });
    p.end();
    const std::vector<float> noise = Noise2D(random, 4, 5, 0.55);
    // A dim band across the diagonal, dust everywhere, nothing bright at the centre.
    Tint(image, noise, QColor(96, 62, 150), [](int x, int y, double n) {
        // across is 0 on the diagonal where x = y; at across = ±0.22 the band weight is about
        // exp(-0.97) ≈ 0.38.
        const double across = (x - y) / static_cast<double>(Side);
        const double band = std::exp(-across * across / 0.05);
        return band * (0.22 + 0.45 * Smooth(0.35, 0.8, n)) + 0.18 * Smooth(0.55, 0.9, n);
    });
    // Reversed edges, so this darkens where the noise is low.
    Tint(image, noise, QColor(10, 6, 24), [](int, int, double n) { return 0.5 * Smooth(0.5, 0.2, n); });
    // A new painter after Tint, so the stars land on top of the tinted pixels.
    QPainter stars(&image);
    stars.setRenderHint(QPainter::Antialiasing);
    Stars(stars, random, 900, QRectF(0, 0, S, S), 1.4, QColor(236, 228, 255));
    Stars(stars, random, 60, QRectF(0, 0, S, S), 2.6, QColor(255, 240, 250));
}

void MoonlitSea(QImage &, QPainter &p, Random &random)
{
    FillVertical(p,
                 { { 0, QColor(8, 14, 42) },
                   { 0.48, QColor(22, 34, 76) },
                   { 0.5, QColor(14, 24, 60) },
                   { 1, QColor(6, 12, 34) } });
    Stars(p, random, 120, QRectF(0, 0, S, S * 0.45), 1.3, QColor(220, 226, 255));
    const QPointF moon(S * 0.27, S * 0.16);
    Glow(p, moon, S * 0.16, Alpha(QColor(140, 150, 200), 0.35));
    p.setBrush(QColor(236, 236, 222));
    p.drawEllipse(moon, S * 0.04, S * 0.04);
    // The glitter path: short bright dashes below the moon, spreading towards the viewer.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 520; ++i) {
        const double t = random.Uniform();
        // t spreads the glitter from the horizon at 0.5 of the side down to the bottom; lower
        // dashes are wider and scattered across a wider band.
        const double y = S * (0.5 + 0.5 * t);
        const double spread = S * (0.015 + 0.06 * t);
        // Multiplying by a second uniform value packs dashes toward the moon's x.
        const double x = moon.x() + random.Range(-1, 1) * spread * random.Uniform();
        const double width = 4 + t * 18;
        p.setBrush(Alpha(QColor(220, 226, 240), random.Range(0.25, 0.7)));
        p.drawRoundedRect(QRectF(x - width / 2, y, width, 1.5 + t * 2), 1, 1);
    }
    p.setPen(QPen(Alpha(QColor(60, 80, 130), 0.35), 1.5));
    for (int i = 0; i < 60; ++i) {
        const double y = S * random.Range(0.52, 1.0);
        const double x = random.Range(-50, S);
        p.drawLine(QPointF(x, y), QPointF(x + random.Range(40, 160), y));
    }
}

void Night(QImage &, QPainter &p, Random &random)
{
    FillVertical(p, { { 0, QColor(4, 8, 30) }, { 0.6, QColor(12, 22, 60) }, { 1, QColor(24, 40, 88) } });
    Stars(p, random, 700, QRectF(0, 0, S, S), 1.5, QColor(230, 236, 255));
    Stars(p, random, 40, QRectF(0, 0, S, S), 2.8, QColor(255, 250, 236));
}

void NorthernLights(QImage &image, QPainter &p, Random &random)
{
    FillVertical(p, { { 0, QColor(4, 10, 22) }, { 0.7, QColor(8, 22, 34) }, { 1, QColor(6, 14, 20) } });
    Stars(p, random, 300, QRectF(0, 0, S, S), 1.2, QColor(220, 240, 255));
    p.end();
    // Curtains: bright along a wavy lower hem, fading upwards, with fine vertical rays.
    const Noise1D hem(random, 3, 4);
    const Noise1D hem2(random, 4, 4);
    const Noise1D rays(random, 60, 2);
    // Hem heights and ray strengths are computed once per column, ahead of the per-pixel passes.
    std::vector<double> hemY(Side), hem2Y(Side), ray(Side);
    for (int x = 0; x < Side; ++x) {
        const double t = static_cast<double>(x) / Side;
        hemY[x] = S * (0.62 + 0.12 * hem.At(t, 0.5));
        hem2Y[x] = S * (0.42 + 0.14 * hem2.At(t, 0.5));
        ray[x] = 0.6 + 0.4 * rays.At(t, 0.4);
    }
    const std::vector<float> noise = Noise2D(random, 5, 2, 0.5);
    // The returned weight function keeps references to line and ray, which live until this
    // function ends, past both Tint calls.
    const auto curtain = [&](const std::vector<double> &line, double height, double strength) {
        return [&line, height, strength, &ray](int x, int y, double n) {
            // above is how far the pixel lies above the hem; a pixel more than 12 pixels below it
            // gets nothing.
            const double above = line[x] - y;
            if (above < -12)
                return 0.0;
            const double hemFade = Smooth(-12, 4, above);
            // Brightness decays upward: at S × height above the hem it is e⁻¹ ≈ 0.37 of its value
            // at the hem.
            const double rise = std::exp(-std::max(0.0, above) / (S * height));
            return strength * hemFade * rise * ray[x] * (0.7 + 0.6 * n);
        };
    };
    Tint(image, noise, QColor(60, 200, 130), curtain(hemY, 0.16, 0.42));
    Tint(image, noise, QColor(40, 170, 170), curtain(hem2Y, 0.12, 0.32));
    // The ground is drawn last, over the curtains, with a new painter.
    QPainter land(&image);
    land.setRenderHint(QPainter::Antialiasing);
    const Noise1D ground(random, 4, 4);
    land.fillPath(Ridge(ground, 0.9, 0.04, 0.5), QColor(4, 8, 10));
}

void Rainforest(QImage &, QPainter &p, Random &random)
{
    FillVertical(p, { { 0, QColor(14, 36, 22) }, { 1, QColor(8, 24, 14) } });
    p.setPen(Qt::NoPen);
    for (int layer = 0; layer < 4; ++layer) {
        // light is 1, 0.78, 0.56 and 0.34, so each later layer is drawn on top and darker.
        const double light = 1.0 - layer * 0.22;
        for (int i = 0; i < 260; ++i) {
            const QPointF at(random.Range(-40, S + 40), random.Range(-40, S + 40));
            const double length = random.Range(30, 90);
            const QColor base(static_cast<int>(random.Range(18, 46) * light),
                              static_cast<int>(random.Range(50, 96) * light),
                              static_cast<int>(random.Range(24, 48) * light));
            p.save();
            p.translate(at);
            p.rotate(random.Range(0, 360));
            QPainterPath leaf;
            leaf.moveTo(0, 0);
            leaf.cubicTo(length * 0.3, -length * 0.35, length * 0.8, -length * 0.25, length, 0);
            leaf.cubicTo(length * 0.8, length * 0.25, length * 0.3, length * 0.35, 0, 0);
            p.setBrush(base);
            p.drawPath(leaf);
            p.setPen(QPen(base.lighter(125), 1.2));
            p.drawLine(QPointF(0, 0), QPointF(length * 0.95, 0));
            p.setPen(Qt::NoPen);
            p.restore();
        }
    }
}

void Savanna(QImage &, QPainter &p, Random &random)
{
    FillVertical(p,
                 { { 0, QColor(46, 16, 24) },
                   { 0.45, QColor(104, 36, 24) },
                   { 0.62, QColor(150, 60, 28) },
                   { 0.66, QColor(40, 16, 12) },
                   { 1, QColor(22, 10, 8) } });
    Glow(p, QPointF(S * 0.62, S * 0.66), S * 0.3, Alpha(QColor(190, 84, 34), 0.45));
    const QColor silhouette(20, 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(silhouette);
    const Noise1D ground(random, 5, 3);
    // A thin strip of ground near 0.655 of the side, with the trees rooted at 0.66.
    p.drawPath(Ridge(ground, 0.655, 0.01, 0.5));
    double x = random.Range(0, 120);
    while (x < S) {
        const double height = S * random.Range(0.1, 0.2);
        const double groundY = S * 0.66;
        const double top = groundY - height;
        const double canopy = height * random.Range(1.1, 1.7);
        p.setPen(QPen(silhouette, height * 0.06, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x, groundY), QPointF(x + height * 0.05, top + height * 0.1));
        p.drawLine(QPointF(x + height * 0.03, top + height * 0.45), QPointF(x - canopy * 0.25, top + height * 0.12));
        p.drawLine(QPointF(x + height * 0.03, top + height * 0.45), QPointF(x + canopy * 0.3, top + height * 0.1));
        p.setPen(Qt::NoPen);
        // The flat crown, drawn as overlapping flattened clumps.
        for (int c = 0; c < 7; ++c) {
            const double cx = x + (c / 6.0 - 0.5) * canopy;
            const double cy = top + height * 0.08 + random.Range(-0.04, 0.04) * height;
            p.drawEllipse(QPointF(cx, cy), canopy * random.Range(0.12, 0.18), height * random.Range(0.07, 0.11));
        }
        // The next tree is at least a full canopy width further on.
        x += canopy + S * random.Range(0.05, 0.25);
    }
}

void Snowfall(QImage &image, QPainter &p, Random &random)
{
    FillVertical(p, { { 0, QColor(24, 30, 44) }, { 0.7, QColor(40, 48, 62) }, { 1, QColor(56, 64, 78) } });
    p.end();
    const std::vector<float> noise = Noise2D(random, 3, 3, 0.5);
    Tint(image, noise, QColor(70, 80, 96), [](int, int, double n) { return 0.4 * Smooth(0.45, 0.8, n); });
    QPainter flakes(&image);
    flakes.setRenderHint(QPainter::Antialiasing);
    Stars(flakes, random, 900, QRectF(0, 0, S, S), 2.5, QColor(236, 240, 248));
    flakes.setPen(Qt::NoPen);
    for (int i = 0; i < 70; ++i) {
        const QPointF at(random.Range(0, S), random.Range(0, S));
        const double radius = random.Range(4, 7);
        // A glow of 1.8 times the radius gives soft, blurred flakes.
        Glow(flakes, at, radius * 1.8, Alpha(QColor(240, 244, 252), 0.5));
    }
}

void Space(QImage &, QPainter &p, Random &random)
{
    p.fillRect(QRectF(0, 0, S, S), QColor(3, 3, 8));
    Stars(p, random, 500, QRectF(0, 0, S, S), 1.2, QColor(230, 230, 255));
    Stars(p, random, 30, QRectF(0, 0, S, S), 2.2, QColor(255, 246, 230));
    // A faint planet, lit from the upper left, well away from the centre.
    const QPointF planet(S * 0.78, S * 0.22);
    const double radius = S * 0.08;
    // The gradient's centre is moved toward the upper left and reaches 1.6 radii, so the disc's
    // far side is close to the background colour.
    QRadialGradient body(planet - QPointF(radius * 0.45, radius * 0.45), radius * 1.6);
    body.setColorAt(0, QColor(96, 104, 140));
    body.setColorAt(0.6, QColor(40, 44, 66));
    body.setColorAt(1, QColor(8, 8, 16));
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawEllipse(planet, radius, radius);
    Glow(p, planet, radius * 1.3, Alpha(QColor(70, 80, 120), 0.18));
}

void Storm(QImage &image, QPainter &p, Random &random)
{
    FillVertical(p, { { 0, QColor(34, 38, 48) }, { 1, QColor(46, 52, 62) } });
    Glow(p, QPointF(S * 0.7, S * 0.38), S * 0.3, Alpha(QColor(150, 150, 200), 0.35));
    p.end();
    const std::vector<float> noise = Noise2D(random, 4, 5, 0.55);
    Tint(image, noise, QColor(78, 86, 100), [](int, int, double n) { return 0.8 * Smooth(0.45, 0.8, n); });
    Tint(image, noise, QColor(18, 20, 28), [](int, int, double n) { return 0.7 * Smooth(0.5, 0.2, n); });
    QPainter bolt(&image);
    bolt.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    QPointF at(S * 0.72, S * 0.3);
    path.moveTo(at);
    // Each step moves 16..40 pixels down and -22..18 sideways, until the bolt passes 0.62 of the
    // side.
    while (at.y() < S * 0.62) {
        at += QPointF(random.Range(-22, 18), random.Range(16, 40));
        path.lineTo(at);
    }
    bolt.setPen(QPen(Alpha(QColor(190, 196, 240), 0.25), 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    bolt.drawPath(path);
    bolt.setPen(QPen(Alpha(QColor(230, 232, 255), 0.6), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    bolt.drawPath(path);
}

void Volcano(QImage &image, QPainter &p, Random &random)
{
    FillVertical(p, { { 0, QColor(30, 24, 24) }, { 1, QColor(22, 18, 18) } });
    p.end();
    const std::vector<float> noise = Noise2D(random, 8, 4, 0.6);
    Tint(image, noise, QColor(52, 44, 42), [](int, int, double n) { return Smooth(0.5, 0.85, n); });
    Tint(image, noise, QColor(10, 8, 8), [](int, int, double n) { return 0.8 * Smooth(0.45, 0.15, n); });
    QPainter seams(&image);
    seams.setRenderHint(QPainter::Antialiasing);
    // Cracks that wander and fork; each drawn as a wide dim glow under a thin hot core.
    for (int i = 0; i < 14; ++i) {
        QPointF at(random.Range(0, S), random.Range(0, S));
        double heading = random.Range(0, 2 * Pi);
        QPainterPath crack;
        crack.moveTo(at);
        const int steps = random.Int(10, 26);
        for (int k = 0; k < steps; ++k) {
            // A random walk: the heading turns by up to 0.7 radians at each step of 12..30 pixels.
            heading += random.Range(-0.7, 0.7);
            at += QPointF(std::cos(heading), std::sin(heading)) * random.Range(12, 30);
            crack.lineTo(at);
        }
        // Each crack is stroked three times over the same path: a wide translucent glow, a medium
        // core, then a thin bright line.
        seams.setPen(QPen(Alpha(QColor(200, 60, 20), 0.3), 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        seams.drawPath(crack);
        seams.setPen(QPen(QColor(255, 126, 36), random.Range(2, 4), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        seams.drawPath(crack);
        seams.setPen(QPen(QColor(255, 214, 120), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        seams.drawPath(crack);
    }
}

using Painter = void (*)(QImage &, QPainter &, Random &);

// Keys are exact display names, so lookups are case and space sensitive; the map is built once, on
// first use.
const std::map<QString, Painter> &Painters()
{
    static const std::map<QString, Painter> painters = {
        { QStringLiteral("Alps"), Alps },
        { QStringLiteral("Arctic"), Arctic },
        { QStringLiteral("Autumn"), Autumn },
        { QStringLiteral("Birch"), Birch },
        { QStringLiteral("Blossom"), Blossom },
        { QStringLiteral("Canyon"), Canyon },
        { QStringLiteral("City Dusk"), CityDusk },
        { QStringLiteral("City Night"), CityNight },
        { QStringLiteral("Dawn"), Dawn },
        { QStringLiteral("Desert"), Desert },
        { QStringLiteral("Dunes"), Dunes },
        { QStringLiteral("Dusk"), Dusk },
        { QStringLiteral("Forest"), Forest },
        { QStringLiteral("Galaxy"), Galaxy },
        { QStringLiteral("Iceberg"), Iceberg },
        { QStringLiteral("Lavender"), Lavender },
        { QStringLiteral("Meadow"), Meadow },
        { QStringLiteral("Mist"), Mist },
        { QStringLiteral("Moonlit Sea"), MoonlitSea },
        { QStringLiteral("Night"), Night },
        { QStringLiteral("Northern Lights"), NorthernLights },
        { QStringLiteral("Ocean"), Ocean },
        { QStringLiteral("Prairie"), Prairie },
        { QStringLiteral("Rainforest"), Rainforest },
        { QStringLiteral("Savanna"), Savanna },
        { QStringLiteral("Snowfall"), Snowfall },
        { QStringLiteral("Space"), Space },
        { QStringLiteral("Storm"), Storm },
        { QStringLiteral("Tropics"), Tropics },
        { QStringLiteral("Volcano"), Volcano },
    };
    return painters;
}

}

QImage Render(const QString &name)
{
    const auto found = Painters().find(name);
    // An unknown name gives a null QImage.
    if (found == Painters().end())
        return {};
    // Opaque 32-bit pixels, as Tint expects; black stays wherever a painter leaves a pixel
    // unpainted.
    QImage image(Side, Side, QImage::Format_RGB32);
    image.fill(Qt::black);
    // Seeded from the name, so Render gives the same picture for the same name on each call.
    Random random(Fnv1a(name));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        found->second(image, painter, random);
        // Painters that work on pixels end the painter themselves; ending twice is harmless.
        if (painter.isActive())
            painter.end();
    }
    return image;
}

}
