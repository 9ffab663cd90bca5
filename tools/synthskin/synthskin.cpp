// synthskin: draws the synthesizer editor's 14 built-in bitmaps from its layout table
// and parameter table, and writes them as the PNG files committed in resources/img.
//   synthskin <folder>        (run from a Linux build: tools/synthskin/synthskin resources/img)
#include "gfx/canvas.h"
#include "gfx/png.h"
#include "iplug/iplug_base.h"
#include "math/fpmath.h"
#include "synth/editor/editor_layout.h"
#include "synth/parameter_table.h"
#include "tools/synthskin/spaced_text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using gfx::Canvas;
using gfx::Color;
using gfx::Paint;
using gfx::PointF;
using gfx::Rect;
using gfx::RectF;
using gfx::Surface;
using synth::EditorControl;
using synth::EditorControlKind;
using synthskin::DrawSpaced;
using synthskin::SpacedWidth;

constexpr double kPi = 3.14159265358979323846;

// ---- palette ----

const Color kPanelTop{40, 43, 49};
const Color kPanelBottom{25, 27, 31};
const Color kSectionTop{45, 49, 56};
const Color kSectionBottom{35, 38, 44};
const Color kSectionEdge{62, 67, 76};
// The accent colour: section titles, lit value rings, selector dots, lamps, the slider's lit bar
// and the rule under the name.
const Color kAccent{255, 163, 51};
const Color kLabel{205, 210, 218};
const Color kDimLabel{128, 136, 148};
const Color kTick{96, 103, 114};
const Color kTrack{14, 15, 18};
const Color kHeaderLine{66, 72, 82};

// Font family for every text on the panel; Bold and Regular differ only in weight.
const char* kSans = "Liberation Sans";

gfx::Font Bold(float size)
{
    return gfx::Font{kSans, size, gfx::kFontBold};
}

gfx::Font Regular(float size)
{
    return gfx::Font{kSans, size, gfx::kFontNormal};
}

// Point at a radius and angle from c. y grows downward, so 0 degrees points right and 90 points
// down: with c at (32,32), radius 10 and -90 degrees the result is (32,22), straight up. That is
// why angles counted from twelve o'clock have 90 subtracted before they reach here.
PointF Polar(PointF c, double radius, double degrees)
{
    const double a = degrees * kPi / 180.0;
    return PointF{static_cast<float>(c.x + radius * fpm::cos(a)),
                  static_cast<float>(c.y + radius * fpm::sin(a))};
}

// Blends a toward b by t per channel, alpha included, rounding half up and clamping to 0..255.
// Mixing 64 toward 255 with t 0.35 gives 64 + 191 × 0.35 + 0.5 = 131.35, stored as 131.
Color Mix(Color a, Color b, double t)
{
    auto m = [t](int x, int y) {
        return static_cast<uint8_t>(std::clamp(x + (y - x) * t + 0.5, 0.0, 255.0));
    };
    return Color(m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a));
}

// A control's caption, centred on cx in a 12-pixel-tall box starting at top.
void Label(Canvas& canvas, const std::string& text, int cx, int top, Color colour = kLabel, float size = 8.5f)
{
    DrawSpaced(canvas, text, static_cast<float>(cx), top, top + 12, Bold(size), colour, 0.8f);
}

// ---- parameters, for the texts the panel prints ----

struct ParameterTexts {
    // A bare plug base with 60 parameter slots, filled by the synthesizer's parameter table, so
    // the panel prints the same value texts and ranges the plug uses.
    iplug::IPlugBase plug{[] {
        iplug::PlugIdentity id;
        id.numParams = 60;
        return id;
    }()};
    ParameterTexts() { synth::DefineParameterTable(plug); }
    // Indexed by parameter number, the numbers the layout table keeps in its param field.
    const iplug::Parameter& operator[](int i) const { return *plug.GetParam(i); }
};

// Upper-cases byte by byte; the cast to unsigned char keeps bytes of 0x80 and above from reaching
// toupper as negative values.
std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// ---- knobs ----

constexpr double kKnobStart = 135.0;
// Knob travel starts at 135 degrees, lower left on the y-down canvas, and turns clockwise through
// 270 degrees to 405, lower right; value 0.5 lands on 270, straight up.
constexpr double kKnobSweep = 270.0;

// Radii and widths of one knob size in pixels; pointerFrom and pointerTo are the radii where the
// pointer line starts and ends.
struct KnobGeometry {
    float ring;      // radius of the value ring's centre line
    float ringWidth; // its width
    float body;      // radius of the knob body
    float pointerFrom, pointerTo;
};

// The ring's glow stroke is ringWidth + 3 wide, so it reaches ring + (ringWidth + 3)/2 from the
// centre: 26.5 + 3.25 = 29.75, inside the 32 of a 64-pixel frame, and 12.2 + 2.7 = 14.9, inside
// the 15 of a 30-pixel frame.
constexpr KnobGeometry kBigKnob{26.5f, 3.5f, 19.5f, 7.0f, 16.5f};
constexpr KnobGeometry kSmallKnob{12.2f, 2.4f, 8.6f, 2.5f, 7.4f};

