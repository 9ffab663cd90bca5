// Voice: note start and stop, control tick, pitch update, oscillators and rendering.
#include "synth/engine/voice.h"

#include "synth/engine/params.h"

#include <bit>
#include <cmath>

namespace synth {

namespace {

constexpr int32_t kOctave = 12 * kPitchUnitsPerSemitone;
constexpr double kNoiseScale = 4.6566129e-10; // about 2^-31
constexpr double kButtonGain = 0.92;
constexpr double kMultiGain = 0.66;

// Truncates toward zero into lo..hi; NaN gives lo. Keeps conversions of out-of-range
// values defined.
int32_t TruncateClamped(double x, int32_t lo, int32_t hi)
{
    if (!(x >= lo))
        return lo;
    return x <= hi ? static_cast<int32_t>(x) : hi;
}

int32_t RoundClamped(double x, int32_t lo, int32_t hi)
{
    if (!(x >= lo))
        return lo;
    return x <= hi ? static_cast<int32_t>(std::floor(x + 0.5)) : hi;
}

int32_t BendRangeOf(int32_t choice)
{
    switch (choice) {
    case 1:
        return 384;
    case 2:
        return 640;
    case 3:
        return 896;
    case 4:
        return 1536;
    default:
        return 256;
    }
}

} // namespace

Voice::Voice()
{
    waves = &WavetableSet::Build();
    filter.mwCutoffSource = &mwCutoff;
    filter.envSource = &filterEnv.value;
    filter.lfoSource = &filterLfoMod;
    filter.keySource = &keyTrack;
}

void Voice::Connect(VoiceContext* instance, const double* pitchBend, const double* modWheel,
                    const double* lfoOutput)
{
    context = instance;
    bendPointer = pitchBend != nullptr ? pitchBend : &kZero;
    modWheelSource = modWheel != nullptr ? modWheel : &kZero;
    lfoSource = lfoOutput != nullptr ? lfoOutput : &kZero;
    bendSource = bendPointer;
    filter.cutoffs = context != nullptr ? &context->cutoffs : nullptr;
}

void Voice::SetSampleRate(double rate)
{
    rate = ClampSampleRate(rate);
    sounding = gate = sustain = latched = repeatCounting = false;
    glideStep = 0.0;
    glidePitch = 48 * kPitchUnitsPerSemitone;
    glideTicks = 0;
    key = 48;
    velocity = 0;
    serial = 0;
    repeatOffset = 0.0;
    repeatPeriod = 1.0;
    repeatCountdown = -1.0;
    gateCountdown = -1.0;

    tickLength = static_cast<int32_t>(static_cast<int64_t>(rate) / 1000);
    tickStepDone = false;

    bendSource = bendPointer;
    fmSource = &fmMod;
    lfoRamp = 0.0;
    lfoRampStep = 0.0; // the plug-in applies every parameter again at activation
    for (int32_t& cached : cachedPitch)
        cached = kNoPitch;

    filter.cutoffs = context != nullptr ? &context->cutoffs : filter.cutoffs;
    filter.Reset(static_cast<float>(rate));
    filter.mwCutoffSource = &mwCutoff;
    filter.envSource = &filterEnv.value;
    filter.lfoSource = &filterLfoMod;
    filter.keySource = &keyTrack;

    filterEnv.SetSampleRate(rate);
    ampEnv.SetSampleRate(rate);
}

void Voice::UpdateTuning()
{
    pitchOffset[0] = masterTune;
    pitchOffset[1] = masterTune - detune;
    pitchOffset[2] = masterTune + detune;
    pitchOffset[3] = masterTune + intervalTune;
}

void Voice::SetParameter(int32_t index, double value)
{
    const bool on = value >= 0.5;
    if (index >= kParamSquare16 && index < kParamNoiseMix) {
        const int32_t footage = (index - kParamSquare16) % kFootages;
        switch ((index - kParamSquare16) / kFootages) {
        case 0:
            squareOn[footage] = on;
            break;
        case 1:
            pulseOn[footage] = on;
            break;
        case 2:
            intervalOn[footage] = on;
            break;
        default:
            multiOn[footage] = on;
            break;
        }
        return;
    }
    if (index >= kParamFilterEnvMode && index < kParamDrive) {
        Envelope& env = index < kParamAmpEnvMode ? filterEnv : ampEnv;
        switch ((index - kParamFilterEnvMode) % 5) {
        case kEnvMode:
            env.SetMode(on);
            break;
        case kEnvAttack:
            env.SetAttack(value);
            break;
        case kEnvDecay:
            env.SetDecay(value);
            break;
        case kEnvSustain:
            env.SetSustain(value);
            break;
        default:
            env.SetRelease(value);
            break;
        }
        return;
    }
    switch (index) {
    case kParamPortamento:
        portamento = value;
        break;
    case kParamPortaLegato:
        portaLegato = on;
        break;
    case kParamBendRange:
        bendRange = BendRangeOf(RoundClamped(value, -1, 5));
        break;
    case kParamVolume:
        volume = value;
        break;
    case kParamMasterTune:
        masterTune = RoundClamped(value, -64, 64);
        UpdateTuning();
        break;
    case kParamDetune:
        detune = RoundClamped(value, 0, 64);
        UpdateTuning();
        break;
    case kParamIntervalTune:
        intervalTune = RoundClamped(value, -896, 896);
        UpdateTuning();
        break;
    case kParamFmAmount:
        fmAmount = value;
        break;
    case kParamNoiseMix:
        noiseMix = value;
        break;
    case kParamFilterMode: {
        const int32_t mode = RoundClamped(value, LadderFilter::kHighpass, LadderFilter::kLowpass);
        if (mode != filter.mode) {
            filter.mode = mode;
            filter.ClearState();
        }
        break;
    }
    case kParamFilterPoles:
        filter.slope = RoundClamped(value, LadderFilter::k6dB, LadderFilter::k24dB);
        break;
    case kParamFilterReso:
        filter.resonance = value;
        filter.cachedIndex = LadderFilter::kNoIndex;
        break;
    case kParamFilterEnv:
        filter.envAmount = value;
        break;
    case kParamFilterLfo:
        filter.lfoAmount = value;
        break;
    case kParamFilterKeyb:
        filter.keyAmount = value;
        break;
    case kParamLfoDelay:
        // 1.0001 per tick at 0 (no delay), about 0.0002 at 1 (5 s to full depth).
        lfoRampStep = 0.0001 / (value + 0.0001) + 0.0001;
        break;
    case kParamRepeat:
        repeatMode = RoundClamped(value, kRepeatNormal, kRepeatHost);
        repeatOn = repeatMode != kRepeatNormal;
        break;
    case kParamGateLength:
        gateLength = value;
        break;
    case kParamEnvRetrigger:
        envRetrigger = on;
        break;
    case kParamMwToFm:
        mwToFm = on;
        break;
    case kParamMwToFilterLfo:
        mwToFilterLfo = on;
        break;
    case kParamMwToCutoff:
        mwCutoffAmount = value * 0.25 * 15362;
        break;
    default: // Voices, Flt Frq, LFO Frq, Drive, the EQ gains, SyncRate: plug-in level only
        break;
    }
}

void Voice::Retrigger(int32_t newKey, int32_t newVelocity, int32_t newSerial)
{
    const double target = newKey * kPitchUnitsPerSemitone;
    // A glide shorter than one tick would never get a tick to move in, so it jumps.
    const int32_t ticks = portamento > 0.0 ? TruncateClamped(portamento * 1000, 0, 1 << 30) : 0;
    if (ticks > 0 && (!portaLegato || gate)) {
        glideTicks = ticks;
        glideStep = (target - glidePitch) / (portamento * 1000);
        if (glideStep == 0.0)
            glidePitch = target;
    } else {
        glideTicks = 0;
        glideStep = 0.0;
        glidePitch = target;
    }
    if (!gate || envRetrigger || repeatOn) {
        filterEnv.GateOn();
        ampEnv.GateOn();
    }
    velocity = newVelocity;
    serial = newSerial;
    key = newKey;
    sounding = true;
    lfoRamp = 0.0;
    keyTrack = (newKey - 48) / 12.0;
}

void Voice::Trigger(int32_t newKey, int32_t newVelocity, int32_t newSerial, double hostOffset)
{
    Retrigger(newKey, newVelocity, newSerial); // still sees the previous gate
    gate = true;
    latched = true;
    switch (repeatMode) {
    case kRepeatFree:
        repeatOffset = 0.0;
        repeatFraction = 0.0;
        repeatCountdown = 0.0;
        repeatCounting = true;
        break;
    case kRepeatHost:
        if (hostOffset >= 0.0)
            repeatOffset = hostOffset;
        repeatFraction = repeatOffset / repeatPeriod;
        repeatCounting = false;
        repeatCountdown = 0.0;
        break;
    default:
        repeatOffset = 0.0;
        break;
    }
    // In both repeat modes the zero countdown retriggers on the first rendered sample.
}

void Voice::Release()
{
    gate = false;
    if (sustain)
        return; // the pedal release does it later
    latched = false;
    filterEnv.GateOff();
    ampEnv.GateOff();
}

void Voice::ArmRepeat(double extraSamples)
{
    if (!latched)
        return;
    if (repeatCounting) {
        // The offset has counted down from 0 since the note-on: minus the elapsed part.
        repeatCounting = false;
        repeatFraction = repeatOffset / repeatPeriod;
    }
    repeatCountdown = repeatFraction * repeatPeriod + extraSamples;
}

void Voice::ArmHostRepeat(double samplesToBoundary)
{
    ArmRepeat(samplesToBoundary);
    if (latched && repeatCountdown < 0.0)
        repeatCountdown = 0.0;
}

void Voice::Tick(int32_t baseCutoff)
{
    tickStepDone = true;
    if (!sounding) {
        if (ampEnv.stage != EnvelopeStage::Idle)
            ampEnv.Step(); // an envelope released while idle ends here
        return;
    }
    lfoRamp = lfoRamp >= 1.0 ? 1.0 : lfoRamp + lfoRampStep;
    const double m = lfoRamp * lfoRamp * lfoRamp * *lfoSource;
    const double wheel = *modWheelSource;
    fmMod = mwToFm ? m * wheel : m;
    filterLfoMod = mwToFilterLfo ? m * wheel : m;
    mwCutoff = mwCutoffAmount * wheel;

    ampEnv.Step();
    filterEnv.Step();

    if (glideTicks > 0) {
        --glideTicks;
        glidePitch += glideStep;
        if (glideTicks == 0)
            glidePitch = key * kPitchUnitsPerSemitone;
    }
    UpdatePitch(glidePitch);

    sounding = ampEnv.stage != EnvelopeStage::Idle;
    filter.baseCutoff = baseCutoff;
}

void Voice::UpdatePitch(double glidePitchUnits)
{
    const int32_t p = TruncateClamped(fmAmount * *fmSource + (bendRange * *bendSource + glidePitchUnits),
                                      -(1 << 24), 1 << 24);
    for (int32_t k = 0; k < kAccumulators; ++k) {
        // The 16' footage sounds one octave below the key.
        const int32_t index = p - kOctave + pitchOffset[k];
        if (index == cachedPitch[k])
            continue;
        cachedPitch[k] = index;
        const int64_t step = context->increments.Lookup(index);
        // Phases are kept mod 2^28, so an increment wrapped mod 2^32 moves them alike.
        increment[k] = static_cast<uint32_t>(step);
        for (int32_t j = 0; j < kFootages; ++j) {
            // Table samples stepped per output sample at this footage; table t stays
            // below Nyquist up to 2^(t+1) of them.
            const uint64_t s = static_cast<uint64_t>(step << j) >> 16;
            const int32_t table = s <= 1 ? 0 : static_cast<int32_t>(std::bit_width(s)) - 1;
            octaveTable[k][j] = table > kWavetableCount - 1 ? kWavetableCount - 1 : table;
        }
    }
}

void Voice::RenderOscillators(double* buffer, int32_t count)
{
    // The enabled buttons in the order they are summed: footage 16' to 2', and in each
    // footage square, pulse, interval. The tables stay fixed until the next tick.
    struct Lookup {
        const double* tables[3]; // main, detuned below, detuned above
        int32_t accumulator;     // 0, or 3 for the interval oscillator
        int32_t footage;         // the phase is doubled this many times
        bool multi;
    };
    Lookup lookups[3 * kFootages];
    int32_t buttons = 0;
    for (int32_t j = 0; j < kFootages; ++j) {
        for (int32_t kind = 0; kind < 2; ++kind) {
            if (kind == 0 ? squareOn[j] : pulseOn[j]) {
                const auto& set = kind == 0 ? waves->squareTables : waves->pulseTables;
                lookups[buttons++] = {
                    {set[octaveTable[0][j]], set[octaveTable[1][j]], set[octaveTable[2][j]]},
                    0,
                    j,
                    multiOn[j]};
            }
        }
        if (intervalOn[j]) // the interval oscillator is always one square
            lookups[buttons++] = {{waves->squareTables[octaveTable[3][j]], nullptr, nullptr}, 3, j, false};
    }
    // Every enabled button lowers the whole sum by 0.92.
    double gain = 1.0;
    for (int32_t b = 0; b < buttons; ++b)
        gain *= kButtonGain;

    // Button by button over the whole buffer: each sample still sums its buttons in
    // the order above, and the tight loops keep several table reads in flight.
    for (int32_t i = 0; i < count; ++i)
        buffer[i] = 0.0;
    for (int32_t b = 0; b < buttons; ++b) {
        const Lookup& e = lookups[b];
        const int32_t shift = e.footage;
        // Sample index of the footage's phase: the phase doubled per footage, mod 2^28.
        const auto at = [shift](uint32_t q) { return ((q << shift) & kPhaseMask) >> 16; };
        if (e.multi) {
            const double *t0 = e.tables[0], *t1 = e.tables[1], *t2 = e.tables[2];
            uint32_t q0 = phase[0], q1 = phase[1], q2 = phase[2];
            const uint32_t d0 = increment[0], d1 = increment[1], d2 = increment[2];
            for (int32_t i = 0; i < count; ++i) {
                buffer[i] += kMultiGain * (t1[at(q1)] + t0[at(q0)] + t2[at(q2)]);
                q0 = (q0 + d0) & kPhaseMask;
                q1 = (q1 + d1) & kPhaseMask;
                q2 = (q2 + d2) & kPhaseMask;
            }
        } else {
            const double* t = e.tables[0];
            uint32_t q = phase[e.accumulator];
            const uint32_t d = increment[e.accumulator];
            for (int32_t i = 0; i < count; ++i) {
                buffer[i] += t[at(q)];
                q = (q + d) & kPhaseMask;
            }
        }
    }
    AdvancePhases(count);

    if (noiseMix > 0.0) {
        // 32-bit multiplicative generator; the product wraps in unsigned arithmetic. The
        // mix cross-fades from the oscillators to the noise.
        int32_t seed = context->noiseSeed;
        for (int32_t i = 0; i < count; ++i) {
            seed = static_cast<int32_t>(static_cast<uint32_t>(seed) * 16807u);
            const double v = seed * kNoiseScale;
            buffer[i] = buffer[i] - (v + buffer[i]) * noiseMix;
        }
        context->noiseSeed = seed;
    }
    for (int32_t i = 0; i < count; ++i)
        buffer[i] = gain * buffer[i];
}

void Voice::AdvancePhases(int32_t count)
{
    // Unsigned products wrap mod 2^32, a multiple of the 2^28 phase period.
    for (int32_t k = 0; k < kAccumulators; ++k)
        phase[k] = (phase[k] + static_cast<uint32_t>(count) * increment[k]) & kPhaseMask;
}

bool Voice::Renders() const
{
    return (sounding || latched) && volume > 0.0;
}

inline double Voice::NextSample(double oscillator)
{
    // Each envelope advances once per output sample; Tick made the step of the tick's
    // first sample.
    if (tickStepDone) {
        tickStepDone = false;
    } else {
        filterEnv.Step();
        ampEnv.Step();
    }
    if (repeatOn) {
        if (repeatCounting)
            repeatOffset -= 1.0;
        if (repeatCountdown >= 0.0) {
            repeatCountdown -= 1.0;
            if (repeatCountdown < 0.0) {
                Retrigger(key, velocity, serial);
                gateCountdown = repeatPeriod * gateLength;
            }
        }
        if (gateCountdown >= 0.0) {
            gateCountdown -= 1.0;
            if (gateCountdown < 0.0) {
                ampEnv.GateOff(); // the key may still be down
                filterEnv.GateOff();
            }
        }
    }
    return filter.Process(oscillator) * volume * ampEnv.value;
}

template <typename Sample> void Voice::Render(Sample* out, int32_t count)
{
    if (!Renders()) {
        AdvancePhases(count);
        tickStepDone = false;
        return;
    }
    for (int32_t start = 0; start < count; start += kRenderChunk) {
        const int32_t n = count - start < kRenderChunk ? count - start : kRenderChunk;
        RenderOscillators(workBuffer, n);
        Sample* dst = out + start;
        for (int32_t i = 0; i < n; ++i)
            dst[i] = static_cast<Sample>(static_cast<double>(dst[i]) + NextSample(workBuffer[i]));
    }
}

void Voice::RenderDouble(double* out, int32_t count)
{
    Render(out, count);
}

void Voice::RenderFloat(float* out, int32_t count)
{
    Render(out, count);
}

// Several voices in one loop: each voice's filter is a chain of dependent operations
// per sample, so a core keeps busy only when it has several independent chains.
template <int32_t N, typename Sample>
void Voice::RenderInterleaved(Voice* const* group, Sample* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        double contribution[N];
        for (int32_t k = 0; k < N; ++k)
            contribution[k] = group[k]->NextSample(group[k]->workBuffer[i]);
        // Summed in voice order, each sum stored as a Sample, as voice after voice would.
        for (int32_t k = 0; k < N; ++k)
            out[i] = static_cast<Sample>(static_cast<double>(out[i]) + contribution[k]);
    }
}

