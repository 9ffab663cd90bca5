// The shared bitmaps: knob strips, switches, meters and the logo.
#include "art.h"

#include "gfx/canvas.h"

#include "math/fpmath.h"

#include <algorithm>
#include <cmath>

namespace bitmapgen {

namespace {

using gfx::Canvas;
using gfx::Color;
using gfx::Paint;
using gfx::PointF;
using gfx::RectF;

// Angles are screen degrees with y growing downward, so 135 is lower left. The 270 degree sweep
// ends at 405, which is lower right, leaving the gap at the bottom of the knob.
constexpr float kStartDegrees = 135.0f; // lower left, clockwise on screen
constexpr float kSweepDegrees = 270.0f;
constexpr double kPi = 3.14159265358979323846;

// Point at the given radius and screen angle from c. Because y grows downward, positive angles
// turn clockwise.
PointF polar(PointF c, float radius, float degrees)
{
    const double a = degrees * kPi / 180.0;
    return PointF{static_cast<float>(c.x + radius * fpm::cos(a)),
                  static_cast<float>(c.y + radius * fpm::sin(a))};
}

// Linear blend of each channel, alpha included, rounded to nearest. For example, 0 toward 255 at t
// = 0.35 gives 89.25, which rounds to 89.
Color mix(Color a, Color b, float t)
{
    auto m = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(std::lround(x + (static_cast<float>(y) - x) * t));
    };
    return Color(m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a));
}

// Scales the colour channels and clamps them to 0..255, keeping alpha. For example, 255 * 0.22 =
// 56.1 gives 56, and a factor above 1 saturates at 255.
Color scaled(Color c, float f)
{
    auto s = [f](std::uint8_t x) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(x * f), 0L, 255L));
    };
    return Color(s(c.r), s(c.g), s(c.b), c.a);
}

// Draws one knob around the fixed centre (32, 32) for a value in 0..1. Layers are painted back to
// front (shadow, track, value ring, rim, face, pointer), so each one covers the ones before it.
void drawKnobFrame(Canvas& canvas, float value, Color accent)
{
    const PointF c{32.0f, 32.0f};
    // Drop shadow under the body.
    canvas.fillCircle(
        PointF{c.x, c.y + 1.5f}, 23.0f,
        Paint::radial(
            PointF{c.x, c.y + 1.5f}, 23.0f,
            {{0.0f, Color(0, 0, 0, 150)}, {0.75f, Color(0, 0, 0, 110)}, {1.0f, Color(0, 0, 0, 0)}}));
    // Scale track and value ring.
    canvas.strokeArc(c, 26.5f, kStartDegrees, kSweepDegrees, 3.5f, Color(52, 56, 63), gfx::LineCap::Round);
    // At value 0 the ring is skipped, leaving only the grey track in the first frame.
    if (value > 0.0f) {
        const float sweep = kSweepDegrees * value;
        // A wide, faint stroke under the narrow accent stroke gives the ring a glow.
        canvas.strokeArc(c, 26.5f, kStartDegrees, sweep, 7.5f, accent.withAlpha(45), gfx::LineCap::Round);
        canvas.strokeArc(c, 26.5f, kStartDegrees, sweep, 3.5f, accent, gfx::LineCap::Round);
    }
    // Body: a rim lit from above, then a slightly concave face.
    canvas.fillCircle(c, 19.5f, Paint::vertical(12.5f, Color(92, 98, 108), 51.5f, Color(30, 33, 38)));
    canvas.fillCircle(c, 17.0f, Paint::vertical(15.0f, Color(46, 50, 57), 49.0f, Color(60, 65, 73)));
    canvas.strokeCircle(c, 17.0f, 1.0f, Color(22, 24, 28, 160));
    // Pointer.
    const float angle = kStartDegrees + kSweepDegrees * value;
    // The pointer uses the ring's start and sweep, so its tip lines up with the end of the ring.
    // Value 0.5 gives 270 degrees, straight up.
    canvas.drawLine(polar(c, 6.0f, angle), polar(c, 15.0f, angle), 2.6f, Color(238, 240, 244),
                    gfx::LineCap::Round);
    // The tip dot is the accent colour moved 35% toward white.
    canvas.fillCircle(polar(c, 15.0f, angle), 1.4f, mix(accent, Color(255, 255, 255), 0.35f));
}

void drawLed(Canvas& canvas, PointF c, bool lit)
{
    // A lit LED first gets a faint radius 9 halo, then a bright core. An unlit one shifts its
    // gradient centre 1 px up for a dull highlight. The dark outline is drawn in both cases.
    if (lit) {
        canvas.fillCircle(
            c, 9.0f,
            Paint::radial(c, 9.0f, {{0.0f, Color(255, 170, 40, 150)}, {1.0f, Color(255, 150, 30, 0)}}));
        canvas.fillCircle(
            c, 4.5f, Paint::radial(c, 4.5f, {{0.0f, Color(255, 244, 214)}, {1.0f, Color(255, 150, 24)}}));
    } else {
        canvas.fillCircle(c, 4.5f,
                          Paint::radial(PointF{c.x, c.y - 1.0f}, 4.5f,
                                        {{0.0f, Color(84, 66, 44)}, {1.0f, Color(44, 36, 28)}}));
    }
    canvas.strokeCircle(c, 4.5f, 1.0f, Color(16, 16, 18, 200));
}