void DrawKnobBody(Canvas& canvas, PointF c, float radius, double pointerDegrees, float pointerFrom,
                  float pointerTo, float pointerWidth)
{
    // Shadow, body, bevel and cap.
    canvas.fillCircle(PointF{c.x, c.y + radius * 0.12f}, radius * 1.12f,
                      Paint::radial(PointF{c.x, c.y + radius * 0.12f}, radius * 1.12f,
                                    {{0.75f, Color(0, 0, 0, 150)}, {1.0f, Color(0, 0, 0, 0)}}));
    // The rim: a full-size disc with a top-to-bottom gradient; the face at 0.86 of the radius
    // covers all but an outer band of it.
    canvas.fillCircle(c, radius,
                      Paint::linear(PointF{c.x, c.y - radius}, Color(92, 99, 110), PointF{c.x, c.y + radius},
                                    Color(30, 33, 38)));
    canvas.fillCircle(c, radius * 0.86f,
                      Paint::linear(PointF{c.x, c.y - radius}, Color(58, 63, 71), PointF{c.x, c.y + radius},
                                    Color(40, 44, 50)));
    // A faint white glow on the face, centred up and to the left of its middle.
    canvas.fillCircle(c, radius * 0.86f,
                      Paint::radial(PointF{c.x - radius * 0.3f, c.y - radius * 0.45f}, radius * 0.9f,
                                    Color(255, 255, 255, 26), Color(255, 255, 255, 0)));
    canvas.strokeCircle(c, radius - 0.5f, 1.0f, Color(0, 0, 0, 120));
    const PointF a = Polar(c, pointerFrom, pointerDegrees);
    const PointF b = Polar(c, pointerTo, pointerDegrees);
    canvas.drawLine(a, b, pointerWidth + 1.5f, Color(0, 0, 0, 90), gfx::LineCap::Round);
    canvas.drawLine(a, b, pointerWidth, Color(244, 246, 248), gfx::LineCap::Round);
}

// A dark track over the whole 270-degree sweep, then the lit arc for value from the start angle: a
// wide faint glow under a narrower solid stroke.
void DrawValueRing(Canvas& canvas, PointF c, const KnobGeometry& g, double value)
{
    canvas.strokeArc(c, g.ring, kKnobStart, kKnobSweep, g.ringWidth, kTrack, gfx::LineCap::Round);
    const float sweep = static_cast<float>(kKnobSweep * value);
    // A sweep of half a degree or less draws no lit arc, so the value-0 frame shows the track
    // alone.
    if (sweep > 0.5f) {
        canvas.strokeArc(c, g.ring, kKnobStart, sweep, g.ringWidth + 3.0f, kAccent.withAlpha(40),
                         gfx::LineCap::Round);
        canvas.strokeArc(c, g.ring, kKnobStart, sweep, g.ringWidth - 0.6f, kAccent, gfx::LineCap::Round);
    }
}

// Frames are stacked top to bottom, each size by size pixels, frame i at value i/(frames - 1):
// with 5 frames the values are 0, 0.25, 0.5, 0.75 and 1. It needs at least two frames. The ring is
// drawn before the body.
Surface KnobStrip(int size, int frames, const KnobGeometry& g)
{
    Surface strip(size, size * frames);
    Canvas canvas(strip);
    for (int i = 0; i < frames; ++i) {
        const double v = static_cast<double>(i) / (frames - 1);
        const PointF c{size / 2.0f, size * i + size / 2.0f};
        DrawValueRing(canvas, c, g, v);
        // Pointer width 2.6 for frames wider than 40 pixels and 1.8 for smaller ones.
        DrawKnobBody(canvas, c, g.body, kKnobStart + kKnobSweep * v, g.pointerFrom, g.pointerTo,
                     size > 40 ? 2.6f : 1.8f);
    }
    return strip;
}

// Positions of a multi-position selector, in degrees from twelve o'clock.
std::vector<double> SelectorAngles(int positions)
{
    // Three positions use a fixed 50-degree spread, giving -50, 0 and 50. Otherwise spread is 22.5
    // × (positions - 1) and the angles run evenly from -spread to +spread: four positions give
    // -67.5, -22.5, 22.5 and 67.5, and one position gives 0.
    const double spread = positions == 3 ? 50.0 : 22.5 * (positions - 1);
    std::vector<double> out;
    for (int i = 0; i < positions; ++i)
        out.push_back(positions == 1 ? 0.0 : -spread + 2.0 * spread * i / (positions - 1));
    return out;
}

// Radii from a selector's centre: its body, the ring of position dots in the strip, and the
// position labels printed on the background.
constexpr float kSelectorBody = 17.0f;
constexpr float kSelectorDots = 21.5f;
constexpr float kSelectorLabels = 29.5f;

// One 64-pixel frame per position: frame i lights dot i and turns the pointer to angle i, while
// the other dots stay dark.
Surface SelectorStrip(int positions)
{
    constexpr int kSize = 64;
    Surface strip(kSize, kSize * positions);
    Canvas canvas(strip);
    const std::vector<double> angles = SelectorAngles(positions);
    for (int i = 0; i < positions; ++i) {
        // The centre sits 2 pixels below the frame's middle; the background puts its labels around
        // r.top + 34 to match.
        const PointF c{kSize / 2.0f, kSize * i + kSize / 2.0f + 2.0f};
        for (int k = 0; k < positions; ++k) {
            const PointF dot = Polar(c, kSelectorDots, angles[static_cast<std::size_t>(k)] - 90.0);
            if (k == i) {
                canvas.fillCircle(dot, 4.5f,
                                  Paint::radial(dot, 4.5f, kAccent.withAlpha(110), kAccent.withAlpha(0)));
                canvas.fillCircle(dot, 2.2f, kAccent);
            } else {
                canvas.fillCircle(dot, 2.0f, kTrack);
            }
        }
        DrawKnobBody(canvas, c, kSelectorBody, angles[static_cast<std::size_t>(i)] - 90.0, 4.0f, 14.5f, 2.6f);
    }
    return strip;
}

// ---- switches and buttons ----

