// The reverb's processing: input filters, the reverberator's block and frame settings
// and the linear dry/wet mix.
#include "plugin.h"

#include "input_lanes.h"
#include "wet_fours.h"

#include "effects/framework/steady_call.h"

#include <emmintrin.h>

#include <cstdint>

namespace hallway {

void formatFreePredelay(float v, char* text)
{
    dsp::formatPredelay(v, text, false);
}

Plugin::Plugin(audioMasterCallback audioMaster) : Road(audioMaster, kInfo, kParams)
{
    // The core is initialised before the rate is set, and setSampleRate below touches only the
    // plugin's rate and smoothers, so core.sampleRate stays at the 44100 that init gave it.
    core.init();
    Plugin::setSampleRate(getSampleRate());
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, true, kEditorLayout));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    // This rate only sets the Nyquist frequency that wetFrame divides the cutoffs by.
    rate = sampleRate;
    smoothers.setSampleRate(sampleRate);
}

void Plugin::getParameterDisplay(VstInt32 index, char* text)
{
    // Predelay is the only parameter whose text also depends on Sync; every other parameter uses
    // the base formatting.
    if (index == kPredelay)
        dsp::formatPredelay(lawValue(kPredelay), text, isOn(kSync));
    else
        fx::PluginBase::getParameterDisplay(index, text);
}

void Plugin::resetRunningState()
{
    smoothers.jumpAllButBypass();
}

void Plugin::beginBlock(int sampleFrames)
{
    const dsp::TempoInfo tempo = dsp::readTempoInfo(*this);
    // The predelay time, Roomsize and decay are written before core.beginBlock, because beginBlock
    // builds its ramps from predelayMs and decayControl. For example, Damping 0.2 gives
    // decayControl 0.8 and a feedback target of 0.8*0.7995+0.005 = 0.6446, reached over
    // sampleFrames frames.
    core.predelayMs = dsp::syncedPredelayTime(lawValue(kPredelay), isOn(kSync), tempo);
    // A Roomsize other than the last block's empties the tank.
    core.setRoomSize(lawValue(kRoomsize));
    core.decayControl = 1.0f - lawValue(kDamping);
    core.beginBlock(sampleFrames);
}

void Plugin::filterInput(float lc, float hc, float& left, float& right)
{
    // The frequency terms are read only when the sections refresh (all four together).
    if (highPassL.counter == 0 || highPassR.counter == 0) {
        // The high-pass takes the frequency term itself and the low-pass takes its reciprocal.
        // Both sides are rewritten when either counter is at zero.
        highPassL.c = highPassR.c = dsp::frequencyTerm(lc);
        highPassL.damping = highPassR.damping = dsp::kButterworthDamping;
    }
    if (lowPassL.counter == 0 || lowPassR.counter == 0) {
        lowPassL.c = lowPassR.c = 1.0f / dsp::frequencyTerm(hc);
        lowPassL.damping = lowPassR.damping = dsp::kButterworthDamping;
    }
    left = lowPassL.process(highPassL.process(left));
    right = lowPassR.process(highPassR.process(right));
}

