// Drawing onto surfaces. Shapes are flattened to polygons and rasterized by exact
// signed-area accumulation (each pixel gets the fraction of its square the shape
// covers), then composited source-over with their paint.
#include "gfx/canvas.h"

#include "gfx/backend.h"
#include "math/fpmath.h"

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Largest distance between a flattened arc and the true curve, in pixels.
constexpr double kFlatness = 0.05;

// Picks the chord count so that no chord's sagitta, r*(1 - cos(step/2)), exceeds kFlatness.
// Solving for the step gives 2*acos(1 - kFlatness/r). For r = 10 the step is about 0.2 rad, so a
// full turn of 2*pi needs ceil(31.4) = 32 chords. The radius is floored at 1e-3 so the division
// stays finite. Radii at or below kFlatness take quarter turns. The result is held to 1..4096.
int arcSegments(float radius, float sweepDegrees)
{
    double r = std::max(std::fabs(static_cast<double>(radius)), 1e-3);
    double step = r <= kFlatness ? kPi / 2 : 2 * fpm::acos(1 - kFlatness / r);
    double sweep = std::fabs(static_cast<double>(sweepDegrees)) * kPi / 180;
    int n = static_cast<int>(std::ceil(sweep / step));
    return std::clamp(n, 1, 4096);
}

// Chords cut inside a curve; pushing the polygon's corners out by this factor
// makes its area equal to the curve's, so flattened circles are neither lighter
// nor smaller than true ones.
double chordAreaCorrection(double stepDegrees)
{
    double a = std::fabs(stepDegrees) * kPi / 180;
    if (a < 1e-6)
        return 1;
    // A polygon of chords each spanning a has area r*r*(n/2)*sin(a), against r*r*(n/2)*a for the
    // curve, so scaling the radius by sqrt(a/sin a) evens them. For 90-degree chords the factor is
    // sqrt(1.5708/1), about 1.253.
    return std::sqrt(a / fpm::sin(a));
}

// Angles are in degrees: 0 points along +x and 90 along +y.
PointF pointOnArc(PointF c, float rx, float ry, double degrees)
{
    double a = degrees * kPi / 180;
    return PointF{static_cast<float>(c.x + rx * fpm::cos(a)), static_cast<float>(c.y + ry * fpm::sin(a))};
}

// Reversing a contour's winding flips the sign of its coverage. Inside an unreversed contour it
// cancels to zero, which is how strokes cut their holes.
void reverseLast(std::vector<std::vector<PointF>>& contours)
{
    std::reverse(contours.back().begin(), contours.back().end());
}

// ---- the coverage rasterizer ----

// v limited to 0..limit, with NaN (from absurd input) going to 0.
float inRange(float v, float limit)
{
    // Comparisons with NaN are false, so NaN falls through to 0.
    return v > 0 ? (v < limit ? v : limit) : 0;
}

// Points further out than this are moved in: far beyond any surface, and small
// enough that the rasterizer's arithmetic stays finite.
constexpr float kFarAway = 1e7f;

// A rectangular region of the surface with one accumulation cell per pixel plus
// two spare columns, so edges at the right border need no special case.
class Accumulator
{
public:
    // The cells live in the caller's vector and are zeroed here, so one buffer serves every fill.
    // Column indices reach width+1 in addLine, which the two spare columns hold.
    Accumulator(std::vector<float>& cells, Rect region) : cells_(cells), region_(region)
    {
        stride_ = region.width() + 2;
        cells_.assign(static_cast<std::size_t>(stride_) * region.height(), 0.0f);
    }