void drawButtonBody(Canvas& canvas, RectF r)
{
    // Outlines are stroked at half-pixel insets so that 1 px lines fall on whole pixels. The inner
    // stroke is a highlight that fades out toward the bottom.
    canvas.fillRoundRect(r, 4.0f, Paint::vertical(r.top, Color(74, 80, 90), r.bottom, Color(38, 42, 48)));
    canvas.strokeRoundRect(r.inset(0.5f), 3.5f, 1.0f, Color(14, 15, 18));
    canvas.strokeRoundRect(
        r.inset(1.5f), 2.5f, 1.0f,
        Paint::vertical(r.top, Color(255, 255, 255, 40), r.bottom, Color(255, 255, 255, 0)));
}

// The LED colour of a level meter segment k from the top (k dB below full scale).
Color levelColour(int k)
{
    // Segment 0 is the top. Segments 0 to 2 are red, 3 to 11 amber and the rest green; for
    // example, k = 5 is amber.
    if (k < 3)
        return Color(255, 64, 52);
    if (k < 12)
        return Color(255, 196, 48);
    return Color(72, 222, 112);
}

constexpr Color kMeterBack{14, 15, 17};
constexpr Color kReductionColour{255, 142, 36};

gfx::Surface meterSurface(int width, Color (*colourOf)(int), bool lit)
{
    gfx::Surface s(width, kMeterHeight);
    Canvas canvas(s);
    canvas.fillRect(s.bounds(), kMeterBack);
    // Integer division: rows left over below the last segment stay background. Each segment fills
    // pitch - 1 rows, leaving a one-row background gap under it.
    const int pitch = kMeterHeight / kMeterLeds;
    for (int k = 0; k < kMeterLeds; ++k) {
        const Color base = colourOf(k);
        // An unlit segment is its colour scaled to 22%, then moved 45% toward dark grey, so it
        // stays faintly tinted.
        const Color face = lit ? base : mix(scaled(base, 0.22f), Color(30, 32, 36), 0.45f);
        // Filled one column at a time so the first and last columns can be drawn at 72%
        // brightness.
        for (int x = 0; x < width; ++x) {
            // Rounded across the width: the edges a little darker.
            const float edge = (x == 0 || x == width - 1) ? 0.72f : 1.0f;
            canvas.fillRect(gfx::Rect(x, k * pitch, x + 1, k * pitch + pitch - 1), scaled(face, edge));
        }
    }
    return s;
}

// Every reduction segment gets the same colour, whatever its index.
Color reductionColour(int)
{
    return kReductionColour;
}

} // namespace

// An exact, case-sensitive name match. Any other name, "Knob" included, gets the default blue.
gfx::Color knobAccent(const std::string& stripName)
{
    struct Entry {
        const char* name;
        Color colour;
    };
    static const Entry entries[] = {
        {"KnobGain", Color(255, 138, 61)},   {"KnobInput", Color(255, 204, 64)},
        {"KnobEQ1", Color(61, 220, 132)},    {"KnobEQ2", Color(46, 200, 206)},
        {"KnobGate", Color(180, 140, 255)},  {"KnobComp", Color(255, 92, 122)},
        {"KnobFilter", Color(96, 140, 255)}, {"KnobLimiter", Color(255, 70, 60)},
    };
    for (const Entry& e : entries)
        if (stripName == e.name)
            return e.colour;
    return Color(74, 163, 255); // "Knob"
}

gfx::Surface drawKnobStrip(Color accent)
{
    // Frames are stacked vertically. Frame i shows value i / (kKnobFrames - 1), so the first frame
    // is 0 and the last is 1; this needs at least two frames.
    gfx::Surface strip(kKnobSize, kKnobSize * kKnobFrames);
    Canvas canvas(strip);
    for (int i = 0; i < kKnobFrames; ++i) {
        // save and restore keep each frame's clip and translation from adding up across frames.
        // The translation lets drawKnobFrame work in its own local coordinates.
        canvas.save();
        canvas.clipTo(gfx::Rect::fromSize(0, i * kKnobSize, kKnobSize, kKnobSize));
        canvas.translate(0, i * kKnobSize);
        drawKnobFrame(canvas, static_cast<float>(i) / static_cast<float>(kKnobFrames - 1), accent);
        canvas.restore();
    }
    return strip;
}