// A lever in a slot; frame 1 (the parameter's upper value) up.
Surface ToggleStrip(bool withLamp)
{
    constexpr int kW = 30;
    constexpr int kH = 64;
    Surface strip(kW, kH * 2);
    Canvas canvas(strip);
    // Frame 0 draws the cap low in the slot (top + 34) and frame 1 high (top + 12); with a lamp,
    // only frame 1 lights it.
    for (int f = 0; f < 2; ++f) {
        const float top = static_cast<float>(kH * f);
        const RectF slot(10.5f, top + 13.0f, 19.5f, top + 51.0f);
        canvas.fillRoundRect(slot.inset(-1.5f), 5.5f, Color(58, 63, 72));
        canvas.fillRoundRect(slot, 4.5f,
                             Paint::vertical(slot.top, Color(6, 7, 9), slot.bottom, Color(20, 22, 26)));
        const float capTop = f == 1 ? top + 12.0f : top + 34.0f;
        const RectF cap(6.0f, capTop, 24.0f, capTop + 18.0f);
        // A dark copy of the cap 2 pixels lower serves as its shadow.
        canvas.fillRoundRect(RectF(cap.left, cap.top + 2.0f, cap.right, cap.bottom + 2.0f), 3.5f,
                             Color(0, 0, 0, 110));
        canvas.fillRoundRect(cap, 3.5f,
                             Paint::vertical(cap.top, Color(120, 127, 138), cap.bottom, Color(52, 56, 63)));
        canvas.fillRoundRect(cap.inset(1.2f), 2.6f,
                             Paint::vertical(cap.top, Color(86, 92, 102), cap.bottom, Color(60, 65, 73)));
        for (int k = 0; k < 3; ++k) {
            const float y = cap.top + 6.5f + 2.5f * k;
            canvas.drawLine(PointF{cap.left + 4.0f, y}, PointF{cap.right - 4.0f, y}, 0.8f,
                            Color(30, 32, 36, 160));
        }
        if (withLamp) {
            const PointF lamp{kW / 2.0f, top + 57.5f};
            const bool on = f == 1;
            if (on)
                canvas.fillCircle(lamp, 5.0f,
                                  Paint::radial(lamp, 5.0f, kAccent.withAlpha(120), kAccent.withAlpha(0)));
            canvas.fillCircle(lamp, 2.4f, on ? kAccent : Color(48, 38, 26));
        }
    }
    return strip;
}

// Frame 0 is off: a grey face with a faint bar of colour. Frame 1 is on: the face filled with
// colour lightened 35% toward white at the top and darkened 25% toward black at the bottom, with a
// white sheen along its top.
Surface ButtonStrip(Color colour)
{
    constexpr int kW = 32;
    constexpr int kH = 20;
    Surface strip(kW, kH * 2);
    Canvas canvas(strip);
    for (int f = 0; f < 2; ++f) {
        const bool on = f == 1;
        const float top = static_cast<float>(kH * f);
        const RectF body(1.0f, top + 1.0f, 31.0f, top + 19.0f);
        canvas.fillRoundRect(RectF(body.left, body.top + 1.0f, body.right, body.bottom + 1.0f), 3.5f,
                             Color(0, 0, 0, 120));
        canvas.fillRoundRect(body, 3.5f,
                             Paint::vertical(body.top, Color(86, 92, 102), body.bottom, Color(36, 39, 45)));
        const RectF face = body.inset(1.0f);
        if (on) {
            canvas.fillRoundRect(face, 2.5f,
                                 Paint::vertical(face.top, Mix(colour, Color(255, 255, 255), 0.35),
                                                 face.bottom, Mix(colour, Color(0, 0, 0), 0.25)));
            canvas.fillRoundRect(RectF(face.left + 1.0f, face.top + 1.0f, face.right - 1.0f, face.top + 6.0f),
                                 2.0f, Color(255, 255, 255, 70));
        } else {
            canvas.fillRoundRect(
                face, 2.5f, Paint::vertical(face.top, Color(62, 67, 76), face.bottom, Color(42, 46, 52)));
            canvas.fillRoundRect(RectF(face.left + 5.0f, face.top + 6.5f, face.right - 5.0f, face.top + 9.5f),
                                 1.5f, colour.withAlpha(90));
        }
    }
    return strip;
}

// ---- slider ----

constexpr int kSliderW = 40;
constexpr int kSliderH = 135;
// Cap-centre travel inside a 135-pixel frame.
constexpr float kSliderTravelTop = 15.0f;     // cap centre at the top value
constexpr float kSliderTravelBottom = 120.0f; // cap centre at the bottom value

// Value to cap-centre y inside one frame: 0 gives 120, 1 gives 15, and 0.5 gives 120 - 0.5 × 105 =
// 67.5.
float SliderY(double v)
{
    return static_cast<float>(kSliderTravelBottom - v * (kSliderTravelBottom - kSliderTravelTop));
}