void Plugin::wetFrame(float& left, float& right)
{
    const float dryL = left, dryR = right;

    const float nyquist = rate * 0.5f;
    // The squared law spreads the knob over 10..2000 Hz and divides by Nyquist. For example, v =
    // 0.5 gives 507.5 Hz, which is about 0.023 at 44100 Hz.
    const float lc = smoothers.follow(kSmoothLowCut, *this, kLowCut,
                                      [nyquist](float v) { return (v * v * 1990.0f + 10.0f) / nyquist; });
    // The high cut spans 1000..20000 Hz in the same way. For example, v = 0.5 gives 5750 Hz, which
    // is about 0.261 at 44100 Hz.
    const float hc = smoothers.follow(kSmoothHighCut, *this, kHighCut,
                                      [nyquist](float v) { return (v * v * 19000.0f + 1000.0f) / nyquist; });
    // Only what enters the reverberator is filtered, never the dry path.
    float revL = dryL, revR = dryR;
    filterInput(lc, hc, revL, revR);

    const auto same = [](float v) { return v; };
    core.density = smoothers.follow(kSmoothDensity, *this, kDensity, same);
    // Halving maps the width knob onto the core's 0..0.5. At 0 each side becomes 0.5*sL + 0.5*sR
    // (mono), and at 0.5 each side keeps only its own signal.
    core.width = smoothers.follow(kSmoothWidth, *this, kWidth, same) * 0.5f;
    core.process(revL, revR);

    const float m = smoothers.follow(kSmoothMix, *this, kMix, same);
    left = (1.0f - m) * dryL + m * revL;
    right = (1.0f - m) * dryR + m * revR;
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    // The input is copied before wetFrame overwrites it in place, so the bypass crossfade still
    // has the untouched frame.
    const float dryL = *left, dryR = *right;
    wetFrame(*left, *right);
    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

template <class T> bool Plugin::processCall(T** inputs, T** outputs, VstInt32 sampleFrames)
{
    // A call of fewer frames than a group is the frame loop's.
    if (sampleFrames < 4)
        return false;
    // The grouped path runs only while every listed smoother rests, so one value per call can
    // stand in for the per-frame follow calls. Otherwise this returns false and the frame loop
    // handles the call.
    const bool resting = smoothers.allRestAt(*this, {{kSmoothBypass, kBypass},
                                                     {kSmoothDensity, kDensity},
                                                     {kSmoothWidth, kWidth},
                                                     {kSmoothMix, kMix},
                                                     {kSmoothLowCut, kLowCut},
                                                     {kSmoothHighCut, kHighCut}});
    if (!resting || !InputLanes::inStep(highPassL, highPassR, lowPassL, lowPassR) || !PlateFours::fits(core))
        return false;

    // What processSample reads from the resting smoothers at every frame.
    const float lc = smoothers[kSmoothLowCut].value, hc = smoothers[kSmoothHighCut].value;
    core.density = smoothers[kSmoothDensity].value;
    core.width = smoothers[kSmoothWidth].value * 0.5f;
    const float m = smoothers[kSmoothMix].value;
    const __m128 dryShare = _mm_set1_ps(1.0f - m), wetShare = _mm_set1_ps(m);

    // Bypass is resting too, so its value is fixed for the whole call and applies to every group's
    // wet and dry pair.
    const fx::RestingEnd end(*this, smoothers[kSmoothBypass].value);

    // Every group's inputs are read before its outputs are written.
    const VstInt32 i = wetFours(
        core, highPassL, highPassR, lowPassL, lowPassR, sampleFrames,
        [&](int at, __m128& left, __m128& right) {
            // Inputs and outputs may share memory, which is why each group is loaded here before
            // its store below.
            left = fx::frames4::load(inputs[0] + at);
            right = fx::frames4::load(inputs[1] + at);
        },
        [&](__m128& left, __m128& right) {
            fx::frames4::eachFrame(left, right, 4,
                                   [this, lc, hc](float& l, float& r) { filterInput(lc, hc, l, r); });
        },
        [&](int at, __m128 wetL, __m128 wetR, __m128 dryL, __m128 dryR) {
            const __m128 left = _mm_add_ps(_mm_mul_ps(dryShare, dryL), _mm_mul_ps(wetShare, wetL));
            const __m128 right = _mm_add_ps(_mm_mul_ps(dryShare, dryR), _mm_mul_ps(wetShare, wetR));
            fx::frames4::store(outputs[0] + at, end(left, dryL));
            fx::frames4::store(outputs[1] + at, end(right, dryR));
        });

    // The frames left over, and every frame after a section went wide: processSample's
    // steps, frame by frame.
    T* restIn[2] = {inputs[0] + i, inputs[1] + i};
    T* restOut[2] = {outputs[0] + i, outputs[1] + i};
    // From frame i onward, each frame goes through wetFrame just as processSample would, with the
    // same resting end applied.
    fx::forEachFour(restIn, restOut, sampleFrames - i, end, [&](__m128& left, __m128& right, int count) {
        fx::frames4::eachFrame(left, right, count, [this](float& l, float& r) { wetFrame(l, r); });
    });
    return true;
}

// Both host sample types get their own instantiation.
template bool Plugin::processCall(float**, float**, VstInt32);
template bool Plugin::processCall(double**, double**, VstInt32);

void Plugin::endBlock()
{
    // Filter states and non-finite smoother values are cleared once per block, after all of the
    // block's frames.
    highPassL.sanitize();
    highPassR.sanitize();
    lowPassL.sanitize();
    lowPassR.sanitize();
    smoothers.restoreNonFinite();
}

} // namespace hallway