gfx::Surface drawSwitch()
{
    // Two stacked states: off on top, lit below.
    gfx::Surface s(kSwitchSize, 2 * kSwitchSize);
    Canvas canvas(s);
    for (int state = 0; state < 2; ++state) {
        const float top = static_cast<float>(state * kSwitchSize);
        drawButtonBody(canvas, RectF(2.0f, top + 2.0f, 22.0f, top + 22.0f));
        drawLed(canvas, PointF{12.0f, top + 12.0f}, state == 1);
    }
    return s;
}

gfx::Surface drawNWaySwitch(int positions)
{
    // Each image is one cell per position tall, and the strip holds one image per position. With 3
    // positions, each image is 3 * kSwitchSize tall and the surface is 9 * kSwitchSize.
    const int imageHeight = kSwitchSize * positions;
    gfx::Surface s(kSwitchSize, imageHeight * positions);
    Canvas canvas(s);
    for (int image = 0; image < positions; ++image) {
        const float top = static_cast<float>(image * imageHeight);
        drawButtonBody(canvas, RectF(2.0f, top + 2.0f, 22.0f, top + imageHeight - 2.0f));
        for (int cell = 1; cell < positions; ++cell) {
            const float y = top + cell * kSwitchSize;
            canvas.drawLine(PointF{6.0f, y}, PointF{18.0f, y}, 1.0f, Color(0, 0, 0, 90));
        }
        // The selected cell in image n is cell n; it gets a faint highlight and the only lit LED.
        const float cellTop = top + image * kSwitchSize;
        canvas.fillRoundRect(RectF(4.0f, cellTop + 4.0f, 20.0f, cellTop + 20.0f), 3.0f,
                             Color(255, 255, 255, 22));
        for (int cell = 0; cell < positions; ++cell)
            drawLed(canvas, PointF{12.0f, top + cell * kSwitchSize + 12.0f}, cell == image);
    }
    return s;
}

gfx::Surface drawMeter(MeterArt art)
{
    switch (art) {
    case MeterArt::LevelOn:
        return meterSurface(5, levelColour, true);
    case MeterArt::LevelOff:
        return meterSurface(5, levelColour, false);
    case MeterArt::Reduction:
        // Reduction and ReductionOn are both lit and differ only in width, 5 against 6 pixels.
        return meterSurface(5, reductionColour, true);
    case MeterArt::ReductionOn:
        return meterSurface(6, reductionColour, true);
    case MeterArt::ReductionOff:
        return meterSurface(6, reductionColour, false);
    }
    // An empty surface for any value not handled above.
    return {};
}

gfx::Surface drawLogo()
{
    gfx::Surface s(40, 16);
    Canvas canvas(s);
    const RectF r(0.0f, 0.0f, 40.0f, 16.0f);
    canvas.fillRoundRect(r, 4.0f, Paint::vertical(0.0f, Color(66, 72, 82), 16.0f, Color(32, 35, 40)));
    canvas.strokeRoundRect(r.inset(0.5f), 3.5f, 1.0f, Color(110, 116, 126));
    gfx::Font font{"Liberation Sans", 11.0f, gfx::kFontBold};
    // The text sits in the left part of the box (x 4 to 27), and the triangle to its right spans x
    // 28 to 35.
    canvas.drawText("MF", gfx::Rect(4, 0, 27, 16), font, Color(240, 242, 245), gfx::HAlign::Centre,
                    gfx::VAlign::Middle);
    const PointF arrow[] = {{28.0f, 6.5f}, {35.0f, 6.5f}, {31.5f, 10.5f}};
    canvas.fillPolygon(arrow, Color(255, 160, 40));
    return s;
}

std::vector<SharedBitmap> drawSharedBitmaps()
{
    // Name and surface pairs in a fixed order. The knob names are the same ones knobAccent
    // matches, plus the default "Knob".
    std::vector<SharedBitmap> out;
    for (const char* name : {"Knob", "KnobGain", "KnobInput", "KnobEQ1", "KnobEQ2", "KnobGate", "KnobComp",
                             "KnobFilter", "KnobLimiter"})
        out.push_back({name, drawKnobStrip(knobAccent(name))});
    out.push_back({"Switch", drawSwitch()});
    out.push_back({"ThreeWay", drawNWaySwitch(3)});
    out.push_back({"FourWay", drawNWaySwitch(4)});
    out.push_back({"FiveWay", drawNWaySwitch(5)});
    out.push_back({"SixWay", drawNWaySwitch(6)});
    out.push_back({"MeterOn", drawMeter(MeterArt::LevelOn)});
    out.push_back({"MeterOff", drawMeter(MeterArt::LevelOff)});
    out.push_back({"MeterGR", drawMeter(MeterArt::Reduction)});
    out.push_back({"MeterGROn", drawMeter(MeterArt::ReductionOn)});
    out.push_back({"MeterGROff", drawMeter(MeterArt::ReductionOff)});
    out.push_back({"Logo", drawLogo()});
    return out;
}

} // namespace bitmapgen