template <typename Sample>
void Voice::RenderVoices(Voice* voices, int32_t voiceCount, Sample* out, int32_t count)
{
    if (count > kRenderChunk || voiceCount > kMaxVoices) {
        for (int32_t v = 0; v < voiceCount; ++v)
            voices[v].Render(out, count);
        return;
    }
    // Oscillators first, voice by voice, so the shared noise generator is drawn in the
    // same order as when each voice renders in turn.
    Voice* active[kMaxVoices];
    int32_t activeCount = 0;
    for (int32_t v = 0; v < voiceCount; ++v) {
        Voice& voice = voices[v];
        if (!voice.Renders()) {
            voice.AdvancePhases(count);
            voice.tickStepDone = false;
            continue;
        }
        voice.RenderOscillators(voice.workBuffer, count);
        active[activeCount++] = &voice;
    }
    int32_t k = 0;
    for (; k + 4 <= activeCount; k += 4)
        RenderInterleaved<4>(active + k, out, count);
    for (; k + 2 <= activeCount; k += 2)
        RenderInterleaved<2>(active + k, out, count);
    if (k < activeCount)
        RenderInterleaved<1>(active + k, out, count);
}

void Voice::RenderVoicesDouble(Voice* voices, int32_t voiceCount, double* out, int32_t count)
{
    RenderVoices(voices, voiceCount, out, count);
}

void Voice::RenderVoicesFloat(Voice* voices, int32_t voiceCount, float* out, int32_t count)
{
    RenderVoices(voices, voiceCount, out, count);
}

} // namespace synth
