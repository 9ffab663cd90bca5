// The filter's processing: the selected cascade runs as many sections as the slope asks,
// all at the smoothed cutoff; its own texts for mode and slope.
#include "plugin.h"

#include "platform/math/fpmath.h"

#include <cstddef>
#include <cstdio>
#include <type_traits>

namespace sieve {

namespace {

float cutoffHz(float v)
{
    return v * v * v * 19990.0f + 10.0f;
}

// K = tan(pi*f/fs) of this frame, formed only if a section refreshes in it: the sections
// read it at their refresh alone, so forming it every frame would change nothing.
class LazyFrequencyTerm
{
public:
    explicit LazyFrequencyTerm(float fNorm) : fNorm(fNorm) {}
    float operator()()
    {
        if (!formed) {
            K = dsp::frequencyTerm(fNorm);
            formed = true;
        }
        return K;
    }

private:
    float fNorm;
    float K = 0.0f;
    bool formed = false;
};

// The first `sections` (1..4) sections of each channel in series; the rest are not
// touched. Unrolled for each count: a loop over a count known only at run time cost
// about as much as a section.
template <class Cascade, class Step>
void runCascade(Cascade& cascade, int sections, float& L, float& R, Step step)
{
    const auto run = [&]<std::size_t N>(std::integral_constant<std::size_t, N>) {
        for (std::size_t i = 0; i < N; ++i) {
            L = step(cascade[0][i], L);
            R = step(cascade[1][i], R);
        }
    };
    switch (sections) {
    case 1:
        run(std::integral_constant<std::size_t, 1>{});
        break;
    case 2:
        run(std::integral_constant<std::size_t, 2>{});
        break;
    case 3:
        run(std::integral_constant<std::size_t, 3>{});
        break;
    default:
        run(std::integral_constant<std::size_t, 4>{});
        break;
    }
}

} // namespace

void formatFilterMode(float v, char* text)
{
    static constexpr const char* kNames[] = {"LowPass", "HighPass", "BandPass", "BandStop"};
    fx::copyShortText(kNames[fourWayStep(v)], text);
}

void formatSlope(float v, char* text)
{
    std::snprintf(text, fx::kTextSize, "%d dB/oct", 12 * (fourWayStep(v) + 1));
}

Plugin::Plugin(audioMasterCallback audioMaster) : Road(audioMaster, kInfo, kParams)
{
    Plugin::setSampleRate(getSampleRate());
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, true, kEditorLayout));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    rate = sampleRate;
    smoothers.setSampleRate(sampleRate);
}

void Plugin::resetRunningState()
{
    smoothers.jumpAllButBypass();
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    const auto step = [](float v) { return static_cast<float>(fourWayStep(v)); };
    const int mode = static_cast<int>(modeStep.of(*this, kMode, step));
    const int sections = static_cast<int>(slopeStep.of(*this, kSlope, step)) + 1;
    // Below 40 kHz the top of the range passes half the sample rate; the frequency
    // term keeps the sections just below it.
    const float fNorm =
        smoothers.follow(kSmoothCut, *this, kCut, [this](float v) { return cutoffHz(v) / (rate * 0.5f); });
    LazyFrequencyTerm K(fNorm);
    constexpr float kDamping = dsp::kButterworthDamping;

    float L = dryL, R = dryR;
    switch (mode) {
    case kLowPass:
        runCascade(lowPass, sections, L, R, [&](dsp::BiquadLowPass& s, float x) {
            if (s.counter == 0) {
                s.c = 1.0f / K();
                s.damping = kDamping;
            }
            return s.process(x);
        });
        break;
    case kHighPass:
        runCascade(highPass, sections, L, R, [&](dsp::BiquadHighPass& s, float x) {
            if (s.counter == 0) {
                s.c = K();
                s.damping = kDamping;
            }
            return s.process(x);
        });
        break;
    case kBandPass:
        runCascade(bandPass, sections, L, R, [&](dsp::BandSplit& s, float x) {
            s.damping = kDamping;
            return s.process(x, s.refreshDue() ? K() : 1.0f);
        });
        break;
    default:
        runCascade(bandStop, sections, L, R, [&](BandStopSection& s, float x) {
            s.split.damping = kDamping;
            return s.process(x, s.refreshDue() ? K() : 1.0f);
        });
        break;
    }

    *left = L;
    *right = R;
    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

void Plugin::endBlock()
{
    const auto fix = [](auto& cascade) {
        for (auto& channel : cascade)
            for (auto& section : channel)
                section.sanitize();
    };
    fix(lowPass);
    fix(highPass);
    fix(bandPass);
    fix(bandStop);
    smoothers.restoreNonFinite();
}

} // namespace sieve
