// The effects' artwork, drawn with the graphics layer: the shared bitmaps every
// effect embeds (knob strips, switches, meters, logo) and an effect's background
// panel drawn from a description of its controls. The PNG files are committed;
// this code is how they were made (see main.cpp).
#pragma once

#include "gfx/surface.h"

#include <string>
#include <vector>

namespace bitmapgen {

// ---- shared bitmaps ----

inline constexpr int kKnobSize = 64;
inline constexpr int kKnobFrames = 101;
inline constexpr int kSwitchSize = 24;
inline constexpr int kMeterHeight = 192;
inline constexpr int kMeterLeds = 48;

// A knob film strip: 101 frames of 64 x 64 from value 0 to 1, a ring in the accent
// colour over a dark track around a dark body with a pointer.
gfx::Surface drawKnobStrip(gfx::Color accent);
// The on/off switch: the off image above the on image, 24 x 24 each.
gfx::Surface drawSwitch();
// An n-way switch: n images of 24 x 24n, image i with position i lit.
gfx::Surface drawNWaySwitch(int positions);

enum class MeterArt {
    LevelOn,      // "MeterOn": green, amber near the top, red in the top 3 dB
    LevelOff,     // "MeterOff": the same LEDs dark
    Reduction,    // "MeterGR": lit gain-reduction LEDs, 5 wide
    ReductionOn,  // "MeterGROn": lit, 6 wide
    ReductionOff, // "MeterGROff": dark, 6 wide
};
gfx::Surface drawMeter(MeterArt art);
// The 40 x 16 mark the preset menu sits on.
gfx::Surface drawLogo();

struct SharedBitmap {
    std::string name; // the resource name
    gfx::Surface image;
};
// Every shared bitmap by resource name, in a fixed order.
std::vector<SharedBitmap> drawSharedBitmaps();
// The accent colour of a knob strip by its resource name ("KnobGate" ...); the
// plain "Knob" colour for other names.
gfx::Color knobAccent(const std::string& stripName);

// ---- an effect's background ----

enum class PanelItemKind { Knob, Switch, MultiSwitch, LevelMeter, ReductionMeter, Lamp, Menu };

// One control as the background sees it, at scale 1.
struct PanelItem {
    PanelItemKind kind = PanelItemKind::Knob;
    int x = 0, y = 0, width = 0, height = 0;
    std::string label;                  // the parameter's host name (knobs and switches)
    std::string low, high;              // knobs: the texts at the range ends
    std::vector<std::string> positions; // n-way switches: the text of each position, top first
    gfx::Color accent{200, 200, 200};   // knobs: the strip's colour
};

struct BackgroundSpec {
    int width = 0;
    int height = 0;
    std::string productName; // "MF Sieve"
    std::vector<PanelItem> items;
};

// The panel: a dark gradient, a card behind each group of controls, the host name
// under every knob (where its value display shows only while the knob is in use)
// and beside every switch, range ends at the knob rings, position names beside
// n-way switches, dB scales beside the meters, and the product name in a free spot
// near the logo.
gfx::Surface drawBackground(const BackgroundSpec& spec);

// A range-end text made short enough to sit at a knob's ring end: the number
// with k for thousands and without trailing zeros, plus the unit when it is a
// symbol ("%", ":1") rather than a word ("1500 Hz" gives "1.5k", "-40.0 dB" "-40",
// "10.0:1" "10:1", "100.0 %" "100%").
std::string shortRangeText(const std::string& text);

} // namespace bitmapgen
