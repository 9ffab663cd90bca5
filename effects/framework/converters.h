// Value-to-text converters: a parameter value (nominally 0..1) as the physical
// value with its unit, for the host's parameter display and the editor's value
// displays. The named converters of the channel strips and dynamics effects, and
// the shapes other effects instantiate with their own constants:
//
//   {3, "Cut", L"Cut", 0.5f, fx::formatCubicLaw<19990.0f, 10.0f>}
//
// Every converter writes at most kMaxTextChars characters and a terminator, so a
// buffer of kTextSize bytes always holds its text. That is the longest text of any
// value in 0..1, so no such text is cut: the two-decimal level law takes ten below
// about 0.0032 ("-120.00 dB", down to about -897 dB), every other converter at most
// nine ("1000.0 ms", "20.000 Hz"). The host and the editor hand the converters the
// law's input (0..1); a value far outside it, from a direct call, is cut there
// instead of running past a host's text.
#pragma once

#include <cstddef>

namespace fx {

inline constexpr std::size_t kMaxTextChars = 10;
inline constexpr std::size_t kTextSize = kMaxTextChars + 1;

// The converter type: value and text buffer. The form with user data is the one the
// editor's value displays also take (the tempo-synced texts read their Sync switch).
using ValueToText = void (*)(float value, char* text);
using ValueToTextWithData = void (*)(float value, char* text, void* userData);

// "%.<decimals>f" followed by the unit.
enum class Unit : unsigned char { none, hz, ms, db, percent, ratio };
struct TextFormat {
    int decimals = 1;
    Unit unit = Unit::none;
};

inline constexpr TextFormat kHz0{0, Unit::hz};           // "%.0f Hz"
inline constexpr TextFormat kHz2{2, Unit::hz};           // "%.2f Hz"
inline constexpr TextFormat kHz3{3, Unit::hz};           // "%.3f Hz"
inline constexpr TextFormat kMs0{0, Unit::ms};           // "%.0f ms"
inline constexpr TextFormat kMs1{1, Unit::ms};           // "%.1f ms"
inline constexpr TextFormat kMs2{2, Unit::ms};           // "%.2f ms"
inline constexpr TextFormat kDb1{1, Unit::db};           // "%.1f dB"
inline constexpr TextFormat kDb2{2, Unit::db};           // "%.2f dB"
inline constexpr TextFormat kPercent1{1, Unit::percent}; // "%.1f %%"
inline constexpr TextFormat kRatio1{1, Unit::ratio};     // "%.1f:1"

// The number x in the format, cut at kMaxTextChars; with plusAboveZero a "+" leads
// when x > 0 (so 0 shows "0.0" and a negative value its own "-").
void formatValue(double x, TextFormat format, char* text, bool plusAboveZero = false);
// A fixed text, at most 8 characters with the terminator at position 8, as hosts
// expect of short texts.
void copyShortText(const char* s, char* text);

// ---- named converters ----

void formatOnOff(bool on, char* text);          // "true" / "false"
void formatSwitch(float value, char* text);     // formatOnOff(value > 0), the converter of every switch
void formatPercent(float v, char* text);        // "%.1f %%" of v*100
void formatGainDb(float v, char* text);         // -20..+20 dB
void formatEqGain(float v, char* text);         // -12..+12 dB
void formatRatio(float v, char* text);          // 1.0:1..10.0:1
void formatMakeup(float v, char* text);         // 0..20 dB
void formatThreshold(float v, char* text);      // -40..0 dB
void formatClipLevel(float v, char* text);      // -40..+3 dB
void formatGceOrder(float v, char* text);       // "G-C-E", "G-E-C", "E-G-C"
void formatBipolarPercent(float v, char* text); // -100..+100 %

// ---- shapes ----

// Format of v*v*a + b (square first), in single precision.
template <float A, float B, TextFormat F> void formatSquareLaw(float v, char* text)
{
    const float x = v * v * A + B;
    formatValue(x, F, text);
}

// Format of v*v*v*a + b.
template <float A, float B, TextFormat F = kHz0> void formatCubicLaw(float v, char* text)
{
    const float x = v * v * v * A + B;
    formatValue(x, F, text);
}

// Level in dB of u = v*v (a level law) or u = 2v (a gain law); "-inf" at exactly 0.
enum class LevelLaw { square, doubled };
void formatLevelText(float v, LevelLaw law, TextFormat format, char* text);
template <LevelLaw L, TextFormat F = kDb1> void formatLevel(float v, char* text)
{
    formatLevelText(v, L, F, text);
}

// The square-law instances among the named converters.
inline constexpr auto& formatHpfFreq = formatSquareLaw<1490.0f, 10.0f, kHz0>;    // 10..1500 Hz
inline constexpr auto& formatLpfFreq = formatSquareLaw<13500.0f, 1500.0f, kHz0>; // 1500..15000 Hz
inline constexpr auto& formatLfFreq = formatSquareLaw<570.0f, 30.0f, kHz0>;      // 30..600 Hz
inline constexpr auto& formatLmfFreq = formatSquareLaw<1850.0f, 150.0f, kHz0>;   // 150..2000 Hz
inline constexpr auto& formatHmfFreq = formatSquareLaw<7600.0f, 400.0f, kHz0>;   // 400..8000 Hz
inline constexpr auto& formatHfFreq = formatSquareLaw<18500.0f, 1500.0f, kHz0>;  // 1500..20000 Hz
inline constexpr auto& formatHoldTime = formatSquareLaw<1000.0f, 0.0f, kMs1>;    // 0..1000 ms
inline constexpr auto& formatReleaseTime = formatSquareLaw<950.0f, 50.0f, kMs1>; // 50..1000 ms
inline constexpr auto& formatAttackTime = formatSquareLaw<199.9f, 0.1f, kMs1>;   // 0.1..200 ms
inline constexpr auto& formatLowCut = formatSquareLaw<1990.0f, 10.0f, kHz0>;     // 10..2000 Hz

} // namespace fx
