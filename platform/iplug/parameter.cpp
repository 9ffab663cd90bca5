// Parameter laws and display texts.
#include "iplug/parameter.h"

#include "platform/math/fpmath.h"

#include <cmath>
#include <cstdio>

namespace iplug {

namespace {

// Decimals that show a step exactly: how often it must be multiplied by 10 to become
// whole. The tolerance absorbs the binary representation of 0.01 and 0.001.
int PrecisionOf(double step)
{
    int p = 0;
    double s = step;
    // Stops when s is whole within the tolerance or after kMaxPrecision rounds; step 0.25 becomes
    // 2.5 then 25, giving 2, while 1/3 never becomes whole and gets 6.
    while (p < Parameter::kMaxPrecision && std::fabs(s - std::floor(s + 0.5)) > 1e-9 * (s > 1.0 ? s : 1.0)) {
        s *= 10.0;
        ++p;
    }
    return p;
}

// int(x) with the truncation of a C cast, kept defined for values no int can hold.
int TruncateToInt(double x)
{
    // NaN and anything at or below -2^31 fail this test; NaN gives 0, the rest give the lowest
    // int.
    if (!(x > -2147483648.0))
        return x != x ? 0 : -2147483647 - 1;
    if (x >= 2147483647.0)
        return 2147483647;
    return static_cast<int>(x);
}

} // namespace

void Parameter::Init(Kind k, std::string_view n, double defaultVal, double lo, double hi, double stepSize,
                     double shapeExponent)
{
    kind = k;
    name.assign(n.substr(0, kMaxNameLength));
    label.clear();
    displayTexts.clear();
    min = lo;
    step = stepSize;
    // Keeps max at least one step above min, so lo = hi = 0 with step 1 gives max 1.
    max = hi < lo + stepSize ? lo + stepSize : hi;
    precision = PrecisionOf(stepSize);
    // A zero exponent leaves the shape that was already set.
    if (shapeExponent != 0.0)
        shape = shapeExponent;
    defaultValue = defaultVal;
    value = defaultVal;
}

void Parameter::InitContinuous(std::string_view n, double defaultVal, double lo, double hi, double stepSize,
                               double shapeExponent)
{
    Init(Kind::Continuous, n, defaultVal, lo, hi, stepSize, shapeExponent);
}

void Parameter::InitInteger(std::string_view n, double defaultVal, double lo, double hi)
{
    Init(Kind::Integer, n, defaultVal, lo, hi, 1.0, 1.0);
}

void Parameter::InitChoice(std::string_view n, double defaultVal, std::span<const char* const> texts)
{
    // Empty texts give hi -1, which the one-step minimum range turns into max 1.
    Init(Kind::Choice, n, defaultVal, 0.0, static_cast<double>(texts.size()) - 1.0, 1.0, 1.0);
    int number = 0;
    for (const char* text : texts)
        displayTexts.emplace_back(number++, std::string(std::string_view(text).substr(0, kMaxNameLength)));
}

double Parameter::FromNormalized(double n) const
{
    if (!(n > 0.0)) // NaN too
        n = 0.0;
    else if (n > 1.0)
        n = 1.0;
    double v = min + (max - min) * (shape == 1.0 ? n : fpm::pow(n, shape));
    if (kind == Kind::Integer || kind == Kind::Choice)
        v = std::floor(v / step + 0.5) * step;
    return v < max ? v : max;
}

double Parameter::Clamp(double v) const
{
    if (v != v)
        v = 0.0;
    return v < min ? min : (v > max ? max : v);
}

double Parameter::ToNormalized(double v) const
{
    // With shape 2, a value a quarter of the way into the range gives r 0.25 and returns 0.5,
    // undoing FromNormalized's power.
    const double r = (Clamp(v) - min) / (max - min);
    return shape == 1.0 ? r : fpm::pow(r, 1.0 / shape);
}

void Parameter::SetClamped(double v)
{
    value = Clamp(v);
}

std::string Parameter::DisplayText(double x) const
{
    char text[64];
    if (displayFunction != nullptr) {
        // Terminated first so a function that writes nothing yields an empty text.
        text[0] = '\0';
        displayFunction(x, text, sizeof text);
        return text;
    }
    // Display texts are found by truncation: 2.7 and 2.0 both find text 2, and -0.5 finds text 0.
    const int whole = TruncateToInt(x);
    for (const auto& [number, displayText] : displayTexts)
        if (number == whole)
            return displayText;
    if (precision > 0)
        std::snprintf(text, sizeof text, "%.*f", precision, x);
    else
        std::snprintf(text, sizeof text, "%d", whole);
    return text;
}

int Parameter::FindDisplayText(std::string_view text) const
{
    // The first equal text wins; the comparison is exact, case included.
    for (const auto& [number, displayText] : displayTexts)
        if (displayText == text)
            return number;
    return -1;
}

} // namespace iplug