// Frame i is drawn at value i/(frames - 1), so the strip needs at least two frames; the
// background's dB marks use the same SliderY, so the cap lines up with them.
Surface SliderStrip(int frames)
{
    Surface strip(kSliderW, kSliderH * frames);
    Canvas canvas(strip);
    for (int i = 0; i < frames; ++i) {
        const double v = static_cast<double>(i) / (frames - 1);
        const float top = static_cast<float>(kSliderH * i);
        const float cx = kSliderW / 2.0f;
        const RectF slot(cx - 2.5f, top + 7.0f, cx + 2.5f, top + 128.0f);
        canvas.fillRoundRect(slot.inset(-1.0f), 3.5f, Color(56, 61, 70));
        canvas.fillRoundRect(slot, 2.5f, kTrack);
        // The lit part runs from 0 dB to the cap.
        const float zero = top + SliderY(0.5);
        const float capY = top + SliderY(v);
        // Skipped when the cap is within half a pixel of 0 dB, as in the middle frame of an odd
        // frame count.
        if (std::abs(capY - zero) > 0.5f) {
            const RectF lit(cx - 1.5f, std::min(zero, capY), cx + 1.5f, std::max(zero, capY));
            canvas.fillRect(RectF(lit.left - 1.5f, lit.top, lit.right + 1.5f, lit.bottom),
                            kAccent.withAlpha(45));
            canvas.fillRect(lit, kAccent);
        }
        const RectF cap(cx - 13.0f, capY - 7.5f, cx + 13.0f, capY + 7.5f);
        canvas.fillRoundRect(RectF(cap.left, cap.top + 2.0f, cap.right, cap.bottom + 2.5f), 3.0f,
                             Color(0, 0, 0, 130));
        canvas.fillRoundRect(cap, 3.0f,
                             Paint::vertical(cap.top, Color(134, 141, 152), cap.bottom, Color(50, 54, 61)));
        canvas.fillRoundRect(cap.inset(1.2f), 2.2f,
                             Paint::vertical(cap.top, Color(92, 98, 108), cap.bottom, Color(62, 67, 75)));
        // A light line across the cap's centre shows where its value is.
        canvas.fillRect(RectF(cap.left + 3.0f, capY - 0.75f, cap.right - 3.0f, capY + 0.75f),
                        Color(246, 247, 249));
    }
    return strip;
}

// ---- seven-segment digits of the voice count ----

void DrawSegmentDigit(Canvas& canvas, int digit, float x, float y, float w, float h, Color on, Color off)
{
    // Segments a..g: top, upper right, lower right, bottom, lower left, upper left, middle.
    static constexpr uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    const float t = 1.6f; // stroke
    const float m = y + h / 2.0f;
    // Bars in segment order a..g. Their ends are pulled in by 0.6 of the stroke so neighbouring
    // bars do not overlap at corners, and the vertical bars stop 0.4 of the stroke short of the
    // middle.
    const RectF bars[7] = {
        {x + t * 0.6f, y, x + w - t * 0.6f, y + t},
        {x + w - t, y + t * 0.6f, x + w, m - t * 0.4f},
        {x + w - t, m + t * 0.4f, x + w, y + h - t * 0.6f},
        {x + t * 0.6f, y + h - t, x + w - t * 0.6f, y + h},
        {x, m + t * 0.4f, x + t, y + h - t * 0.6f},
        {x, y + t * 0.6f, x + t, m - t * 0.4f},
        {x + t * 0.6f, m - t / 2, x + w - t * 0.6f, m + t / 2},
    };
    // Bit s of the digit's table entry lights segment s. A digit of -1 draws every segment in the
    // off colour, a blank place; the digit must be -1 to 9.
    for (int s = 0; s < 7; ++s) {
        const bool lit = digit >= 0 && (kSegments[digit] >> s & 1);
        canvas.fillRoundRect(bars[s], 0.6f, lit ? on : off);
    }
}

// One 22 by 14 frame per display text of the given parameter, in the order of its display texts.
Surface DigitStrip(const iplug::Parameter& voices)
{
    constexpr int kW = 22;
    constexpr int kH = 14;
    // The frame count comes from the parameter, so the strip's height follows its number of
    // display texts.
    const int frames = static_cast<int>(voices.displayTexts.size());
    Surface strip(kW, kH * frames);
    Canvas canvas(strip);
    const Color on{255, 170, 60};
    const Color off{255, 170, 60, 9};
    for (int f = 0; f < frames; ++f) {
        const float top = static_cast<float>(kH * f);
        canvas.fillRect(RectF(0, top, kW, top + kH), Color(18, 12, 6));
        const std::string& text = voices.displayTexts[static_cast<std::size_t>(f)].second;
        const float dw = 6.5f;
        const float dh = 10.0f;
        const float gap = 2.0f;
        // Left edge that centres two digits and the gap: (22 - 13 - 2)/2 = 3.5.
        const float x0 = (kW - 2 * dw - gap) / 2.0f;
        // The ones digit is the text's last character, and the tens its first when there is more
        // than one: for "12" they are 1 and 2, and for "8" the tens is -1, a blank place.
        const int tens = text.size() > 1 ? text[0] - '0' : -1;
        const int ones = text.back() - '0';
        // A soft glow: the lit segments drawn faintly and smeared by a pixel each way.
        Surface glow(kW, kH);
        Canvas g(glow);
        const Color none(0, 0, 0, 0);
        // Unlit segments are left fully transparent here, so only lit ones glow.
        DrawSegmentDigit(g, tens, x0, 2.0f, dw, dh, on.withAlpha(70), none);
        DrawSegmentDigit(g, ones, x0 + dw + gap, 2.0f, dw, dh, on.withAlpha(70), none);
        // Nine copies, at every offset from -1 to 1 in each direction with the unshifted one
        // included, each at opacity 60, build up the smear.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                canvas.drawSurface(glow, glow.bounds(), gfx::Point{dx, static_cast<int>(top) + dy}, 60);
        // The segments, the unlit ones barely there.
        DrawSegmentDigit(canvas, tens, x0, top + 2.0f, dw, dh, on, off);
        DrawSegmentDigit(canvas, ones, x0 + dw + gap, top + 2.0f, dw, dh, on, off);
        // Glass: a faint highlight across the top half.
        canvas.fillRect(RectF(0, top, kW, top + kH / 2.0f), Color(255, 255, 255, 8));
    }
    return strip;
}

// ---- the background panel ----

struct Section {
    Rect rect;
    const char* title;
    // EQUALIZER keeps 40, so its header rule ends at 1074 - 10 - 40 = 1024, clear of the range
    // text right-aligned at 1050 and the unit at 1052.
    int legend = 0; // room kept at the right of the title line
};

