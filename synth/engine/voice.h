// One note of the synthesizer: four footages of wavetable oscillators with their
// interval and three-oscillator modes and noise, the ladder filter, two envelopes,
// glide, LFO modulation and the voice side of the repeat gate.
#pragma once

#include "synth/engine/envelope.h"
#include "synth/engine/ladder_filter.h"
#include "synth/engine/pitch_table.h"
#include "synth/engine/wavetables.h"

#include <cstdint>
#include <limits>

namespace synth {

constexpr uint32_t kPhaseMask = (1u << 28) - 1; // 28-bit oscillator phases
constexpr int32_t kFootages = 4;                // 16', 8', 4', 2'
constexpr int32_t kAccumulators = 4;            // main, detuned below, detuned above, interval

// What the voices of one plug-in instance share: the tables for the instance's sample
// rate and the white-noise generator, whose sequence runs through the voices in turn.
struct VoiceContext {
    IncrementTable increments;
    CutoffTable cutoffs;
    int32_t noiseSeed = 1;
};

// The plug-in holds 64 voices and one VoiceContext. At each reset it rebuilds the
// context's increment table, then per voice Connect and SetSampleRate; parameter
// changes go through SetParameter; each control tick calls Tick on the playing voices
// (after the LFO's tick), and each sub-block of at most one tick renders them, voice by
// voice with RenderDouble/RenderFloat or all at once with RenderVoicesDouble/Float.
class Voice
{
public:
    static constexpr int32_t kNoPitch = std::numeric_limits<int32_t>::min();
    // Oscillator output is rendered in pieces of this many samples; a longer call
    // simply takes several, so nothing is allocated when the sample rate changes.
    static constexpr int32_t kRenderChunk = 192; // one tick at 192 kHz
    static constexpr int32_t kMaxVoices = 64;

    Voice();
    Voice(const Voice&) = delete; // the filter points into the voice
    Voice& operator=(const Voice&) = delete;

    // Wires the voice to its instance. The plug-in calls it before the first rate
    // set-up; the pointers must outlive the voice. Equivalent to setting context,
    // bendPointer, modWheelSource and lfoSource by hand.
    void Connect(VoiceContext* instance, const double* pitchBend, const double* modWheel,
                 const double* lfoOutput);

    // Rate set-up from the plug-in's reset (after the increment table's rebuild):
    // silences the voice and clears its note state.
    void SetSampleRate(double rate);
    void SetParameter(int32_t index, double value);

    // Note on; hostOffset is the note's position within the host repeat period in
    // samples, or negative when the caller has none.
    void Trigger(int32_t newKey, int32_t newVelocity, int32_t newSerial, double hostOffset);
    // The note start without the repeat set-up (also the repeat gate's retrigger).
    void Retrigger(int32_t newKey, int32_t newVelocity, int32_t newSerial);
    // Note off or pedal up.
    void Release();
    // Repeat clock: re-arms the retrigger countdown of a latched voice to its own place
    // in the period plus extraSamples; voices that are not latched ignore it.
    void ArmRepeat(double extraSamples);
    // Host grid: ArmRepeat with the samples from the next rendered one to the boundary;
    // a retrigger whose time the host's clock has already passed comes at once.
    void ArmHostRepeat(double samplesToBoundary);

    // Once per control tick, before the tick's first sample is rendered.
    void Tick(int32_t baseCutoff);
    void UpdatePitch(double glidePitchUnits);
    void RenderOscillators(double* buffer, int32_t count);
    // Add count samples into the mono buffer. The float variant computes in double and
    // stores each sum as float.
    void RenderDouble(double* out, int32_t count);
    void RenderFloat(float* out, int32_t count);
    // A voice that is not rendered keeps its oscillators running.
    void AdvancePhases(int32_t count);
    // Whether RenderDouble/RenderFloat would render (the voice sounds or is held, and
    // its volume is above 0); otherwise they only advance the phases.
    bool Renders() const;

    // The first voiceCount voices added into one mono buffer: the same samples as
    // calling RenderDouble / RenderFloat on each voice in index order, computed several
    // voices at a time.
    static void RenderVoicesDouble(Voice* voices, int32_t voiceCount, double* out, int32_t count);
    static void RenderVoicesFloat(Voice* voices, int32_t voiceCount, float* out, int32_t count);

    // ---- oscillator section ----
    const double* bendSource = &kZero; // plug-in pitch bend, -1..1
    int32_t bendRange = 256;           // pitch units
    int32_t masterTune = 0;
    int32_t detune = 0;
    int32_t intervalTune = 0;
    bool squareOn[kFootages] = {};
    bool pulseOn[kFootages] = {};
    bool multiOn[kFootages] = {};
    bool intervalOn[kFootages] = {};
    double noiseMix = 0.0;
    double fmAmount = 0.0; // pitch units of LFO pitch modulation
    const double* fmSource = &fmMod;
    int32_t cachedPitch[kAccumulators] = {kNoPitch, kNoPitch, kNoPitch, kNoPitch};
    int32_t pitchOffset[kAccumulators] = {};
    int32_t octaveTable[kAccumulators][kFootages] = {}; // wavetable number per accumulator and footage
    uint32_t phase[kAccumulators] = {};
    uint32_t increment[kAccumulators] = {}; // at the 16' footage

    // ---- filter, envelopes, modulation, note and repeat state ----
    LadderFilter filter;
    Envelope filterEnv;
    Envelope ampEnv;
    int32_t tickLength = 0; // samples per control tick
    double keyTrack = 0.0;  // octaves from key 48
    double mwCutoff = 0.0;
    const double* bendPointer = &kZero;
    const double* modWheelSource = &kZero;
    const double* lfoSource = &kZero;
    double volume = 0.0;
    double portamento = 0.0; // seconds
    double mwCutoffAmount = 0.0;
    double gateLength = 0.0; // fraction of the repeat period
    bool portaLegato = false;
    bool envRetrigger = false;
    bool mwToFm = false;
    bool mwToFilterLfo = false;
    int32_t repeatMode = 0;
    bool sounding = false;
    bool gate = false;
    bool sustain = false; // pedal
    bool latched = false;
    bool repeatCounting = false;
    double glidePitch = 0.0;
    double glideStep = 0.0;
    double fmMod = 0.0;
    double filterLfoMod = 0.0;
    double lfoRamp = 0.0;
    double lfoRampStep = 0.0;
    int32_t glideTicks = 0;
    int32_t key = 0;
    int32_t velocity = 0;
    int32_t serial = 0;
    bool repeatOn = false;
    double repeatOffset = 0.0;
    double repeatPeriod = 1.0;
    double repeatFraction = 0.0;
    double repeatCountdown = -1.0;
    double gateCountdown = -1.0;

    VoiceContext* context = nullptr;
    const WavetableSet* waves = nullptr;
    // Set by Tick: the envelopes have made the step of the tick's first sample.
    bool tickStepDone = false;
    double workBuffer[kRenderChunk] = {};

    static constexpr double kZero = 0.0;

private:
    double NextSample(double oscillator);
    template <typename Sample> void Render(Sample* out, int32_t count);
    template <int32_t N, typename Sample>
    static void RenderInterleaved(Voice* const* group, Sample* out, int32_t count);
    template <typename Sample>
    static void RenderVoices(Voice* voices, int32_t voiceCount, Sample* out, int32_t count);
    void UpdateTuning();
};

} // namespace synth