    // An edge in device coordinates; the direction decides the sign.
    void addEdge(PointF p0, PointF p1)
    {
        // Region-local coordinates from here on.
        float x0 = p0.x - region_.left, y0 = p0.y - region_.top;
        float x1 = p1.x - region_.left, y1 = p1.y - region_.top;
        // A horizontal edge adds no signed area.
        if (y0 == y1)
            return;
        float w = static_cast<float>(region_.width());
        // Split where the edge crosses the region's left and right borders. Parts
        // left of the region still count (they cover every pixel to their right)
        // and are moved onto the border; parts right of it change nothing.
        float ts[4];
        // The parameters where the edge crosses x = 0 or x = w, sorted, cut it into pieces that
        // each lie wholly on one side of a border.
        int n = 0;
        ts[n++] = 0;
        if (x0 != x1) {
            for (float border : {0.0f, w}) {
                float t = (border - x0) / (x1 - x0);
                if (t > 0 && t < 1)
                    ts[n++] = t;
            }
        }
        ts[n++] = 1;
        std::sort(ts, ts + n);
        for (int i = 0; i + 1 < n; ++i) {
            float ta = ts[i], tb = ts[i + 1];
            // Skips an empty piece from a repeated parameter.
            if (tb <= ta)
                continue;
            float ax = x0 + (x1 - x0) * ta, ay = y0 + (y1 - y0) * ta;
            // The last piece ends exactly at p1, so rounding in the interpolation cannot leave a
            // gap to the next edge.
            float bx = i + 2 == n ? x1 : x0 + (x1 - x0) * tb;
            float by = i + 2 == n ? y1 : y0 + (y1 - y0) * tb;
            // The pieces never straddle a border, so their midpoints tell which side they are on.
            float mid = (ax + bx) * 0.5f;
            if (mid >= w)
                continue;
            // A piece left of the region becomes a vertical segment at x = 0. For example, a
            // rising piece from (-5, 2) to (-3, 6) adds its height to column 0 of rows 2..5, and
            // the running sum then carries it across the whole row.
            if (mid <= 0)
                ax = bx = 0;
            addLine(ax, ay, bx, by);
        }
    }

