// The crossover's per-frame step and the frequency terms of its 24 sections.
#include "effects/dsp/crossover.h"

#include "effects/dsp/state_limit.h"

#include <bit>
#include <cmath>
#include <limits>

namespace dsp {

namespace {

template <typename Pair> float cascade(Pair& pair, int channel, float x)
{
    return pair[channel][1].process(pair[channel][0].process(x));
}

template <typename Pair, typename F> void forEach(Pair& pair, F f)
{
    for (auto& channel : pair)
        for (auto& section : channel)
            f(section);
}

// f(section) for each of the crossover's 24 sections.
template <typename F> void forEverySection(ThreeBandCrossover& c, F f)
{
    forEach(c.lowerHigh, f);
    forEach(c.lowerLow, f);
    forEach(c.upperHigh, f);
    forEach(c.upperLow, f);
    forEach(c.allPassHigh, f);
    forEach(c.allPassLow, f);
}

} // namespace

void ThreeBandCrossover::refresh()
{
    // The sections read c only when they refresh, so the tangents are formed only then;
    // the last pair given to setFrequencies is the one they would have read.
    keptLo = keptHi = kNone;
    setTerms(frequencyTerm(freqLo), frequencyTerm(freqHi));
}

void ThreeBandCrossover::setTerms(float kLo, float kHi)
{
    const auto high = [](float c) {
        return [c](BiquadHighPass& s) {
            s.c = c;
            s.damping = kButterworthDamping;
        };
    };
    const auto low = [](float c) {
        return [c](BiquadLowPass& s) {
            s.c = c;
            s.damping = kButterworthDamping;
        };
    };
    forEach(lowerHigh, high(kLo));
    forEach(lowerLow, low(1.0f / kLo));
    forEach(upperHigh, high(kHi));
    forEach(upperLow, low(1.0f / kHi));
    forEach(allPassHigh, high(kHi));
    forEach(allPassLow, low(1.0f / kHi));
}

void ThreeBandCrossover::process(CrossoverBands& bands)
{
    if (lowerHigh[0][0].counter == 0)
        refresh();
    const float aL = cascade(lowerHigh, 0, bands.lowL);
    const float aR = cascade(lowerHigh, 1, bands.lowR);
    const float lL = cascade(lowerLow, 0, bands.lowL);
    const float lR = cascade(lowerLow, 1, bands.lowR);
    bands.highL = cascade(upperHigh, 0, aL);
    bands.highR = cascade(upperHigh, 1, aR);
    bands.midL = cascade(upperLow, 0, aL);
    bands.midR = cascade(upperLow, 1, aR);
    bands.lowL = cascade(allPassHigh, 0, lL) + cascade(allPassLow, 0, lL);
    bands.lowR = cascade(allPassHigh, 1, lR) + cascade(allPassLow, 1, lR);
}

bool ThreeBandCrossover::runsInLanes(int frames)
{
    const int32_t counter = lowerHigh[0][0].counter;
    bool fit = true;
    const auto check = [&](const BiquadCore& s) {
        fit = fit && BiquadLanes::fits(s) && s.counter == counter;
    };
    forEverySection(*this, check);
    if (!fit)
        return false;
    if (lowerHigh[0][0].callsBeforeRefresh() >= frames)
        return true;
    const uint64_t lo = std::bit_cast<uint32_t>(freqLo), hi = std::bit_cast<uint32_t>(freqHi);
    if (lo == keptLo && hi == keptHi)
        return true;
    const float kLo = frequencyTerm(freqLo);
    const float kHi = frequencyTerm(freqHi);
    const auto keeps = [&](bool highPass, float c) {
        return [&fit, highPass, c](const BiquadCore& s) {
            fit = fit && s.refreshKeeps(highPass, c, kButterworthDamping);
        };
    };
    forEach(lowerHigh, keeps(true, kLo));
    forEach(lowerLow, keeps(false, 1.0f / kLo));
    forEach(upperHigh, keeps(true, kHi));
    forEach(upperLow, keeps(false, 1.0f / kHi));
    forEach(allPassHigh, keeps(true, kHi));
    forEach(allPassLow, keeps(false, 1.0f / kHi));
    if (fit) {
        keptLo = lo;
        keptHi = hi;
        keptTermLo = kLo;
        keptTermHi = kHi;
    }
    return fit;
}

void ThreeBandCrossover::countLaneFrames(int frames)
{
    const bool refreshes = lowerHigh[0][0].callsBeforeRefresh() < frames;
    const auto count = [frames](BiquadCore& s) { s.countCalls(frames); };
    forEverySection(*this, count);
    if (refreshes)
        setTerms(keptTermLo, keptTermHi); // as the refresh writes them, for the coefficients in place
}

void ThreeBandCrossover::reset()
{
    const auto clear = [](BiquadCore& s) { s.reset(); };
    forEverySection(*this, clear);
}

void ThreeBandCrossover::sanitize()
{
    // Nearly always every section is healthy, in the float form and in step, and the
    // sections' own checks would change nothing: that is found without a branch per test.
    const int32_t counter = lowerHigh[0][0].counter;
    bool healthy = true;
    const auto usable = [](float v) { return std::fabs(v) <= kStateLimit; };
    const auto finite = [](float v) { return std::fabs(v) <= std::numeric_limits<float>::max(); };
    const auto check = [&](const BiquadCore& s) {
        healthy = healthy & !s.wide & (s.counter == counter) & usable(s.x1) & usable(s.x2) & usable(s.y1) &
                  usable(s.y2) & finite(s.b0) & finite(s.b1) & finite(s.a1) & finite(s.a2);
    };
    forEverySection(*this, check);
    if (healthy)
        return;

    bool inStep = true;
    const int32_t phase = lowerHigh[0][0].phase();
    const auto fix = [&](BiquadCore& s) {
        s.sanitize();
        inStep = inStep && s.phase() == phase;
    };
    forEverySection(*this, fix);
    // A section sent to refresh on its own would leave the shared refresh behind: all go.
    if (!inStep) {
        const auto refreshNext = [](BiquadCore& s) { s.counter = 0; };
        forEverySection(*this, refreshNext);
    }
}

} // namespace dsp