// The panel's sections; each holds the controls its title names.
const Section kSections[] = {
    {{6, 104, 126, 210}, "GLIDE"},
    {{130, 104, 294, 210}, "SOURCE"},
    {{298, 104, 440, 210}, "LFO"},
    {{444, 104, 754, 210}, "FILTER ENVELOPE"},
    {{758, 104, 1074, 210}, "AMP ENVELOPE"},
    {{6, 216, 126, 334}, "REPEAT"},
    {{130, 216, 598, 334}, "FILTER"},
    {{602, 216, 750, 334}, "OUTPUT"},
    {{754, 216, 1074, 392}, "EQUALIZER", 40},
    {{132, 338, 281, 392}, "SQUARE"},
    {{289, 338, 438, 392}, "PULSE"},
    {{446, 338, 595, 392}, "INTERVAL"},
    {{604, 338, 750, 392}, "MULTI"},
};

// Boxes with no entry in kSections get no DrawSectionTitle header; the program section draws its
// own title further down.
const Rect kTuneSection{6, 4, 126, 100};
const Rect kProgramSection{760, 4, 1074, 100};
const Rect kVoicesSection{6, 338, 126, 392};
// The program display, inside the program section.
const Rect kProgramDisplay{812, 36, 1014, 70};

// A section panel: an offset shadow, a gradient fill, a 1-pixel edge and a faint highlight line
// just under the top edge.
void DrawSectionBox(Canvas& canvas, const Rect& r)
{
    const RectF f(r);
    canvas.fillRoundRect(RectF(f.left, f.top + 1.5f, f.right, f.bottom + 2.0f), 7.0f, Color(0, 0, 0, 90));
    canvas.fillRoundRect(f, 6.0f, Paint::vertical(f.top, kSectionTop, f.bottom, kSectionBottom));
    // Inset by half a pixel so the 1-pixel stroke falls on whole pixels inside the rect.
    canvas.strokeRoundRect(f.inset(0.5f), 5.5f, 1.0f, kSectionEdge);
    canvas.drawLine(PointF{f.left + 6.0f, f.top + 1.5f}, PointF{f.right - 6.0f, f.top + 1.5f}, 1.0f,
                    Color(255, 255, 255, 18));
}

// Title left-aligned 10 pixels in, then a 1-pixel rule from 8 pixels past the title's spaced width
// to 10 pixels plus legend short of the right edge.
void DrawSectionTitle(Canvas& canvas, const Section& s)
{
    const gfx::Font font = Bold(9.5f);
    const float x = s.rect.left + 10.0f;
    const int top = s.rect.top + 5;
    DrawSpaced(canvas, s.title, x, top, top + 12, font, kAccent, 1.6f, gfx::HAlign::Left);
    const float end = x + SpacedWidth(s.title, font, 1.6f) + 8.0f;
    canvas.fillRect(RectF(end, top + 6.0f, s.rect.right - 10.0f - s.legend, top + 7.0f), kHeaderLine);
}

// Ticks spread over the knob's 270-degree sweep. The two end ticks, and for a bipolar knob the
// middle one, are major: 0.8 longer, 1.4 wide and brighter. With 11 ticks the middle is i = 5 at
// 135 + 135 = 270 degrees, straight up; with 7 it is i = 3 at the same angle.
void DrawKnobScale(Canvas& canvas, PointF c, float inner, float outer, bool bipolar, int ticks = 11)
{
    for (int i = 0; i < ticks; ++i) {
        const double a = kKnobStart + kKnobSweep * i / (ticks - 1);
        const bool major = i == 0 || i == ticks - 1 || (bipolar && i == ticks / 2);
        canvas.drawLine(Polar(c, inner, a), Polar(c, major ? outer + 0.8f : outer, a), major ? 1.4f : 1.0f,
                        major ? kDimLabel : kTick, gfx::LineCap::Round);
    }
}

// A fixed button face drawn into the background; an empty text leaves it blank for an icon drawn
// over it.
void DrawFaceButton(Canvas& canvas, const Rect& r, const std::string& text)
{
    const RectF f(r);
    canvas.fillRoundRect(RectF(f.left, f.top + 1.0f, f.right, f.bottom + 1.5f), 3.5f, Color(0, 0, 0, 120));
    canvas.fillRoundRect(f, 3.5f, Paint::vertical(f.top, Color(96, 103, 114), f.bottom, Color(38, 41, 47)));
    canvas.fillRoundRect(f.inset(1.0f), 2.6f,
                         Paint::vertical(f.top, Color(70, 76, 86), f.bottom, Color(50, 54, 61)));
    if (!text.empty())
        DrawSpaced(canvas, text, (r.left + r.right) / 2.0f, r.top, r.bottom, Bold(8.0f), kLabel, 0.8f);
}