    // Coverage of row y at columns 0..width-1, as the running sum of its cells.
    template <class PixelFn> void forEachCovered(PixelFn&& fn) const
    {
        // The running sum of a row's cells is the signed area to the right of every edge met so
        // far. Its magnitude is clamped to 1, so either winding fills and overlapping contours do
        // not exceed full coverage. Coverage below 1/1024 is skipped. The spare columns are never
        // read.
        int w = region_.width();
        for (int y = 0; y < region_.height(); ++y) {
            const float* row = cells_.data() + static_cast<std::size_t>(y) * stride_;
            float sum = 0;
            for (int x = 0; x < w; ++x) {
                sum += row[x];
                float c = std::min(1.0f, std::fabs(sum));
                if (c > 1.0f / 1024)
                    fn(region_.left + x, region_.top + y, c);
            }
        }
    }

private:
    // Adds, for each row the edge crosses, the changes in coverage that the running sum turns into
    // per-pixel areas. The edge is turned to run downward, and dir keeps its original sign.
    void addLine(float x0, float y0, float x1, float y1)
    {
        if (y0 == y1)
            return;
        float dir = 1;
        if (y0 > y1) {
            dir = -1;
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        int h = region_.height();
        float w = static_cast<float>(region_.width());
        float dxdy = (x1 - x0) / (y1 - y0);
        float x = x0;
        // Moves the start to y = 0 along the edge when it begins above the region.
        if (y0 < 0)
            x -= y0 * dxdy;
        // Rows from floor(y0) to ceil(y1), clipped to 0..h.
        int yStart = static_cast<int>(std::floor(std::max(y0, 0.0f)));
        int yEnd = static_cast<int>(std::ceil(std::min(y1, static_cast<float>(h))));
        for (int y = yStart; y < yEnd; ++y) {
            float* row = cells_.data() + static_cast<std::size_t>(y) * stride_;
            // dy is the part of this row's unit height the edge spans.
            float dy = std::min(static_cast<float>(y + 1), y1) - std::max(static_cast<float>(y), y0);
            float xNext = x + dxdy * dy;
            float d = dy * dir;
            // The x span of the edge in this row, held to 0..w.
            float xa = inRange(std::min(x, xNext), w);
            float xb = inRange(std::max(x, xNext), w);
            float xaFloor = std::floor(xa);
            int xai = static_cast<int>(xaFloor);
            int xbi = static_cast<int>(std::ceil(xb));
            // For a vertical edge at x = 2.25 with d = 1: xm = 0.25, cell 2 gets 0.75 and cell 3
            // gets 0.25. Pixel 2 is then 0.75 covered and pixels from 3 on are fully covered.
            if (xbi <= xai + 1) {
                // The edge stays within one pixel column on this row.
                float xm = 0.5f * (xa + xb) - xaFloor;
                row[xai] += d - d * xm;
                row[xai + 1] += d * xm;
            } else {
                // Spanning several columns, s is the height per unit of x. a0 and am are the
                // triangles cut off in the first and last columns. The increments always total d.
                // For example, xa = 0.5, xb = 2.5, d = 1 give s = 0.5, a0 = am = 0.0625, and cells
                // 0..3 get 0.0625, 0.4375, 0.4375 and 0.0625. Their running sums are 0.0625, 0.5,
                // 0.9375 and 1.
                float s = 1.0f / (xb - xa);
                float xaFrac = xa - xaFloor;
                float a0 = 0.5f * s * (1 - xaFrac) * (1 - xaFrac);
                float xbFrac = xb - static_cast<float>(xbi) + 1;
                float am = 0.5f * s * xbFrac * xbFrac;
                row[xai] += d * a0;
                if (xbi == xai + 2) {
                    row[xai + 1] += d * (1 - a0 - am);
                } else {
                    // a1 is the coverage through the second column. Each whole middle column adds
                    // s.
                    float a1 = s * (1.5f - xaFrac);
                    row[xai + 1] += d * (a1 - a0);
                    for (int xi = xai + 2; xi < xbi - 1; ++xi)
                        row[xi] += d * s;
                    float a2 = a1 + static_cast<float>(xbi - xai - 3) * s;
                    row[xbi - 1] += d * (1 - a2 - am);
                }
                row[xbi] += d * am;
            }
            x = xNext;
        }
    }

    // The caller's buffer, reused between fills.
    std::vector<float>& cells_;
    Rect region_;
    int stride_ = 0;
};

// Rounds to nearest by adding 0.5 before the conversion truncates.
std::uint8_t toByte(float v)
{
    return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

} // namespace

// ---- Paint ----

Paint Paint::linear(PointF from, Color fromColour, PointF to, Color toColour)
{
    return linear(from, to, {{0, fromColour}, {1, toColour}});
}

Paint Paint::linear(PointF from, PointF to, std::vector<GradientStop> stops)
{
    Paint p;
    p.kind_ = Kind::Linear;
    p.a_ = from;
    p.b_ = to;
    p.stops_ = std::move(stops);
    // The stable sort keeps stops at equal positions in their given order, which gives a hard step
    // between their colours.
    std::stable_sort(p.stops_.begin(), p.stops_.end(),
                     [](const GradientStop& x, const GradientStop& y) { return x.position < y.position; });
    // With no stops every point is transparent, so later code can rely on front() and back().
    if (p.stops_.empty())
        p.stops_.push_back({0, Color::transparent()});
    return p;
}

Paint Paint::vertical(float top, Color topColour, float bottom, Color bottomColour)
{
    return linear(PointF{0, top}, topColour, PointF{0, bottom}, bottomColour);
}

Paint Paint::horizontal(float left, Color leftColour, float right, Color rightColour)
{
    return linear(PointF{left, 0}, leftColour, PointF{right, 0}, rightColour);
}

Paint Paint::radial(PointF centre, float radius, Color inner, Color outer)
{
    return radial(centre, radius, {{0, inner}, {1, outer}});
}

Paint Paint::radial(PointF centre, float radius, std::vector<GradientStop> stops)
{
    // A radial paint reuses the linear setup for its sorted stops. The centre is kept in a_, and
    // only the distance from it counts.
    Paint p = linear(centre, centre, std::move(stops));
    p.kind_ = Kind::Radial;
    p.radius_ = radius;
    return p;
}

// Writes alpha, red, green and blue as 0..255 floats, with the colours premultiplied by alpha.
void Paint::colourAt(float x, float y, float out[4]) const
{
    auto premultiplied = [](Color c, float v[4]) {
        float a = c.a / 255.0f;
        v[0] = c.a;
        v[1] = c.r * a;
        v[2] = c.g * a;
        v[3] = c.b * a;
    };
    if (kind_ == Kind::Solid) {
        premultiplied(colour_, out);
        return;
    }
    float t = 0;
    if (kind_ == Kind::Linear) {
        float dx = b_.x - a_.x, dy = b_.y - a_.y;
        float len2 = dx * dx + dy * dy;
        // This is the projection onto from->to as a fraction of its length. From (0,0) to (10,0),
        // a point at x = 5 gives t = 0.5. A zero-length gradient gives t = 0, the first stop.
        t = len2 > 0 ? ((x - a_.x) * dx + (y - a_.y) * dy) / len2 : 0;
    } else {
        float dx = x - a_.x, dy = y - a_.y;
        t = radius_ > 0 ? std::sqrt(dx * dx + dy * dy) / radius_ : 0;
    }
    if (t <= stops_.front().position) {
        premultiplied(stops_.front().colour, out);
        return;
    }
    if (t >= stops_.back().position) {
        premultiplied(stops_.back().colour, out);
        return;
    }
    // Finds the first stop at or past t, with its predecessor at or before t.
    std::size_t i = 1;
    while (i + 1 < stops_.size() && stops_[i].position < t)
        ++i;
    const GradientStop& s0 = stops_[i - 1];
    const GradientStop& s1 = stops_[i];
    float span = s1.position - s0.position;
    // Two stops at one position give f = 1, the later stop's colour.
    float f = span > 0 ? (t - s0.position) / span : 1;
    float c0[4], c1[4];
    premultiplied(s0.colour, c0);
    premultiplied(s1.colour, c1);
    for (int k = 0; k < 4; ++k)
        out[k] = c0[k] + (c1[k] - c0[k]) * f;
}

// ---- Path ----

void Path::moveTo(PointF p)
{
    // Each moveTo starts a new contour.
    contours_.push_back({p});
    open_ = true;
}

void Path::lineTo(PointF p)
{
    // A lineTo with no open contour starts one at its point.
    if (!open_)
        moveTo(p);
    else
        contours_.back().push_back(p);
}

// Only ends the contour. The fill always joins a contour's last point to its first.
void Path::close()
{
    open_ = false;
}

void Path::addRect(RectF r, bool reverse)
{
    // Closing first keeps a later lineTo from extending this rectangle.
    close();
    contours_.push_back({{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}});
    if (reverse)
        reverseLast(contours_);
}

void Path::addRoundRect(RectF r, float radius, bool reverse)
{
    // The radius is limited to half the shorter side. A zero, negative or NaN radius gives a plain
    // rectangle.
    radius = std::min(radius, std::min(r.width(), r.height()) * 0.5f);
    if (!(radius > 0)) {
        addRect(r, reverse);
        return;
    }
    close();
    // The arc after close() starts a new contour. Each later arc's first lineTo draws a straight
    // side from the previous corner.
    arcTo(PointF{r.right - radius, r.top + radius}, radius, radius, 270, 90);
    arcTo(PointF{r.right - radius, r.bottom - radius}, radius, radius, 0, 90);
    arcTo(PointF{r.left + radius, r.bottom - radius}, radius, radius, 90, 90);
    arcTo(PointF{r.left + radius, r.top + radius}, radius, radius, 180, 90);
    close();
    if (reverse)
        reverseLast(contours_);
}

void Path::addEllipse(RectF r, bool reverse)
{
    close();
    float rx = r.width() * 0.5f, ry = r.height() * 0.5f;
    PointF c = r.centre();
    // Small ellipses still get at least 8 chords.
    int n = std::max(8, arcSegments(std::max(rx, ry), 360));
    double k = chordAreaCorrection(360.0 / n);
    rx = static_cast<float>(rx * k);
    ry = static_cast<float>(ry * k);
    std::vector<PointF> points;
    points.reserve(n);
    for (int i = 0; i < n; ++i)
        points.push_back(pointOnArc(c, rx, ry, 360.0 * i / n));
    contours_.push_back(std::move(points));
    if (reverse)
        reverseLast(contours_);
}

// Appends n+1 points to the open contour, or starts one. The inner points are pushed out by the
// area correction.
void Path::arcTo(PointF centre, float radiusX, float radiusY, float startDegrees, float sweepDegrees)
{
    int n = arcSegments(std::max(radiusX, radiusY), sweepDegrees);
    double k = chordAreaCorrection(static_cast<double>(sweepDegrees) / n);
    float rx = static_cast<float>(radiusX * k), ry = static_cast<float>(radiusY * k);
    for (int i = 0; i <= n; ++i) {
        PointF p = pointOnArc(centre, rx, ry, startDegrees + static_cast<double>(sweepDegrees) * i / n);
        // The ends stay exactly on the arc, where strokes and caps join.
        if (i == 0 || i == n)
            p = pointOnArc(centre, radiusX, radiusY,
                           startDegrees + static_cast<double>(sweepDegrees) * i / n);
        lineTo(p);
    }
}

// ---- Canvas ----

Canvas::Canvas(Surface& target) : target_(&target), clip_(target.bounds()) {}

void Canvas::save()
{
    // Saves only the origin and the clip, which restore puts back.
    stack_.push_back(State{origin_, clip_});
}

void Canvas::restore()
{
    // A restore without a matching save is ignored.
    if (stack_.empty())
        return;
    origin_ = stack_.back().origin;
    clip_ = stack_.back().clip;
    stack_.pop_back();
}

void Canvas::translate(int dx, int dy)
{
    // The clip stays in device coordinates, so translating does not move it.
    origin_.x += dx;
    origin_.y += dy;
}

void Canvas::clipTo(Rect r)
{
    // Clipping only narrows, and restore is the way back to a wider clip.
    clip_ = clip_.intersect(toDevice(r));
}

Rect Canvas::clip() const
{
    // Gives the clip in the current translated coordinates.
    return clip_.offset(-origin_.x, -origin_.y);
}

void Canvas::fillRect(Rect r, Color c)
{
    Pixel p = premultiply(c);
    // A fully transparent colour changes nothing. An opaque one is filled without blending.
    if (pixelA(p) == 0)
        return;
    Rect d = toDevice(r).intersect(clip_);
    if (d.empty())
        return;
    for (int y = d.top; y < d.bottom; ++y) {
        Pixel* row = target_->row(y);
        if (pixelA(p) == 255)
            std::fill(row + d.left, row + d.right, p);
        else
            for (int x = d.left; x < d.right; ++x)
                row[x] = blendOver(row[x], p);
    }
}

// Unlike fillRect, this replaces the pixels, transparent colours included.
void Canvas::setRect(Rect r, Color c)
{
    Pixel p = premultiply(c);
    Rect d = toDevice(r).intersect(clip_);
    if (d.empty())
        return;
    for (int y = d.top; y < d.bottom; ++y)
        std::fill(target_->row(y) + d.left, target_->row(y) + d.right, p);
}

void Canvas::frameRect(Rect r, Color c, int width)
{
    if (r.empty() || width <= 0)
        return;
    // A frame whose sides would meet covers the whole rectangle.
    if (width * 2 >= r.width() || width * 2 >= r.height()) {
        fillRect(r, c);
        return;
    }
    // The side bars stop at the top and bottom bars, so no pixel is blended twice.
    fillRect(Rect(r.left, r.top, r.right, r.top + width), c);
    fillRect(Rect(r.left, r.bottom - width, r.right, r.bottom), c);
    fillRect(Rect(r.left, r.top + width, r.left + width, r.bottom - width), c);
    fillRect(Rect(r.right - width, r.top + width, r.right, r.bottom - width), c);
}

void Canvas::fillContours(const std::vector<std::vector<PointF>>& contours, const Paint& paint)
{
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    float ox = static_cast<float>(origin_.x), oy = static_cast<float>(origin_.y);
    for (const auto& contour : contours)
        for (PointF p : contour) {
            // Any non-finite point leaves the whole shape undrawn.
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                return;
            minX = std::min(minX, p.x + ox);
            maxX = std::max(maxX, p.x + ox);
            minY = std::min(minY, p.y + oy);
            maxY = std::max(maxY, p.y + oy);
        }
    if (minX > maxX)
        return;
    // Bounds beyond the surface are cut by the clip; clamping first keeps the
    // float-to-int conversions defined for absurd coordinates.
    auto toInt = [](float v) { return static_cast<int>(std::clamp(v, -1e8f, 1e8f)); };
    Rect bounds(toInt(std::floor(minX)), toInt(std::floor(minY)), toInt(std::ceil(maxX)) + 1,
                toInt(std::ceil(maxY)) + 1);
    Rect region = bounds.intersect(clip_);
    if (region.empty())
        return;

    // All contours accumulate into one buffer before compositing, so holes and overlaps combine.
    Accumulator acc(coverage_, region);
    for (const auto& contour : contours) {
        std::size_t n = contour.size();
        if (n < 2)
            continue;
        for (std::size_t i = 0; i < n; ++i) {
            // Wrapping to the first point closes every contour.
            PointF a = contour[i], b = contour[(i + 1) % n];
            auto device = [&](PointF p) {
                return PointF{std::clamp(p.x + ox, -kFarAway, kFarAway),
                              std::clamp(p.y + oy, -kFarAway, kFarAway)};
            };
            acc.addEdge(device(a), device(b));
        }
    }

    float solid[4];
    bool isSolid = paint.kind() == Paint::Kind::Solid;
    if (isSolid) {
        paint.colourAt(0, 0, solid);
        // A solid paint is evaluated once, and a transparent one draws nothing.
        if (solid[0] <= 0)
            return;
    }
    acc.forEachCovered([&](int x, int y, float cover) {
        float src[4];
        if (isSolid)
            std::copy(solid, solid + 4, src);
        else
            paint.colourAt(static_cast<float>(x) + 0.5f - ox, static_cast<float>(y) + 0.5f - oy, src);
        float sa = src[0] * cover;
        if (sa <= 0)
            return;
        Pixel& d = target_->row(y)[x];
        // Source-over with premultiplied values. With cover 0.5, opaque white onto opaque black
        // gives sa = 127.5 and keep = 0.5, so alpha is 255 and each colour is 127.5, stored as
        // 128.
        float keep = 1 - sa / 255.0f;
        d = makePixel(toByte(sa + pixelA(d) * keep), toByte(src[1] * cover + pixelR(d) * keep),
                      toByte(src[2] * cover + pixelG(d) * keep), toByte(src[3] * cover + pixelB(d) * keep));
    });
}

void Canvas::fillRect(RectF r, const Paint& paint)
{
    Path p;
    p.addRect(r);
    fillPath(p, paint);
}

void Canvas::strokeRect(RectF r, float width, const Paint& paint)
{
    Path p;
    float h = width * 0.5f;
    // The outer rectangle grows by half the width. The shrunken inner one is reversed to cut the
    // hole, unless the stroke fills it.
    p.addRect(r.inset(-h));
    RectF inner = r.inset(h);
    if (inner.width() > 0 && inner.height() > 0)
        p.addRect(inner, true);
    fillPath(p, paint);
}

void Canvas::fillRoundRect(RectF r, float radius, const Paint& paint)
{
    Path p;
    p.addRoundRect(r, radius);
    fillPath(p, paint);
}

void Canvas::strokeRoundRect(RectF r, float radius, float width, const Paint& paint)
{
    Path p;
    float h = width * 0.5f;
    // The outer radius grows by h, so the outline's curves stay concentric.
    p.addRoundRect(r.inset(-h), radius + h);
    RectF inner = r.inset(h);
    if (inner.width() > 0 && inner.height() > 0)
        p.addRoundRect(inner, std::max(0.0f, radius - h), true);
    fillPath(p, paint);
}

void Canvas::fillEllipse(RectF r, const Paint& paint)
{
    Path p;
    p.addEllipse(r);
    fillPath(p, paint);
}

void Canvas::strokeEllipse(RectF r, float width, const Paint& paint)
{
    Path p;
    float h = width * 0.5f;
    p.addEllipse(r.inset(-h));
    RectF inner = r.inset(h);
    if (inner.width() > 0 && inner.height() > 0)
        p.addEllipse(inner, true);
    fillPath(p, paint);
}

void Canvas::fillCircle(PointF c, float radius, const Paint& paint)
{
    fillEllipse(RectF(c.x - radius, c.y - radius, c.x + radius, c.y + radius), paint);
}

void Canvas::strokeCircle(PointF c, float radius, float width, const Paint& paint)
{
    strokeEllipse(RectF(c.x - radius, c.y - radius, c.x + radius, c.y + radius), width, paint);
}

void Canvas::strokeArc(PointF c, float radius, float start, float sweep, float width, const Paint& paint,
                       LineCap cap)
{
    if (!(width > 0) || sweep == 0)
        return;
    // A sweep of a full turn or more is drawn as a ring.
    if (std::fabs(sweep) >= 360) {
        strokeCircle(c, radius, width, paint);
        return;
    }
    float h = width * 0.5f;
    float outer = radius + h, inner = std::max(0.0f, radius - h);
    float end = start + sweep;
    // turn has the sweep's sign, so each round cap bulges past the arc's end rather than back into
    // it.
    float turn = sweep > 0 ? 180.0f : -180.0f;
    Path p;
    // The outer arc runs forward and the inner arc back, with a cap at each turn, giving one
    // closed contour.
    p.arcTo(c, outer, outer, start, sweep);
    if (cap == LineCap::Round) {
        p.arcTo(pointOnArc(c, radius, radius, end), h, h, end, turn);
    } else if (cap == LineCap::Square) {
        // t is an offset of length h along the tangent beyond the end, which squares off the cap.
        PointF t = pointOnArc(PointF{0, 0}, h, h, end + turn / 2);
        PointF o = pointOnArc(c, outer, outer, end), i = pointOnArc(c, inner, inner, end);
        p.lineTo(PointF{o.x + t.x, o.y + t.y});
        p.lineTo(PointF{i.x + t.x, i.y + t.y});
    }
    p.arcTo(c, inner, inner, end, -sweep);
    if (cap == LineCap::Round) {
        p.arcTo(pointOnArc(c, radius, radius, start), h, h, start + 180, turn);
    } else if (cap == LineCap::Square) {
        PointF t = pointOnArc(PointF{0, 0}, h, h, start - turn / 2);
        PointF o = pointOnArc(c, outer, outer, start), i = pointOnArc(c, inner, inner, start);
        p.lineTo(PointF{i.x + t.x, i.y + t.y});
        p.lineTo(PointF{o.x + t.x, o.y + t.y});
    }
    p.close();
    fillPath(p, paint);
}

void Canvas::fillPie(PointF c, float radius, float start, float sweep, const Paint& paint)
{
    if (std::fabs(sweep) >= 360) {
        fillCircle(c, radius, paint);
        return;
    }
    Path p;
    // Starting at the centre and closing back to it gives the two straight sides.
    p.moveTo(c);
    p.arcTo(c, radius, radius, start, sweep);
    p.close();
    fillPath(p, paint);
}

void Canvas::drawLine(PointF a, PointF b, float width, const Paint& paint, LineCap cap)
{
    if (!(width > 0))
        return;
    float dx = b.x - a.x, dy = b.y - a.y;
    float len = std::sqrt(dx * dx + dy * dy);
    float h = width * 0.5f;
    // A line too short to have a direction draws only a round cap's dot.
    if (len < 1e-6f) {
        if (cap == LineCap::Round)
            fillCircle(a, h, paint);
        return;
    }
    dx /= len;
    dy /= len;
    if (cap == LineCap::Square) {
        a = PointF{a.x - dx * h, a.y - dy * h};
        b = PointF{b.x + dx * h, b.y + dy * h};
    }
    // n is the normal of half-width length. The outline runs along +n, turns at b and returns
    // along -n.
    PointF n{-dy * h, dx * h};
    Path p;
    p.moveTo(PointF{a.x + n.x, a.y + n.y});
    p.lineTo(PointF{b.x + n.x, b.y + n.y});
    if (cap == LineCap::Round) {
        float normalDegrees =
            static_cast<float>(fpm::atan2(static_cast<double>(n.y), static_cast<double>(n.x)) * 180 / kPi);
        // The arc sweeps -180 degrees from +n through the line's forward direction to -n, so the
        // cap bulges out past b.
        p.arcTo(b, h, h, normalDegrees, -180);
        p.lineTo(PointF{a.x - n.x, a.y - n.y});
        p.arcTo(a, h, h, normalDegrees + 180, -180);
    } else {
        p.lineTo(PointF{b.x - n.x, b.y - n.y});
        p.lineTo(PointF{a.x - n.x, a.y - n.y});
    }
    p.close();
    fillPath(p, paint);
}

void Canvas::fillPolygon(std::span<const PointF> points, const Paint& paint)
{
    if (points.size() < 3)
        return;
    // Fewer than three points enclose no area.
    fillContours({std::vector<PointF>(points.begin(), points.end())}, paint);
}

void Canvas::fillPath(const Path& path, const Paint& paint)
{
    fillContours(path.contours(), paint);
}

void Canvas::drawSurface(const Surface& src, Rect srcRect, Point dst, std::uint8_t alpha)
{
    if (alpha == 0)
        return;
    // The source rectangle is cut to the source surface, and the destination shifts by as much as
    // was cut from the left and top.
    Rect clipped = srcRect.intersect(src.bounds());
    dst.x += clipped.left - srcRect.left;
    dst.y += clipped.top - srcRect.top;
    Rect d = Rect::fromSize(dst.x, dst.y, clipped.width(), clipped.height());
    Rect visible = toDevice(d).intersect(clip_);
    if (visible.empty())
        return;
    // Maps the visible device rectangle back to source coordinates.
    int sx = clipped.left + (visible.left - (d.left + origin_.x));
    int sy = clipped.top + (visible.top - (d.top + origin_.y));
    for (int y = 0; y < visible.height(); ++y) {
        const Pixel* s = src.row(sy + y) + sx;
        Pixel* out = target_->row(visible.top + y) + visible.left;
        for (int x = 0; x < visible.width(); ++x) {
            // Opaque pixels are copied, and fully transparent ones (all zero) are skipped.
            Pixel p = alpha == 255 ? s[x] : scalePixel(s[x], alpha);
            std::uint32_t a = pixelA(p);
            if (a == 255)
                out[x] = p;
            else if (p != 0)
                out[x] = blendOver(out[x], p);
        }
    }
}

// Copies the pixels without blending, and no alpha applies.
void Canvas::copySurface(const Surface& src, Rect srcRect, Point dst)
{
    Rect clipped = srcRect.intersect(src.bounds());
    dst.x += clipped.left - srcRect.left;
    dst.y += clipped.top - srcRect.top;
    Rect d = Rect::fromSize(dst.x, dst.y, clipped.width(), clipped.height());
    Rect visible = toDevice(d).intersect(clip_);
    if (visible.empty())
        return;
    int sx = clipped.left + (visible.left - (d.left + origin_.x));
    int sy = clipped.top + (visible.top - (d.top + origin_.y));
    target_->copyFrom(src, Rect::fromSize(sx, sy, visible.width(), visible.height()),
                      Point{visible.left, visible.top});
}

void Canvas::drawFilmStripFrame(const Surface& strip, int frameCount, int index, Point dst,
                                std::uint8_t alpha)
{
    drawSurface(strip, filmStripFrame(strip, frameCount, index), dst, alpha);
}

void Canvas::drawText(std::string_view utf8, Rect box, const Font& font, Color colour, HAlign hAlign,
                      VAlign vAlign)
{
    // Empty text, a transparent colour, or a size that is zero, negative or NaN draws nothing.
    if (utf8.empty() || colour.a == 0 || !(font.size > 0))
        return;
    Rect device = toDevice(box);
    Rect clip = device.intersect(clip_);
    if (clip.empty())
        return;
    // The back end gets a clip already inside the surface and the box, as its contract expects.
    backend::drawText(*target_, clip, utf8, device, font, colour, hAlign, vAlign);
}

} // namespace gfx
