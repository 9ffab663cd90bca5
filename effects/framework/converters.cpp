// The value-to-text converters. The order of the float operations is part of each
// law: the texts show what the processing computes.
#include "effects/framework/converters.h"
#include "effects/framework/number_text.h"
#include "effects/framework/stepped_choice.h"
#include "platform/math/fpmath.h"

#include <cmath>
#include <cstring>

namespace fx {

namespace {

constexpr float kLnToDb = 8.685889f; // 20 / ln(10)

const char* unitText(Unit unit)
{
    switch (unit) {
    case Unit::hz:
        return " Hz";
    case Unit::ms:
        return " ms";
    case Unit::db:
        return " dB";
    case Unit::percent:
        return " %";
    case Unit::ratio:
        return ":1";
    case Unit::none:
        break;
    }
    return "";
}

} // namespace

void formatValue(double x, TextFormat format, char* text, bool plusAboveZero)
{
    // Room for the widest float in fixed notation (39 digits and 9 decimals) and a unit.
    char buffer[64];
    std::size_t n = 0;
    if (plusAboveZero && x > 0.0)
        buffer[n++] = '+';
    // The limit leaves four bytes free after the number, room for the longest unit of three
    // characters.
    n += formatFixed(x, format.decimals, buffer + n, sizeof buffer - n - 4);
    for (const char* u = unitText(format.unit); *u; ++u)
        buffer[n++] = *u;
    // Cutting here keeps every text within a kTextSize buffer, terminator included.
    if (n > kMaxTextChars)
        n = kMaxTextChars;
    std::memcpy(text, buffer, n);
    text[n] = 0;
}

void copyShortText(const char* s, char* text)
{
    constexpr std::size_t kShort = 8;
    std::size_t i = 0;
    for (; i < kShort && s[i]; ++i)
        text[i] = s[i];
    // The rest of the nine bytes is zero-filled, so "true" leaves five zeros, and a longer string
    // is cut at eight characters.
    for (; i <= kShort; ++i)
        text[i] = 0;
}

void formatOnOff(bool on, char* text)
{
    copyShortText(on ? "true" : "false", text);
}

void formatSwitch(float value, char* text)
{
    // A NaN or negative value reads as off.
    formatOnOff(value > 0.0f, text);
}

void formatPercent(float v, char* text)
{
    formatValue(v * 100.0f, kPercent1, text);
}

void formatGainDb(float v, char* text)
{
    // The gain is 10^(2v-1), 0.1..10, taken back to dB: v = 0.75 gives a gain of about 3.16 and
    // "+10.0 dB".
    const float g = fpm::exp2((v - 0.5f) * 2.0f * 3.321928f);
    const float x = fpm::log(g) * kLnToDb;
    formatValue(x, kDb1, text, true);
}

void formatEqGain(float v, char* text)
{
    const float a = std::fabs((v - 0.5f) * 2.0f);
    float x = 0.0f;
    // Each side has its own cubic in the distance from the centre: v = 0 gives -11.98 and v = 1
    // gives 12.01, shown as "-12.0 dB" and "+12.0 dB".
    if (v < 0.5f)
        x = -(7.02019f * a * a * a - 2.88123f * a * a + 7.8385f * a);
    else
        x = 7.05206f * a * a * a - 18.27177f * a * a + 23.23376f * a;
    formatValue(x, kDb1, text, true);
}

void formatRatio(float v, char* text)
{
    // The cube root spreads the ratio: v = 0.125 has root 0.5 and shows 1/0.55, "1.8:1"; v = 1
    // shows "10.0:1".
    const float x = 1.0f / ((1.0f - fpm::pow(v, 0.33333334f)) * 0.9f + 0.1f);
    formatValue(x, kRatio1, text);
}

void formatMakeup(float v, char* text)
{
    // This is 20·log10(9v+1): v = 0 gives 0 dB and v = 1 gives 20 dB.
    formatValue(fpm::log(9.0f * v + 1.0f) * kLnToDb, kDb1, text);
}

void formatThreshold(float v, char* text)
{
    const float t = (1.0f - v) * -40.0f;
    // At v = 1 the product is -0.0; clamping tiny negatives to 0 keeps "-0.0 dB" from showing.
    formatValue(t > -0.001f ? 0.0f : t, kDb1, text);
}

void formatClipLevel(float v, char* text)
{
    // Two linear halves meet at 0 dB at v = 0.5: v = 0 gives -40 and v = 1 gives +3.
    const float x = v < 0.5f ? (0.5f - v) * -80.0f : (v - 0.5f) * 6.0f;
    formatValue(x, kDb1, text, true);
}

void formatGceOrder(float v, char* text)
{
    static constexpr const char* kNames[] = {"G-C-E", "G-E-C", "E-G-C"};
    copyShortText(kNames[gceOrderChoice(v)], text);
}

void formatBipolarPercent(float v, char* text)
{
    const float p = (v - 0.5f) * 2.0f;
    formatValue(p * 100.0f, kPercent1, text, p > 0.0f);
}

void formatLevelText(float v, LevelLaw law, TextFormat format, char* text)
{
    // Only an exact 0 shows "-inf". With v = 0.5 the square law shows "-12.0 dB" and the doubled
    // law "0.0 dB".
    if (v == 0.0f) {
        copyShortText("-inf", text);
        return;
    }
    const float u = law == LevelLaw::square ? v * v : 2.0f * v;
    formatValue(fpm::log(u) * kLnToDb, format, text);
}

} // namespace fx