// A 4-pixel triangle centred in r, pointing up or down.
void DrawArrow(Canvas& canvas, const Rect& r, bool up)
{
    const PointF c{(r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f};
    const float s = 4.0f;
    std::vector<PointF> tri;
    if (up)
        tri = {PointF{c.x - s, c.y + s * 0.55f}, PointF{c.x + s, c.y + s * 0.55f},
               PointF{c.x, c.y - s * 0.7f}};
    else
        tri = {PointF{c.x - s, c.y - s * 0.55f}, PointF{c.x, c.y + s * 0.7f},
               PointF{c.x + s, c.y - s * 0.55f}};
    canvas.fillPolygon(tri, kLabel);
}

// Fine horizontal grain, the same on every run.
void BrushTexture(Surface& s)
{
    // A 32-bit xorshift generator from a fixed start, so every run draws the same grain and
    // regenerated images match the committed ones.
    uint32_t seed = 0x2545F491u;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    // Holds one line's offsets, computed before any pixel of that line changes.
    std::vector<float> row(static_cast<std::size_t>(s.width()));
    for (int y = 0; y < s.height(); ++y) {
        // Each row gets its own bias in -0.5..0.499, and smooth low-passes the noise along x (85%
        // old, 15% new), which stretches the grain into horizontal streaks.
        float lineBias = static_cast<float>(next() % 1000) / 1000.0f - 0.5f;
        float smooth = 0;
        for (int x = 0; x < s.width(); ++x) {
            const float n = static_cast<float>(next() % 1000) / 1000.0f - 0.5f;
            smooth = smooth * 0.85f + n * 0.15f;
            // Offset in channel steps: smooth stays within ±0.5, so the sum is at most 5 + 1.25 in
            // size and truncates to -6..6.
            row[static_cast<std::size_t>(x)] = smooth * 10.0f + lineBias * 2.5f;
        }
        gfx::Pixel* p = s.row(y);
        // Adds the offset to red, green and blue, clamped to 0..255, and keeps alpha.
        for (int x = 0; x < s.width(); ++x) {
            const int d = static_cast<int>(row[static_cast<std::size_t>(x)]);
            auto ch = [d](uint32_t c) {
                return static_cast<uint32_t>(std::clamp(static_cast<int>(c) + d, 0, 255));
            };
            const gfx::Pixel q = p[x];
            p[x] = gfx::makePixel(gfx::pixelA(q), ch(gfx::pixelR(q)), ch(gfx::pixelG(q)), ch(gfx::pixelB(q)));
        }
    }
}

// Order matters: the gradient comes before the grain, which shifts existing pixels, and the
// vignette after it so the grain darkens too. Every box is drawn before any title, and the
// controls' labels and scales go on top of the boxes.
Surface Background(const ParameterTexts& params)
{
    using synth::kEditorHeight;
    using synth::kEditorWidth;
    Surface back(kEditorWidth, kEditorHeight);
    Canvas canvas(back);
    canvas.fillRect(Rect(0, 0, kEditorWidth, kEditorHeight),
                    Paint::vertical(0, kPanelTop, static_cast<float>(kEditorHeight), kPanelBottom));
    BrushTexture(back);
    // A soft vignette.
    canvas.fillRect(Rect(0, 0, kEditorWidth, kEditorHeight),
                    Paint::radial(PointF{kEditorWidth / 2.0f, kEditorHeight * 0.45f}, kEditorWidth * 0.62f,
                                  {{0.55f, Color(0, 0, 0, 0)}, {1.0f, Color(0, 0, 0, 90)}}));

    for (const Section& s : kSections)
        DrawSectionBox(canvas, s.rect);
    DrawSectionBox(canvas, kTuneSection);
    DrawSectionBox(canvas, kProgramSection);
    DrawSectionBox(canvas, kVoicesSection);
    for (const Section& s : kSections)
        DrawSectionTitle(canvas, s);

    // ---- header: maker, product and version ----
    {
        const RectF plate(136.0f, 8.0f, 756.0f, 30.0f);
        canvas.fillRoundRect(RectF(plate.left, plate.top + 1.0f, plate.right, plate.bottom + 1.5f), 4.0f,
                             Color(0, 0, 0, 110));
        canvas.fillRoundRect(
            plate, 4.0f,
            Paint::vertical(plate.top, Color(226, 229, 233), plate.bottom, Color(182, 188, 196)));
        canvas.strokeRoundRect(plate.inset(0.5f), 3.5f, 1.0f, Color(255, 255, 255, 120));
        // A stripe every 2 pixels with alpha (x × 37 mod 11) + 2, between 2 and 12: at x 143 the
        // product 5291 is a multiple of 11, giving 2; at x 145, 5365 leaves 8, giving 10.
        for (int x = 143; x < 750; x += 2)
            canvas.fillRect(RectF(static_cast<float>(x), plate.top + 2.0f, x + 1.0f, plate.bottom - 2.0f),
                            Color(255, 255, 255, (x * 37 % 11) + 2));
        // Three texts on the plate: one left-aligned at 148, one centred at 446 like the name
        // below, and one ending at 646.
        DrawSpaced(canvas, "TARNWICK MUSIC", 148.0f, 8, 30, Bold(9.5f), Color(58, 62, 70), 2.2f,
                   gfx::HAlign::Left);
        DrawSpaced(canvas, "64-VOICE POLYPHONIC SYNTHESIZER", 446.0f, 8, 30, Bold(8.5f), Color(96, 101, 110),
                   1.8f);
        DrawSpaced(canvas, "VERSION", 646.0f, 8, 30, Bold(7.5f), Color(120, 125, 133), 1.2f,
                   gfx::HAlign::Right);
    }
    {
        // The name is drawn twice, a dark copy 2 pixels lower first and the light letters on top;
        // w, its spaced width, sets the length of the rule under it.
        const gfx::Font logo = Bold(40.0f);
        const float spacing = 9.0f;
        const std::string name = "HALVORIK";
        const float cx = 446.0f;
        // An engraved shadow, then the letters.
        DrawSpaced(canvas, name, cx, 41, 93, logo, Color(0, 0, 0, 150), spacing);
        DrawSpaced(canvas, name, cx, 39, 91, logo, Color(226, 230, 236), spacing);
        const float w = SpacedWidth(name, logo, spacing);
        // An amber rule under the name, fading out at both ends.
        canvas.fillRect(RectF(cx - w / 2, 92.0f, cx, 93.5f),
                        Paint::horizontal(cx - w / 2, kAccent.withAlpha(0), cx, kAccent));
        canvas.fillRect(RectF(cx, 92.0f, cx + w / 2, 93.5f),
                        Paint::horizontal(cx, kAccent, cx + w / 2, kAccent.withAlpha(0)));
    }

    // ---- program section ----
    DrawSpaced(canvas, "PROGRAM", kProgramSection.left + 10.0f, kProgramSection.top + 5,
               kProgramSection.top + 17, Bold(9.5f), kAccent, 1.6f, gfx::HAlign::Left);
    // The program title's header rule, at y 15: the title's top, 4 + 5, plus the 6 that
    // DrawSectionTitle also uses.
    canvas.fillRect(RectF(834.0f, 15.0f, 1064.0f, 16.0f), kHeaderLine);
    {
        // The display: a dark bezel 2 pixels outside it, a light gradient face, a shade under its
        // top edge, a thin tinted vertical line and a sheen over the top.
        const RectF d(kProgramDisplay);
        canvas.fillRoundRect(d.inset(-2.0f), 5.0f, Color(10, 11, 13));
        canvas.fillRoundRect(d, 3.5f,
                             Paint::vertical(d.top, Color(214, 226, 234), d.bottom, Color(186, 202, 214)));
        canvas.fillRect(RectF(d.left + 2.0f, d.top + 1.0f, d.right - 2.0f, d.top + 3.0f), Color(0, 0, 0, 40));
        canvas.fillRect(RectF(843.5f, d.top + 6.0f, 844.5f, d.bottom - 6.0f), Color(64, 96, 192, 90));
        canvas.fillRoundRect(RectF(d.left + 3.0f, d.top + 3.0f, d.right - 3.0f, d.top + 12.0f), 3.0f,
                             Color(255, 255, 255, 45));
    }
    // Centred under the display, at (812 + 1014)/2 = 913.
    DrawSpaced(canvas, "CLICK NUMBER FOR PROGRAMS  \xc2\xb7  CLICK NAME TO RENAME", (812 + 1014) / 2.0f, 76,
               88, Regular(7.5f), kDimLabel, 0.6f);

    // ---- the controls' own labels and scales, from the layout table ----
    for (const EditorControl& row : synth::kEditorControls) {
        const Rect& r = row.rect;
        // Each layout row gets the decoration of its kind; rows of any other kind get nothing
        // drawn here.
        switch (row.kind) {
        case EditorControlKind::Kick:
            // The voice count's up and down buttons carry an arrow instead of a text.
            if (row.param == synth::kTagVoicesUp || row.param == synth::kTagVoicesDown) {
                DrawFaceButton(canvas, r, "");
                DrawArrow(canvas, r, row.param == synth::kTagVoicesUp);
            } else {
                DrawFaceButton(canvas, r, row.label);
            }
            break;
        case EditorControlKind::OptionMenu:
            DrawFaceButton(canvas, r, row.label);
            break;
        case EditorControlKind::SettingsMenu: {
            DrawFaceButton(canvas, r, "");
            // Three bars across the button serve as its icon, with the label below in the smaller
            // dim style.
            for (int k = 0; k < 3; ++k) {
                const float y = r.top + 5.0f + 3.0f * k;
                canvas.fillRect(RectF(r.left + 7.0f, y, r.right - 7.0f, y + 1.5f), kLabel);
            }
            Label(canvas, row.label, (r.left + r.right) / 2, r.bottom + 2, kDimLabel, 7.0f);
            break;
        }
        case EditorControlKind::SwitchPopUp: {
            const synth::SkinBitmap& b = synth::kSkinBitmapTable[row.bitmap];
            // Height of one frame, as the bitmap stacks its frames vertically.
            const int h = b.height / b.frames;
            // A dark bezel 4 pixels around one frame, with the label 18 pixels above it.
            const RectF bezel(r.left - 4.0f, r.top - 4.0f, r.left + b.width + 4.0f, r.top + h + 4.0f);
            canvas.fillRoundRect(bezel, 3.0f, Color(8, 8, 9));
            canvas.strokeRoundRect(bezel.inset(0.5f), 2.5f, 1.0f, kSectionEdge);
            Label(canvas, row.label, r.left + b.width / 2, r.top - 18, kAccent, 9.0f);
            break;
        }
        case EditorControlKind::Knob:
        case EditorControlKind::Switch: {
            const synth::SkinBitmap& b = synth::kSkinBitmapTable[row.bitmap];
            const int w = b.width;
            const int h = b.height / b.frames;
            const int cx = r.left + w / 2;
            const iplug::Parameter& p = params[row.param];
            // Scale centred at (32, 32), the centre of a 64-pixel knob frame; a parameter with a
            // negative minimum gets the middle major tick.
            if (row.bitmap == synth::kBitmapKnobBig) {
                DrawKnobScale(canvas, PointF{r.left + 32.0f, r.top + 32.0f}, 29.6f, 31.4f, p.min < 0.0);
                Label(canvas, row.label, cx, r.top + h + 1);
            } else if (row.bitmap == synth::kBitmapKnobSmall) {
                // Seven ticks around (15, 15), the centre of a 30-pixel frame. Labels go above
                // controls whose top is under 50 and below the rest.
                DrawKnobScale(canvas, PointF{r.left + 15.0f, r.top + 15.0f}, 14.0f, 15.2f, p.min < 0.0, 7);
                const bool upper = r.top < 50;
                Label(canvas, row.label, cx, upper ? r.top - 12 : r.top + h, kLabel, 7.5f);
            } else if (row.bitmap == synth::kBitmapSwitch3 || row.bitmap == synth::kBitmapSwitch4) {
                // One label per position from the parameter's display texts, at the same angles
                // and centre as the selector strip but on the wider label radius.
                const int positions = b.frames;
                const std::vector<double> angles = SelectorAngles(positions);
                const PointF c{r.left + 32.0f, r.top + 34.0f};
                for (int k = 0; k < positions; ++k) {
                    std::string text = Upper(p.displayTexts[static_cast<std::size_t>(k)].second);
                    // Texts over 4 characters become NORM, REP or their first 4 characters.
                    if (text.size() > 4)
                        text = text == "NORMAL" ? "NORM" : text == "REPEAT" ? "REP" : text.substr(0, 4);
                    const PointF at = Polar(c, kSelectorLabels, angles[static_cast<std::size_t>(k)] - 90.0);
                    DrawSpaced(canvas, text, at.x, static_cast<int>(at.y) - 6, static_cast<int>(at.y) + 6,
                               Bold(7.0f), kDimLabel, 0.4f);
                }
                Label(canvas, row.label, cx, r.top + h + 1);
            } else if (row.bitmap == synth::kBitmapSwitch1 || row.bitmap == synth::kBitmapSwitch2) {
                // The last display text is printed above the switch, as frame 1 draws the lever
                // up; the first is printed below it only for kBitmapSwitch2.
                std::string on = Upper(p.displayTexts.back().second);
                std::string off = Upper(p.displayTexts.front().second);
                if (on == "LOWPASS")
                    on = "LP";
                if (off == "HIPASS")
                    off = "HP";
                DrawSpaced(canvas, on, static_cast<float>(cx), r.top - 1, r.top + 11, Bold(7.0f), kDimLabel,
                           0.4f);
                if (row.bitmap == synth::kBitmapSwitch2)
                    DrawSpaced(canvas, off, static_cast<float>(cx), r.top + 53, r.top + 65, Bold(7.0f),
                               kDimLabel, 0.4f);
                Label(canvas, row.label, cx, r.top + h + 1);
            } else if (row.bitmap == synth::kBitmapSlider) {
                // dB marks across the slider's travel, 0 dB brightest.
                for (int db = -15; db <= 15; db += 5) {
                    // Marks from -15 to 15 dB in steps of 5, mapped as value (db + 15)/30: -15 at
                    // y 120, 0 at 67.5 and 15 at 15. Lengths are 7 at 0 dB, 6 at the two ends and
                    // 4 between, on both sides of the slot at x 6 and 34.
                    const float y = r.top + SliderY((db + 15) / 30.0);
                    const Color c = db == 0 ? kDimLabel : kTick;
                    const float len = db == 0 ? 7.0f : (db % 15 == 0 ? 6.0f : 4.0f);
                    canvas.fillRect(
                        RectF(r.left + 6.0f - len / 2, y - 0.5f, r.left + 6.0f + len / 2, y + 0.5f), c);
                    canvas.fillRect(
                        RectF(r.left + 34.0f - len / 2, y - 0.5f, r.left + 34.0f + len / 2, y + 0.5f), c);
                }
                Label(canvas, row.label, cx, r.top + h + 2);
            } else {
                // Oscillator buttons: the footage under each.
                Label(canvas, row.label, cx, r.top + h + 3, kLabel, 8.0f);
            }
            break;
        }
        default:
            break;
        }
    }
    // The equaliser's range beside its title.
    DrawSpaced(canvas,
               "\xc2\xb1"
               "15",
               1050.0f, 221, 233, Bold(7.5f), kDimLabel, 0.6f, gfx::HAlign::Right);
    // The unit, left-aligned just past the range text that ends at 1050.
    canvas.drawText("dB", Rect(1052, 221, 1066, 233), Bold(7.5f), kDimLabel, gfx::HAlign::Left);
    return back;
}

// Saves image under the last path part of the table's file name inside folder; with no '/', rfind
// gives npos and npos + 1 wraps to 0, so the whole name is used. An image whose size differs from
// the table's entry is reported and not written.
bool Write(const Surface& image, const std::string& folder, const synth::SkinBitmap& b)
{
    const std::string name = std::string(b.fileName).substr(std::string(b.fileName).rfind('/') + 1);
    if (image.width() != b.width || image.height() != b.height) {
        std::fprintf(stderr, "synthskin: %s is %dx%d, not %dx%d\n", name.c_str(), image.width(),
                     image.height(), b.width, b.height);
        return false;
    }
    std::string error;
    if (!gfx::savePngFile(image, folder + "/" + name, &error)) {
        std::fprintf(stderr, "synthskin: %s: %s\n", name.c_str(), error.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 for wrong usage, 1 when any image fails, 0 otherwise.
    if (argc != 2) {
        std::fprintf(stderr, "usage: synthskin <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    // Built once and shared by the background's labels and the digit strip.
    const ParameterTexts params;
    using namespace synth;
    // Entry i is written with kSkinBitmapTable[i], so this list must follow the table's order.
    // Entry 12 is a 36 by 36 surface with nothing drawn on it, and the last entry takes its digits
    // from parameter 0's display texts.
    const Surface images[kSkinBitmapCount] = {
        Background(params),
        SliderStrip(kSkinBitmapTable[kBitmapSlider].frames),
        KnobStrip(64, kSkinBitmapTable[kBitmapKnobBig].frames, kBigKnob),
        KnobStrip(30, kSkinBitmapTable[kBitmapKnobSmall].frames, kSmallKnob),
        ToggleStrip(true),
        ToggleStrip(false),
        SelectorStrip(kSkinBitmapTable[kBitmapSwitch3].frames),
        SelectorStrip(kSkinBitmapTable[kBitmapSwitch4].frames),
        ButtonStrip(Color(64, 150, 255)),
        ButtonStrip(Color(70, 215, 120)),
        ButtonStrip(Color(255, 90, 170)),
        ButtonStrip(Color(255, 205, 60)),
        Surface(36, 36),
        DigitStrip(params[0]),
    };
    bool ok = true;
    // Write runs before ok is tested, so every image is still attempted after a failure, and ok
    // ends false if any one failed.
    for (int i = 0; i < kSkinBitmapCount; ++i)
        ok = Write(images[i], folder, kSkinBitmapTable[i]) && ok;
    return ok ? 0 : 1;
}
